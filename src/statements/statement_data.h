#pragma once

// Core-only: the figures of the 損益計算書 and 貸借対照表 of one calendar year.

#include "common/result.h"
#include "common/types.h"
#include "statements/statement_lines.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

// One account's sums, as the statement reads them.
struct AccountFigures {
    qint64 id = 0;
    qint64 code = 0;
    QString name;
    QString key;              // its line; empty: mapped to no line
    qint64 opening_debit = 0; // lines dated before 1 January of the year
    qint64 opening_credit = 0;
    qint64 year_debit = 0; // lines dated in the year
    qint64 year_credit = 0;
    bool has_year_lines = false;
};

// One printed row of page 1.
struct IncomeRow {
    QString number;   // "①"
    QString name;     // the line's name; blank rows: the account's name (or empty)
    QString key;      // the e-Tax field name of the amount
    QString name_key; // blank rows: the e-Tax field name of the name
    qint64 amount = 0;
    std::vector<qint64> account_ids; // the accounts that make up the row
    bool total = false;
};

// One printed row of page 4.
struct BalanceRow {
    QString name;
    QString key;
    std::optional<qint64> opening; // absent where the form leaves the column empty
    std::optional<qint64> closing;
    std::vector<qint64> account_ids;
    bool total = false;
};

struct StatementData {
    int year = 0;
    qint64 deduction_choice = DEFAULT_DEDUCTION;
    std::vector<IncomeRow> income;
    std::vector<BalanceRow> assets;      // the last row is 合計
    std::vector<BalanceRow> liabilities; // the last row is 合計
    QMap<QString, qint64> line_amounts;  // every page-1 line's amount by key
    qint64 assets_opening = 0;
    qint64 assets_closing = 0;
    qint64 liabilities_opening = 0;
    qint64 liabilities_closing = 0;
    qint64 next_year_capital = 0; // 元入金 + ㊻ + 事業主借 − 事業主貸
    QStringList merged_into_misc; // blank-row expense accounts added to ㉚ (names)
    QStringList unmapped;         // labels ("101 - 現金") of accounts with a balance or lines but no line
    // From the fixed-asset register: Σリ of the year (absent when no asset is in use), and
    // Σヘ of the year's 育成費用, which is ㉞ when the year has rows.
    std::optional<qint64> register_depreciation;
    std::optional<qint64> register_growing;
    // The year's sum of the accounts mapped to ㉞ (credit minus debit), which the register's
    // Σヘ stands in place of; the two agree once the 育成費用 entry is written.
    qint64 journal_growing = 0;

    qint64 amount(const QString& key) const { return line_amounts.value(key); }
    bool opening_balanced() const { return assets_opening == liabilities_opening; }
    bool closing_balanced() const { return assets_closing == liabilities_closing; }
};

enum class StatementFailure {
    Database, // `error` holds SQLite's message
    Overflow, // an amount or total left the 64-bit range
};

struct StatementResult {
    std::optional<StatementData> data;
    StatementFailure failure = StatementFailure::Database;
    QString error;
};

// What is wrong with the statement, one text each, as the screen shows them in red and the
// PDF and the CSV carry them: totals of the 貸借対照表 that disagree at either date, ⑳ against
// the fixed-asset register, accounts mapped to no line (named). Empty for a sound statement.
QStringList statement_warnings(const StatementData& data);

// The note naming the accounts the written-in rows ㉖〜㉙ had no room for and that went into
// ㉚ 雑費 ("㉖〜㉙に入りきらない科目を㉚ 雑費に含めました: 車両費、会費"); empty when none did.
QString merged_into_misc_note(const StatementData& data);

// The error text for StatementFailure::Overflow.
QString statement_overflow_text();

// The statements of `year` from the accounts' sums and the chosen deduction. Pure.
// `growing`: Σヘ of the register's 育成費用, which then stands as ㉞ in place of the
// accounts mapped there.
StatementResult compute_statement(const std::vector<AccountFigures>& accounts, int year, qint64 deduction,
                                  std::optional<qint64> growing = std::nullopt);

// Every account of `book_id` in code order with its mapping and its sums for `year`, in
// one aggregate query; fails with SQLite's message (sums beyond 64 bits: statement_overflow_text()).
Result<std::vector<AccountFigures>> read_account_figures(const QString& db_path, const BookId& book_id, int year);

// The statements of `year` of `book_id`, with the deduction chosen for that year. Only reads.
StatementResult read_statement(const QString& db_path, const BookId& book_id, int year);

// The years that have entries in `book_id`, and `current_year`, in ascending order.
Result<std::vector<int>> read_statement_years(const QString& db_path, const BookId& book_id, int current_year);

// "2025-01-01" and "2026-01-01" for 2025: the year's lines are dated from the first, before the second.
QString year_start(int year);
