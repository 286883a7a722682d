#pragma once

// Core-only.

#include <SQLiteCpp/Database.h>

// Creates the tables of the application database (books, accounts, journal_entries,
// journal_details, users, in this order) and their indexes, each only if missing.
void create_application_schema(SQLite::Database& db);

// Creates the tables of a book file, each only if missing: those of the application
// database without `users` and without indexes, and with no ON DELETE action on a line's
// account reference.
void create_book_file_schema(SQLite::Database& db);
