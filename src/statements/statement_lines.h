#pragma once

// Core-only: the lines of the 青色申告決算書（農業所得用）, page 1 (損益計算書) and page 4
// (貸借対照表), in form order. Every rule about a line (its number, name, key, sign and
// formula) lives in these two tables; the computation, screen, CSV and PDF read them.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

// How a page-1 line gets its amount.
enum class IncomeLineKind {
    Mapped,    // the year's movement of the accounts mapped to it
    Blank,     // like Mapped, one row per account under the account's name ("追加の経費" etc.)
    Formula,   // a signed sum of earlier lines
    Deduction, // the chosen 青色申告特別控除額, capped by the income before it
};

// Which side's excess counts as a positive amount.
enum class LineSide {
    Debit,  // debit minus credit
    Credit, // credit minus debit
};

struct FormulaTerm {
    int sign; // +1 or -1
    QString key;
};

struct IncomeLine {
    QString key;      // the e-Tax field name of the amount, e.g. "APF00110"
    QString name_key; // blank rows: the e-Tax field name of the written-in name, else empty
    int number = 0;   // the circled number of the (first) row, 1 for ①
    int rows = 1;     // blank lines: how many rows the form has
    QString name;     // as printed on the form; blank lines: what the mapping list calls them
    IncomeLineKind kind = IncomeLineKind::Mapped;
    LineSide side = LineSide::Debit;
    std::vector<FormulaTerm> formula; // Formula lines only
    bool total = false;               // a 小計/計 row, shown in bold
};

// Page 4's two sides.
enum class BalanceSide { Assets, LiabilitiesCapital };

enum class BalanceLineKind {
    Mapped,        // balances of the mapped accounts at both dates
    Blank,         // like Mapped, one row per account under the account's name
    OwnerDrawings, // 事業主貸: the year's movement, 期末 only
    OwnerCapital,  // 事業主借: the year's movement, 期末 only
    Capital,       // 元入金: net assets at the start; 期末 adds its accounts' movements
    Income,        // 青色申告特別控除前の所得金額 (= ㊻), 期末 only
};

struct BalanceLine {
    QString key; // this program's own stable key, e.g. "BS_CASH"
    QString name;
    BalanceSide side = BalanceSide::Assets;
    BalanceLineKind kind = BalanceLineKind::Mapped;
    int rows = 1; // blank lines: how many rows the form has
};

const std::vector<IncomeLine>& income_lines();
const std::vector<BalanceLine>& balance_lines();

// The page-1 line with this key, or nullptr.
const IncomeLine* income_line(const QString& key);
// The page-4 line with this key, or nullptr.
const BalanceLine* balance_line(const QString& key);

// Whether an account may be mapped to `key`: a Mapped or Blank line of page 1, or any
// page-4 line but the income line.
bool is_mappable_key(const QString& key);

// One choice of the mapping list: the key and how the list shows it.
struct LineChoice {
    QString key;
    QString label; // "① 販売金額", "貸借対照表 現金", ...
};
// Every mappable line, page 1 first, in form order.
const std::vector<LineChoice>& line_choices();
// The label of a mappable key, or the key itself when unknown.
QString line_label(const QString& key);

// "①" for 1 up to "㊿" for 50.
QString circled_number(int number);

// The 青色申告特別控除 amounts the user chooses from, largest first; the first is the default.
const std::vector<qint64>& deduction_choices();
inline constexpr qint64 DEFAULT_DEDUCTION = 650000;
