#pragma once

// Core-only: the year's depreciation of fixed assets (page 3 of the 決算書), computed
// without the database.

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

enum class DepreciationMethod {
    StraightLine, // 定額法
    Lump,         // 一括償却資産: a third a year for three years
    Small,        // 少額減価償却資産: the whole cost in the year of acquisition
};

// "straight_line", "lump", "small": the stored form of a method.
QString method_key(DepreciationMethod method);
std::optional<DepreciationMethod> method_from_key(const QString& key);
// "定額法", "一括償却", "少額減価償却": the method as page 3 writes it.
QString method_name(DepreciationMethod method);

inline constexpr int MIN_USEFUL_LIFE = 2;
inline constexpr int MAX_USEFUL_LIFE = 50;

// The straight-line rate of a useful life of 2 to 50 years, in thousandths (7 years: 143);
// nothing outside that range.
std::optional<int> straight_line_rate(int useful_life);

// "0.143"
QString rate_text(int thousandths);

// One asset of the register, as the computation reads it.
struct AssetFigures {
    qint64 id = 0;
    QString name;
    QString quantity;
    QString acquired; // YYYY-MM-DD
    qint64 cost = 0;
    DepreciationMethod method = DepreciationMethod::StraightLine;
    int useful_life = 0;
    int business_share = 100; // percent
    // The first year the register computes and the 未償却残高 at its start, for an asset
    // bought before it came into the register; absent: computed from its acquisition.
    std::optional<int> start_year;
    std::optional<qint64> start_balance;
    QString disposed; // YYYY-MM-DD, or empty
    QString note;
};

// One row of page 3 for a year.
struct DepreciationRow {
    qint64 asset_id = 0;
    QString name;
    QString quantity;
    QString acquired_month; // "2024-10"
    qint64 cost = 0;        // イ
    qint64 basis = 0;       // ロ
    DepreciationMethod method = DepreciationMethod::StraightLine;
    int useful_life = 0;        // 耐用年数
    std::optional<int> rate;    // ハ in thousandths; absent for 一括 and 少額
    int months = 0;             // ニ: months/12
    qint64 ordinary = 0;        // ホ
    qint64 special = 0;         // ヘ: always 0
    qint64 total = 0;           // ト = ホ + ヘ
    int business_share = 100;   // チ
    qint64 expense = 0;         // リ = ト × チ, rounded up
    qint64 closing_balance = 0; // ヌ
    QString note;
};

struct DepreciationYear {
    int year = 0;
    std::vector<DepreciationRow> rows; // in the order of the assets given
    qint64 cost = 0;                   // the 計 row
    qint64 basis = 0;
    qint64 ordinary = 0;
    qint64 special = 0;
    qint64 total = 0;
    qint64 expense = 0;
    qint64 closing_balance = 0;
    qint64 small_cost = 0; // 少額減価償却資産 acquired in the year
};

// 少額減価償却資産 may be expensed up to this total a year.
inline constexpr qint64 SMALL_ASSET_YEAR_LIMIT = 3'000'000;

// The 未償却残高 at the start of `year` (the cost before it is in use).
qint64 opening_balance(const AssetFigures& asset, int year);

// The asset's row for `year`, or nothing when it is not in use that year (not yet
// acquired, disposed before the year, before the register's start year, or a 少額 or
// 一括 asset whose years are over).
std::optional<DepreciationRow> depreciation_row(const AssetFigures& asset, int year);

// Every asset's row for `year` and the 計 row.
DepreciationYear depreciation_year(const std::vector<AssetFigures>& assets, int year);

// The year (1..9999) and month of a YYYY-MM-DD date that is a real date.
struct YearMonth {
    int year = 0;
    int month = 0;
};
std::optional<YearMonth> year_month_of(const QString& date);
