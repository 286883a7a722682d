#pragma once

// Core-only: the statement tables in book files.

#include "common/types.h"

#include <SQLiteCpp/Database.h>

#include <QtGlobal>

#include <unordered_map>

// Writes the book's statement lines and deduction choices into the book file (as book 1),
// with the accounts renumbered by `account_id_map` (application id -> file id).
void export_statement_tables(SQLite::Database& file, SQLite::Database& app, const BookId& book_id,
                             const std::unordered_map<qint64, qint64>& account_id_map);

// Reads the statement tables of the file's book `file_book_id` into the imported book
// `book_id` (`account_id_map`: file id -> application id). A file without statement_lines
// gets the default lines of the built-in chart. Throws BookFileRefusal for an unknown line
// key, a deduction that is not a choice, or a value that is not an integer, naming the
// table and the row.
void import_statement_tables(SQLite::Database& file, SQLite::Database& app, qint64 book_id,
                             const SQLite::Column& file_book_id,
                             const std::unordered_map<qint64, qint64>& account_id_map);
