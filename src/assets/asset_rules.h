#pragma once

// Core-only: the register's rules for an asset, one judge for the asset editor and for a
// book file's fixed_assets rows.

#include "assets/depreciation.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// Amounts the register takes: whole yen below a trillion, so that no product of the
// computation leaves 64 bits.
inline constexpr qint64 MAX_ASSET_AMOUNT = 999'999'999'999;

// An asset's values as read from the editor's fields or from a file. A field that is not a
// number is given as a value outside its range (0), so it fails with that field's message.
struct AssetFacts {
    QString name;               // trimmed
    bool asset_account = false; // the account is one of the book's accounts of category 資産
    QString acquired;           // YYYY-MM-DD
    qint64 cost = 0;
    std::optional<DepreciationMethod> method; // absent: none chosen, or unknown
    qint64 useful_life = 0;
    qint64 business_share = 0;
    // Both or neither; a value that is not a number is out of range (start_year 0,
    // start_balance -1).
    std::optional<qint64> start_year;
    std::optional<qint64> start_balance;
    QString disposed; // YYYY-MM-DD, or empty: in use
};

// The first rule the asset breaks, in the editor's field order (name, account, acquisition
// date, cost, method and what it allows, useful life, business share, start year and
// balance, disposal date), as the editor shows it; nothing when it keeps them all.
std::optional<QString> asset_fault(const AssetFacts& facts);
