#pragma once

// Core-only: the monthly totals that the reports read instead of summing every line.
//
// account_month_totals holds, per account and month (the first seven characters of the
// entry's date text), the number of lines, the lines of neither side ("other") or with an
// amount that is not an integer ("inexact"), and the sums of the positive and of the
// negative debit and credit amounts. A sum that would leave the 64-bit range is NULL
// ("too large to hold") until its month is empty again; a report that meets one reads the
// lines instead. Keeping positive and negative amounts apart bounds every partial sum of
// the lines, so a report knows from the totals alone whether summing the lines in any
// order stays in range. book_month_entries holds, per book and month, the number of entries
// and of listed entries (those with a line whose account exists, as the journal list shows).
// Triggers keep both exact in the same transaction as every change of lines or entries.

#include <SQLiteCpp/Database.h>

#include <QtGlobal>

// Creates both tables and their triggers, each only if missing.
void create_month_totals(SQLite::Database& db);

// Fills both tables from the lines and entries already stored (they must be empty).
void fill_month_totals(SQLite::Database& db);

// Whether the database keeps the monthly totals (one whose update to the current layout
// failed at start-up does not; its reports then read the lines).
bool has_month_totals(SQLite::Database& db);

// Fills both tables for the book `book_id` from its lines and entries; the book must have
// no rows in them yet. For a writer that stored the book's rows with the triggers off
// (the import of a book file), in the same transaction.
void fill_book_month_totals(SQLite::Database& db, qint64 book_id);
