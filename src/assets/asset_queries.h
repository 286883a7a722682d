#pragma once

// Core-only: the register's figures read on a connection the caller holds (the 決算書
// reads them together with the accounts' sums).

#include "assets/depreciation.h"
#include "common/types.h"

#include <SQLiteCpp/Database.h>

#include <optional>
#include <vector>

// Every asset of the book in acquisition order (then id).
std::vector<AssetFigures> book_assets_in(SQLite::Database& db, const BookId& book_id);

// The register's Σリ for the year, or nothing when no asset of the book is in use that year.
std::optional<qint64> register_expense_in(SQLite::Database& db, const BookId& book_id, int year);

// Σヘ of the year's 育成費用 rows (㉞), or nothing when the year has none.
std::optional<qint64> growing_deduction_in(SQLite::Database& db, const BookId& book_id, int year);
