#pragma once

// Core-only: the fixed-asset tables of the application database and of book files.

#include <SQLiteCpp/Database.h>

// Creates, each only if missing:
// - fixed_assets: the register (固定資産台帳), one row per asset of a book, in an asset
//   account of that book. Deleted with the book or the account.
// - depreciation_entries (book_id, year, entry_id): the journal entry the register wrote
//   for a year. Deleted with the book or the entry.
// - depreciation_postings (asset_id, year, entry_id): the assets that entry covered.
// - growing_costs: 果樹・牛馬等の育成費用, one row per item and year. Deleted with the book.
// `cascade`: the application database's references; a book file's tables carry none
// (book files carry only fixed_assets and growing_costs).
void create_asset_tables(SQLite::Database& db, bool cascade = true);
