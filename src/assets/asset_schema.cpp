#include "assets/asset_schema.h"

#include <string>

namespace {

std::string fixed_assets_table(bool cascade)
{
    return std::string(R"(CREATE TABLE IF NOT EXISTS fixed_assets (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    book_id INTEGER NOT NULL,
    account_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    quantity TEXT NOT NULL DEFAULT '',
    acquired TEXT NOT NULL,
    cost INTEGER NOT NULL,
    method TEXT NOT NULL,
    useful_life INTEGER NOT NULL,
    business_share INTEGER NOT NULL DEFAULT 100,
    start_year INTEGER,
    start_balance INTEGER,
    disposed TEXT,
    note TEXT NOT NULL DEFAULT '')")
           + (cascade ? R"(,
    FOREIGN KEY (book_id) REFERENCES books (id) ON DELETE CASCADE,
    FOREIGN KEY (account_id) REFERENCES accounts (id) ON DELETE CASCADE)"
                      : "")
           + "\n)";
}

std::string growing_costs_table(bool cascade)
{
    return std::string(R"(CREATE TABLE IF NOT EXISTS growing_costs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    book_id INTEGER NOT NULL,
    year INTEGER NOT NULL,
    name TEXT NOT NULL,
    started TEXT NOT NULL DEFAULT '',
    carried INTEGER NOT NULL DEFAULT 0,
    seedlings INTEGER NOT NULL DEFAULT 0,
    inputs INTEGER NOT NULL DEFAULT 0,
    income INTEGER NOT NULL DEFAULT 0,
    matured INTEGER NOT NULL DEFAULT 0)")
           + (cascade ? R"(,
    FOREIGN KEY (book_id) REFERENCES books (id) ON DELETE CASCADE)"
                      : "")
           + "\n)";
}

} // namespace

void create_asset_tables(SQLite::Database& db, bool cascade)
{
    db.exec(fixed_assets_table(cascade));
    db.exec(growing_costs_table(cascade));
    if (!cascade)
        return;
    db.exec("CREATE INDEX IF NOT EXISTS idx_fixed_assets_book ON fixed_assets (book_id, id)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_fixed_assets_account ON fixed_assets (account_id)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_growing_costs_book_year ON growing_costs (book_id, year, id)");
    db.exec(R"(CREATE TABLE IF NOT EXISTS depreciation_entries (
    book_id INTEGER NOT NULL,
    year INTEGER NOT NULL,
    entry_id INTEGER NOT NULL,
    PRIMARY KEY (book_id, year),
    FOREIGN KEY (book_id) REFERENCES books (id) ON DELETE CASCADE,
    FOREIGN KEY (entry_id) REFERENCES journal_entries (id) ON DELETE CASCADE
))");
    db.exec("CREATE INDEX IF NOT EXISTS idx_depreciation_entries_entry ON depreciation_entries (entry_id)");
    db.exec(R"(CREATE TABLE IF NOT EXISTS depreciation_postings (
    asset_id INTEGER NOT NULL,
    year INTEGER NOT NULL,
    entry_id INTEGER NOT NULL,
    PRIMARY KEY (asset_id, year),
    FOREIGN KEY (asset_id) REFERENCES fixed_assets (id) ON DELETE CASCADE,
    FOREIGN KEY (entry_id) REFERENCES journal_entries (id) ON DELETE CASCADE
))");
    db.exec("CREATE INDEX IF NOT EXISTS idx_depreciation_postings_entry ON depreciation_postings (entry_id)");
}
