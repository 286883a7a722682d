#pragma once

#include "common/types.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The first and last day of an open-ended ledger period.
inline const QString LEDGER_OPEN_START = QStringLiteral("0000-01-01");
inline const QString LEDGER_OPEN_END = QStringLiteral("9999-12-31");

// One journal line of the account inside the period, with the balance after it.
struct LedgerLine {
    QString entry_date;
    QString description; // "{description} ({counterpart})", see ledger_full_description
    QString type;        // "debit" or "credit" (other text only in imported books)
    qint64 amount = 0;
    qint64 balance = 0;
    qint64 voucher_no = 0;          // the entry's 伝票番号; 0 when it has none
    std::optional<QString> partner; // the entry's 取引先
};

struct LedgerData {
    QString account_name; // as stored
    QString start_date;
    QString end_date;
    qint64 opening_balance = 0;
    bool is_debit_balance_account = false;
    std::vector<LedgerLine> transactions; // by date, then entry id, then line id
};

// Why a ledger could not be given.
enum class LedgerFailure {
    AccountNotFound, // the label's code is not integer text, too large, or names no account of the book
    Database,        // `error` holds SQLite's message
    Overflow,        // a balance or SQLite's sum left the 64-bit range
};

// A failure with its text (SQLite's message for Database).
struct LedgerError {
    LedgerFailure failure = LedgerFailure::Database;
    QString error;
};

// The error text when the book changed under a ledger read in windows.
inline const QString LEDGER_CHANGED = QStringLiteral("元帳の表示後に帳簿が変更されました。");

struct LedgerResult {
    std::optional<LedgerData> data;
    LedgerFailure failure = LedgerFailure::Database;
    QString error;
};

// Reads the ledger of the account that `account_label` names in `book_id` (the code part of
// the label decides; the name part plays no role) from `start_date` to `end_date`, both
// included (dates compare as text). Only reads; fails as LedgerResult says.
LedgerResult read_ledger_data(const QString& db_path, const BookId& book_id, const QString& account_label,
                              const QString& start_date, const QString& end_date);

// "{description} ({counterpart})"; an absent description counts as empty and is then left
// out with its blank, an absent counterpart drops the parentheses.
QString ledger_full_description(const std::optional<QString>& description, const std::optional<QString>& counterpart);

// The lines of one ledger. Read a window of a few hundred lines at a time when the monthly
// totals vouch for the figures (the balance before each month from the totals, the line
// count from the totals), else held whole from the plain read. Not for use by two threads
// at once.
class LedgerLines {
public:
    // Lines held whole.
    explicit LedgerLines(std::vector<LedgerLine> held);
    ~LedgerLines();
    LedgerLines(const LedgerLines&) = delete;
    LedgerLines& operator=(const LedgerLines&) = delete;

    qint64 size() const;

    // The line at `index` (0-based, below size()), reading its window when it is not held;
    // nothing when the database failed or changed since the ledger was read.
    const LedgerLine* at(qint64 index);

    // Gives every line in order to `visit`, streaming them from one pass over the account's
    // lines on its own connection (so it may run on another thread than at()'s caller) and
    // stopping early when `visit` returns false. Fails as read_ledger_data does, or as Database with LEDGER_CHANGED
    // when the lines no longer match the counts the ledger was read with.
    std::optional<LedgerError> visit(const std::function<bool(const LedgerLine&)>& visit) const;

    // Whether the lines are read in windows rather than held.
    bool windowed() const;

    struct Windows;
    explicit LedgerLines(std::unique_ptr<Windows> windows);

private:
    std::vector<LedgerLine> m_held;
    std::unique_ptr<Windows> m_windows;
};

// A ledger whose lines are read as they are needed.
struct LedgerView {
    LedgerData data; // transactions left empty: `lines` gives them
    std::shared_ptr<LedgerLines> lines;
};

struct LedgerViewResult {
    std::optional<LedgerView> view;
    LedgerFailure failure = LedgerFailure::Database;
    QString error;
};

// The ledger that read_ledger_data gives, with the same figures, lines, order and failures,
// its lines read in windows where the monthly totals can answer exactly (else read whole
// through read_ledger_data).
LedgerViewResult open_ledger(const QString& db_path, const BookId& book_id, const QString& account_label,
                             const QString& start_date, const QString& end_date);
