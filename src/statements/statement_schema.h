#pragma once

// Core-only: the statement tables of the application database and of book files.

#include <QtGlobal>
#include <SQLiteCpp/Database.h>

// Creates, each only if missing:
// - statement_lines (account_id, line_key): the 決算書 line each account is mapped to; an
//   account without a row is mapped to no line. Deleted with the account.
// - statement_deductions (book_id, year, amount): the 青色申告特別控除 chosen for a year;
//   a year without a row takes the default. Deleted with the book.
// `cascade`: the application database's ON DELETE CASCADE references; a book file's
// tables carry no references (its accounts and books are checked on import).
void create_statement_tables(SQLite::Database& db, bool cascade = true);

// Maps every account of `book_id` that is an account of the built-in chart (same code and
// same name) and has no mapping yet to its default line. Accounts the user added stay
// unmapped.
void apply_default_statement_lines(SQLite::Database& db, qint64 book_id);

// The same for every book of the database.
void apply_default_statement_lines_to_all_books(SQLite::Database& db);

// The default line key of a built-in account, or an empty text.
QString default_statement_line(qint64 code, const QString& name);
