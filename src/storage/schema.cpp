#include "storage/schema.h"

#include "assets/asset_schema.h"
#include "journal/entry_history_db.h"
#include "journal/entry_info.h"
#include "journal/template_tables.h"
#include "statements/statement_schema.h"
#include "storage/month_totals.h"

#include <string>

namespace {

// books, accounts and journal_entries are the same in both kinds of file.
const char* const shared_tables[] = {
    R"(CREATE TABLE IF NOT EXISTS books (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE
))",
    R"(CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    book_id INTEGER NOT NULL,
    code INTEGER NOT NULL,
    name TEXT NOT NULL,
    category TEXT NOT NULL,
    subcategory TEXT,
    FOREIGN KEY (book_id) REFERENCES books (id) ON DELETE CASCADE,
    UNIQUE (book_id, code),
    UNIQUE (book_id, name)
))",
    R"(CREATE TABLE IF NOT EXISTS journal_entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    book_id INTEGER NOT NULL,
    entry_date TEXT NOT NULL,
    description TEXT,
    created_at TEXT DEFAULT (DATETIME('now', 'localtime')),
    FOREIGN KEY (book_id) REFERENCES books (id) ON DELETE CASCADE
))",
};

// The line's account reference cascades in the application database; a book file's has
// no ON DELETE action.
std::string details_table(bool cascade_account_deletes)
{
    return std::string(R"(CREATE TABLE IF NOT EXISTS journal_details (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    entry_id INTEGER NOT NULL,
    account_id INTEGER NOT NULL,
    type TEXT NOT NULL,
    amount INTEGER NOT NULL,
    FOREIGN KEY (entry_id) REFERENCES journal_entries (id) ON DELETE CASCADE,
    FOREIGN KEY (account_id) REFERENCES accounts (id))")
           + (cascade_account_deletes ? " ON DELETE CASCADE" : "") + "\n)";
}

const char* const users_table = R"(CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL
))";

// The journal pages, ledgers and cascades read lines by entry and by account, and
// entries by book in date order.
const char* const application_indexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_journal_details_entry_id ON journal_details (entry_id)",
    "CREATE INDEX IF NOT EXISTS idx_journal_details_account_id ON journal_details (account_id)",
    "CREATE INDEX IF NOT EXISTS idx_journal_entries_book_date ON journal_entries (book_id, entry_date, id)",
};

void set_schema_version(SQLite::Database& db)
{
    // PRAGMA takes no bound parameter; the value is the program's own constant.
    db.exec("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION));
}

} // namespace

int schema_version(SQLite::Database& db)
{
    return db.execAndGet("PRAGMA user_version").getInt();
}

void create_application_schema(SQLite::Database& db)
{
    for (const char* sql : shared_tables)
        db.exec(sql);
    db.exec(details_table(true));
    db.exec(users_table);
    create_application_indexes(db);
    create_month_totals(db);
    create_statement_tables(db);
    create_template_tables(db);
    create_entry_history_tables(db);
    create_asset_tables(db);
    create_entry_info_tables(db);
    set_schema_version(db);
}

void create_application_indexes(SQLite::Database& db)
{
    for (const char* sql : application_indexes)
        db.exec(sql);
}

void create_book_file_schema(SQLite::Database& db)
{
    for (const char* sql : shared_tables)
        db.exec(sql);
    db.exec(details_table(false));
    create_statement_tables(db, false);
    create_template_tables(db, false);
    create_entry_history_tables(db, false);
    create_asset_tables(db, false);
    create_entry_info_tables(db, false);
    set_schema_version(db);
}
