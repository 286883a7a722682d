#pragma once

// Core-only: each entry's voucher number (伝票番号) and optional business partner (取引先).

#include "journal/book_partners.h"

#include <SQLiteCpp/Database.h>

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Creates, each only if missing:
// - entry_info (entry_id, book_id, voucher_no, partner): one row per numbered entry; the
//   number is unique within the book and never changes; partner is NULL when none.
// - voucher_counters (book_id, last_no): the last number a book handed out, so that the
//   number of a deleted entry is never given again.
// `application`: the application database's ON DELETE CASCADE references and the search
// indexes (partner by book, lines by amount); a book file's tables carry neither.
void create_entry_info_tables(SQLite::Database& db, bool application = true);

// Whether the database has the voucher tables: a database whose migration failed runs
// on without them, its entries shown without numbers or partners.
bool has_entry_info(SQLite::Database& db);

// Gives every entry without a number the next numbers of its book, in date-then-id
// order, after the book's counter and its highest number; raises the counters to match.
// `book_id` absent: every book of the database.
void number_unnumbered_entries(SQLite::Database& db, std::optional<qint64> book_id = std::nullopt);

// Raises the counters to the highest number each book holds; for a writer that numbered
// every entry it stored itself. `book_id` absent: every book of the database.
void raise_voucher_counters(SQLite::Database& db, std::optional<qint64> book_id = std::nullopt);

// Inside the caller's transaction: keeps the entry's number, or gives it the next number
// of its book when it has none, and sets its partner (an empty or blank text: none).
// Returns the entry's number. Throws on a database failure.
qint64 store_entry_info(SQLite::Database& db, qint64 entry_id, const QString& partner);

// A partner text as stored: white space trimmed (U+3000 included), absent when empty.
std::optional<QString> stored_partner(const QString& partner);

struct EntryInfo {
    qint64 voucher_no = 0; // 0: the entry has no number
    std::optional<QString> partner;
};

// The numbers and partners of the entries `entry_ids` (missing entries are left out).
QHash<qint64, EntryInfo> read_entry_info(SQLite::Database& db, const QList<qint64>& entry_ids);
