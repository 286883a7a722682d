#pragma once

// Core-only: the correction history and closed years in book files.

#include "common/types.h"

#include <SQLiteCpp/Database.h>

// Writes the book's entry_versions, year_locks and year_lock_events into the book file (as
// book 1), after its entries have been written in id order. A version of an entry that
// stands names the entry's id in the file; the versions of a deleted entry name an id
// above every entry of the file, one per deleted entry, so they stay together.
void export_entry_history(SQLite::Database& file, SQLite::Database& app, const BookId& book_id);

// Reads the history tables of the file's book `file_book_id` into the imported book
// `book_id`, after the file's entries have been copied in id order. A file without them
// gives an empty history and no closed year. Versions of entries the file does not hold
// (deleted ones) get ids that no entry of the application database will ever take.
// Throws BookFileRefusal for a value that is not of its column, naming the table and row.
void import_entry_history(SQLite::Database& file, SQLite::Database& app, qint64 book_id,
                          const SQLite::Column& file_book_id);

// Inside an open that replaces the book `book_id` (the caller's transaction), before the
// book's rows are deleted: keeps the book's history in temp.replaced_versions, every
// version as it is and, after them, each entry the book holds as a deletion ("delete") at
// the time of the open, with its lines, voucher number, partner and input time, as a
// deletion in the journal records it. Entry ids stay as they were: the deleted entries'
// ids are never handed out again.
void keep_replaced_history(SQLite::Database& app, qint64 book_id);

// Stores what keep_replaced_history kept as the history of `book_id`, the book that takes
// the replaced one's place, in the order kept, and moves the entries' id counter past
// every entry id the history names. Only after keep_replaced_history, in its transaction.
void restore_replaced_history(SQLite::Database& app, qint64 book_id);

// Inside an open, with the file attached to `app` as "bookfile": the input time of each
// entry of the file's book `file_book_id` that has versions in the file, from its first
// version (the time the entry was first stored, which the version kept when the entry was
// corrected or deleted), into temp.import_input_times (file_id INTEGER PRIMARY KEY,
// created_at). Only text times are taken. False, with no table made, when the file has no
// such version; a history table the open cannot read is left for import_entry_history to
// refuse.
bool take_file_input_times(SQLite::Database& app, const SQLite::Column& file_book_id);
