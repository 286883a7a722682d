#pragma once

// Core-only: the fixed-asset register and 育成費用 in book files.

#include "common/types.h"

#include <SQLiteCpp/Database.h>

#include <QtGlobal>

#include <unordered_map>

// Writes the book's fixed_assets and growing_costs rows into the book file (as book 1),
// with the accounts renumbered by `account_id_map` (application id -> file id).
void export_asset_tables(SQLite::Database& file, SQLite::Database& app, const BookId& book_id,
                         const std::unordered_map<qint64, qint64>& account_id_map);

// Reads the file's fixed_assets and growing_costs rows of the file's book `file_book_id`
// into the imported book `book_id` (`account_id_map`: file id -> application id). A file
// without the tables leaves the register empty. Throws BookFileRefusal for a value the
// register would refuse (or an account not in the file), naming the table and the row.
void import_asset_tables(SQLite::Database& file, SQLite::Database& app, qint64 book_id,
                         const SQLite::Column& file_book_id, const std::unordered_map<qint64, qint64>& account_id_map);
