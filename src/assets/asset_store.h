#pragma once

// Core-only: the fixed-asset register of a book, its year's depreciation and entry, and
// the 育成費用 rows. Each call opens its own connection; failures carry SQLite's message.

#include "assets/depreciation.h"
#include "common/result.h"
#include "common/types.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

// One asset as the register lists it.
struct AssetRecord {
    AssetFigures figures;
    qint64 account_id = 0;
    QString account_label; // "151 - 農業用機械・装置"
    bool posted = false;   // a depreciation entry covered it
};

// An asset account of the book the register can put an asset in.
struct AssetAccount {
    qint64 id = 0;
    QString label;
};

// What the asset editor hands over: the texts as typed, the method and account chosen.
struct AssetInput {
    std::optional<qint64> id; // absent: a new asset
    BookId book_id;
    QString name;
    QString quantity;
    QString acquired;
    QString cost;
    QString method; // method_key()
    QString useful_life;
    QString business_share;
    qint64 account_id = 0;
    QString start_year;    // empty: computed from the acquisition
    QString start_balance; // empty together with start_year
    QString disposed;      // empty: in use
    QString note;
};

struct AssetSaveOutcome {
    enum class Kind { Saved, InvalidInput, BookGone, DatabaseError };
    Kind kind = Kind::Saved;
    QString message; // InvalidInput: what to correct, naming the field
    qint64 asset_id = 0;
};

// Every asset of the book in acquisition order (then id).
Result<std::vector<AssetRecord>> load_assets(const QString& db_path, const BookId& book_id);

// The book's accounts of category 資産, in code order.
Result<std::vector<AssetAccount>> load_asset_accounts(const QString& db_path, const BookId& book_id);

// Checks the input field by field (name, account, acquisition date, cost, method, useful
// life, business share, start year and balance, disposal date), stopping at the first
// failure without writing; otherwise stores it in one transaction.
AssetSaveOutcome save_asset(const QString& db_path, const AssetInput& input);

// Deletes the asset (its posting records go with it; entries stay). Nothing when it is gone.
Result<bool> delete_asset(const QString& db_path, const BookId& book_id, qint64 asset_id);

// The register's page 3 for `year`.
Result<DepreciationYear> read_depreciation_year(const QString& db_path, const BookId& book_id, int year);

// The entry the register wrote for the year, if it still exists.
Result<std::optional<qint64>> find_depreciation_entry(const QString& db_path, const BookId& book_id, int year);

struct DepreciationEntryOutcome {
    enum class Kind { Saved, NothingToPost, MissingAccount, Refused, BookGone, DatabaseError };
    Kind kind = Kind::Saved;
    QString message;
    qint64 entry_id = 0;
};

// The entry of the year's depreciation (dated Y-12-31, "減価償却費 Y年分"): debit
// 減価償却費 Σリ, debit 事業主貸 Σ(ト − リ), credit each asset account its assets' ト.
// Replaces the year's existing entry (keeping its id) when there is one, and records the
// entry and the assets it covered, all through the journal store in one transaction.
// 減価償却費 and 事業主貸 are the accounts mapped to ⑳ and to 事業主貸 on the 決算書 (the
// lowest code), else the accounts of those names.
DepreciationEntryOutcome write_depreciation_entry(const QString& db_path, const BookId& book_id, int year);

// The entry's description for a year: "減価償却費 2025年分".
QString depreciation_entry_description(int year);

// One row of 果樹・牛馬等の育成費用の計算 (イ..ト as entered; ニ, ヘ, チ computed).
struct GrowingCost {
    qint64 id = 0;
    int year = 0;
    QString name;
    QString started;      // 取得・生産・定植等の年月日, free text
    qint64 carried = 0;   // イ
    qint64 seedlings = 0; // ロ
    qint64 inputs = 0;    // ハ
    qint64 income = 0;    // ホ
    qint64 matured = 0;   // ト

    qint64 subtotal() const { return seedlings + inputs; }                 // ニ
    qint64 added() const { return subtotal() - income; }                   // ヘ
    qint64 carried_forward() const { return carried + added() - matured; } // チ
};

struct GrowingInput {
    std::optional<qint64> id;
    BookId book_id;
    int year = 0;
    QString name;
    QString started;
    QString carried;
    QString seedlings;
    QString inputs;
    QString income;
    QString matured;
};

// The year's rows in id order.
Result<std::vector<GrowingCost>> load_growing_costs(const QString& db_path, const BookId& book_id, int year);
// The years that hold 育成費用 rows of the book, ascending (years outside 1-9999 left out).
Result<std::vector<int>> growing_cost_years(const QString& db_path, const BookId& book_id);
// Checks (名称 filled; each amount a whole number of yen, 0 or more) and stores.
AssetSaveOutcome save_growing_cost(const QString& db_path, const GrowingInput& input);
// Carries the year before's rows into `year`: each item with チ above 0 that `year` does
// not have yet (by name) gets a row with イ = that チ and the other amounts 0. Returns how
// many rows it added.
Result<int> carry_growing_costs(const QString& db_path, const BookId& book_id, int year);
Result<bool> delete_growing_cost(const QString& db_path, const BookId& book_id, qint64 id);
// Σヘ of the year: ㉞ on page 1.
Result<qint64> growing_cost_deduction(const QString& db_path, const BookId& book_id, int year);

// The description of the year's 育成費用 entry: "育成費用振替 2025年分".
QString growing_entry_description(int year);

// What the year's 育成費用 entry would be now (dated Y-12-31, growing_entry_description):
// Σヘ debited to 未成熟の果樹育成中の牛馬等 and credited to the account of ㉞ (the other way
// round when Σヘ is below 0), and Σト, what matured, debited to 果樹・牛馬等 and credited to
// 未成熟の果樹育成中の牛馬等. Each account is the one mapped to its line on the 決算書 (the
// lowest code), else the one of its name; one the book lacks (未成熟の果樹育成中の牛馬等 156,
// 果樹・牛馬等 153, 育成費用振替高 408, or the next free code above) is added with the entry,
// mapped to its line, and named in `added`.
struct GrowingEntryPlan {
    DepreciationEntryOutcome::Kind kind = DepreciationEntryOutcome::Kind::Saved; // Saved: there is an entry to write
    QString message;                                                             // why there is none
    std::optional<qint64> existing; // the year's entry, which the new one replaces in place
    QStringList lines;              // "(借) 156 - 未成熟の果樹育成中の牛馬等 40,000", debits first
    QStringList added;              // "勘定科目「408 - 育成費用振替高」（㉞ ...）を追加します。"
};
GrowingEntryPlan plan_growing_entry(const QString& db_path, const BookId& book_id, int year);

// Writes the entry plan_growing_entry describes, replacing the year's entry (keeping its id;
// its old version goes into the history) when there is one, the accounts it adds in the same
// transaction; a closed year refuses (Refused with the journal's message) and adds nothing.
DepreciationEntryOutcome write_growing_entry(const QString& db_path, const BookId& book_id, int year);
