#pragma once

// Core-only.

#include <SQLiteCpp/Database.h>

// The version of the application database's and book files' layout, kept in
// PRAGMA user_version. 0: the five tables as first released, indexes not guaranteed;
// 1: the same tables, with the indexes the program relies on; 2: the monthly totals
// (storage/month_totals.h) with the triggers that keep them; 3: the statement tables
// (statement_lines, statement_deductions); 4: templates, business shares and the
// statement import's rules and mappings (journal/template_tables.h); 5: the correction
// history and closed years (entry_versions, year_locks, year_lock_events); 6: the fixed-asset
// register (fixed_assets, depreciation_entries, depreciation_postings, growing_costs); 7: voucher
// numbers and partners (entry_info, voucher_counters, journal/entry_info.h) with the search
// indexes; 8: the templates' partner (entry_templates.partner).
inline constexpr int SCHEMA_VERSION = 8;

// PRAGMA user_version of the open database.
int schema_version(SQLite::Database& db);

// Creates the tables of the application database (books, accounts, journal_entries,
// journal_details, users, in this order), their indexes, the monthly totals, the
// statement tables, the template, history, register and voucher tables, each only if missing, and marks the
// database with SCHEMA_VERSION.
void create_application_schema(SQLite::Database& db);

// Creates the indexes the program relies on (lines by entry and by account, entries by
// book in date order), each only if missing.
void create_application_indexes(SQLite::Database& db);

// Creates the tables of a book file, each only if missing: those of the application
// database without `users` and without indexes, and with no ON DELETE action on a line's
// account reference; marks the file with SCHEMA_VERSION.
void create_book_file_schema(SQLite::Database& db);
