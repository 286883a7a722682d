#pragma once

#include "common/result.h"
#include "common/types.h"
#include "journal/journal_store.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// The cash book (出納帳): the entries of one money account (an asset account) as rows of
// date, description, counter account, receipt and payment, with the account's running
// balance. Reads go through the monthly totals so that the newest rows of an account with
// hundreds of thousands of lines open at once; writes go through save_journal_entry.

// The counter-account text of a row that is not a simple two-line entry of the account.
inline const QString CASHBOOK_COMPOUND = QStringLiteral("複合仕訳");

// The asset accounts of the book as labels "{code} - {name}", ordered by code. Fails with
// SQLite's message.
Result<QStringList> load_money_account_labels(const QString& db_path, const BookId& book_id);

// One entry with lines on the money account.
struct CashbookRow {
    qint64 entry_id = 0;
    QString date;
    QString description;
    // A simple entry has exactly two lines, one on the money account and one on another
    // account of the book, on opposite sides, with the same positive integer amount. Every
    // other entry is compound: shown with its net effect on the account, never edited here.
    bool compound = false;
    QString counter_account; // the other line's label; CASHBOOK_COMPOUND for a compound row
    qint64 receipt = 0;      // 入金: what the entry adds to the account (0 when it takes)
    qint64 payment = 0;      // 出金: what it takes
    qint64 balance = 0;      // the account's balance after the row
};

// A window of whole months of the account's rows, oldest first.
struct CashbookWindow {
    QString account_label;
    QString first_month;        // "YYYY-MM" of the oldest month in the window; empty: from the start
    QString end_month;          // the month after the window (exclusive); empty: up to the newest
    qint64 opening_balance = 0; // the balance of every line dated before first_month
    bool has_older = false;     // lines exist before first_month
    std::vector<CashbookRow> rows;
};

enum class CashbookFailure {
    AccountNotFound, // the label names no account of the book
    Database,        // `error` holds SQLite's message
    Overflow,        // a balance left the 64-bit range
};

struct CashbookResult {
    std::optional<CashbookWindow> window;
    CashbookFailure failure = CashbookFailure::Database;
    QString error;
};

// The rows of the account that `account_label` names (its code decides) in the newest
// whole months before `end_month` (empty: all months) holding at least `min_lines` of the
// account's lines, or every month when fewer are left. Rows are ordered by date, then
// entry id. Only reads; fails as CashbookResult says.
CashbookResult read_cashbook_window(const QString& db_path, const BookId& book_id, const QString& account_label,
                                    const QString& end_month, int min_lines);

// One row as the user typed it. `row_name` names the row in messages ("新しい行", "3行目").
struct CashbookRowInput {
    std::optional<qint64> entry_id; // absent: a new entry
    QString row_name;
    QString date; // YYYY-MM-DD, or the field's text when it is no date
    QString description;
    QString counter_account;
    QString receipt;
    QString payment;
};

// The entry a row stands for: the money account on the debit side for a receipt, on the
// credit side for a payment, the counter account on the other; or, when the row cannot be
// one, a message naming the row and the field ("3行目の入金: ...") and no entry. Checks only
// the row's own fields; save_cashbook_row does the rest.
struct CashbookEntryBuild {
    std::optional<JournalEntryInput> entry;
    QString message;
};
CashbookEntryBuild cashbook_entry_input(const BookId& book_id, const QString& money_account_label,
                                        const CashbookRowInput& row);

// Checks the row (cashbook_entry_input), then that the counter account exists in the book
// and differs from the money account, then saves the entry with save_journal_entry. An edit
// refuses an entry that is no longer a simple entry of the money account. Nothing is stored
// unless the outcome is Saved; messages name the row and the field.
JournalSaveOutcome save_cashbook_row(const QString& db_path, const BookId& book_id, const QString& money_account_label,
                                     const CashbookRowInput& row);
