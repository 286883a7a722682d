#pragma once

// Core-only: templates, business shares, import rules and mappings in book files.

#include "common/types.h"

#include <SQLiteCpp/Database.h>

#include <QtGlobal>

#include <unordered_map>

// Writes the book's templates with their lines, business shares, import rules and
// mappings into the book file (as book 1), with the accounts renumbered by
// `account_id_map` (application id -> file id).
void export_template_tables(SQLite::Database& file, SQLite::Database& app, const BookId& book_id,
                            const std::unordered_map<qint64, qint64>& account_id_map);

// Reads those tables of the file's book `file_book_id` into the imported book `book_id`
// (`account_id_map`: file id -> application id); each table is read only when the file has
// it, and a file without entry_templates gets the farm templates. Rows of another book of
// the file, and rows on an account or template that is not in the file, are left out.
// Throws BookFileRefusal for a value that is not what its column holds (a missing or
// repeated template name, a line type other than debit/credit, an amount that is not a
// positive integer, a share outside 1-100, empty rule words, a mapping column out of
// range), naming the table and the row.
void import_template_tables(SQLite::Database& file, SQLite::Database& app, qint64 book_id,
                            const SQLite::Column& file_book_id,
                            const std::unordered_map<qint64, qint64>& account_id_map);
