#pragma once

// Core-only: the year at a glance (月次推移): each revenue and expense account's figure by
// month, from the monthly totals.

#include "common/result.h"
#include "common/types.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <vector>

using MonthFigures = std::array<qint64, 12>; // 1月〜12月

struct MonthlyAccount {
    qint64 code = 0;
    QString name;
    MonthFigures months{}; // revenue: credit − debit; expense: debit − credit
    qint64 total = 0;
};

struct MonthlyData {
    int year = 0;
    std::vector<MonthlyAccount> revenue; // accounts with a figure in the year, in code order
    std::vector<MonthlyAccount> expenses;
    MonthFigures revenue_months{};
    MonthFigures expense_months{};
    MonthFigures difference_months{};  // 収入 − 経費 of the month
    MonthFigures running_difference{}; // 差引 from January to the month
    qint64 revenue_total = 0;
    qint64 expense_total = 0;
    qint64 difference_total = 0;
};

// The figures of `year` of `book_id`. A month's figures are the lines whose entry date
// text begins with the month ("2025-03"), as the monthly totals group them. Whole months
// come from the totals in one query; when the totals cannot vouch for a sum (too large to
// hold, an amount that is not an integer) the lines of the year are summed by account and
// month instead. Fails with SQLite's message, or with "金額が大きすぎて計算できません。"
// when a figure leaves the 64-bit range.
Result<MonthlyData> read_monthly_data(const QString& db_path, const BookId& book_id, int year);

// The table as CSV in the program's dialect: "科目,1月,…,12月,合計", each revenue account,
// "収入計", each expense account, "経費計", "差引", "差引（累計）".
Status write_monthly_csv(QIODevice* device, const MonthlyData& data);

// The same into the file at `path`, which appears whole or not at all; a failure names the file.
Status save_monthly_csv(const QString& path, const MonthlyData& data);

// The table's rows as written to the CSV and shown on screen (label, 12 months, total).
struct MonthlyRow {
    QString label;
    MonthFigures months{};
    qint64 total = 0;
    bool total_row = false;
    QString name; // an account's name without its code (screen only); empty on the totals
};
std::vector<MonthlyRow> monthly_rows(const MonthlyData& data);
