#pragma once

// Core-only: the tables of quicker entry (templates, business shares, the statement
// import's rules and column mappings) in the application database and in book files.

#include <QtGlobal>
#include <SQLiteCpp/Database.h>

// Creates, each only if missing:
// - entry_templates (id, book_id, name, description, partner): a named entry to start
//   from; names are unique within a book; partner (取引先) NULL when none. Deleted with the
//   book.
// - entry_template_lines (id, template_id, account_id, type, amount): its lines in id
//   order, type "debit" or "credit", amount a positive integer or NULL (typed each time).
//   Deleted with the template or the account.
// - business_shares (account_id, percent): the business share (1-100) of an expense
//   account; the rest of an amount is private (事業主貸). Deleted with the account.
// - import_rules (id, book_id, words, account_id): the statement import's rules in id
//   order, words separated by one space. Deleted with the book or the account.
// - import_mappings (book_id, bank_name, layout, header_rows, date_column,
//   description_column, deposit_column, withdrawal_column, balance_column): a column
//   mapping saved under a bank's name; layout "columns" or "zengin", columns 0-based, -1
//   for none. Deleted with the book.
// `cascade`: the application database's ON DELETE CASCADE references; a book file's
// tables carry no references (the import checks and renumbers them).
void create_template_tables(SQLite::Database& db, bool cascade = true);

// Adds the templates' partner column when the table lacks it. New databases and files get
// it the same way, so that their layout is the one a migrated database has.
void add_template_partner_column(SQLite::Database& db);

// Gives `book_id` the farm templates (JA精算, 電気代, 軽油・ガソリン代, 家事消費), each
// only when the book has every account it uses (by name) and no template of that name.
// Commits nothing.
void add_farm_templates(SQLite::Database& db, qint64 book_id);

// The same for every book of the database.
void add_farm_templates_to_all_books(SQLite::Database& db);
