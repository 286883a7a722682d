#pragma once

#include "common/types.h"

#include <QString>
#include <QtGlobal>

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
