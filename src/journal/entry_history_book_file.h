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
