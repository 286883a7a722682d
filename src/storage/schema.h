#pragma once

// Core-only.

#include <SQLiteCpp/Database.h>

// Creates the tables of the application database (books, accounts, journal_entries,
// journal_details, users, in this order) and their indexes, each only if missing.
void create_application_schema(SQLite::Database& db);
