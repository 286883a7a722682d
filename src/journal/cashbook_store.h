#pragma once

#include "common/result.h"
#include "common/types.h"
#include "journal/business_share.h"
#include "journal/journal_store.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// The cash book (出納帳): the entries of one money account (an asset account) as rows of
// date, description, partner (取引先), counter account, receipt and payment, with the account's running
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
    QString partner; // 取引先; empty when the entry has none
    // A simple entry has exactly two lines, one on the money account and one on another
    // account of the book, on opposite sides, with the same positive integer amount; or it
    // is split by 按分: one line on the money account and, on the other side, one on an
    // account with a business share below 100 % and one on 事業主貸, the two adding up to the
    // money line (shown with the shared account as the counter account). Every other entry
    // is compound: shown with its net effect on the account, never edited here.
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
    QString partner; // 取引先, optional; saved with the entry
};

// The entry a row stands for: the money account on the debit side for a receipt, on the
// credit side for a payment, the counter account on the other; or, when the row cannot be
// one, a message naming the row and the field ("3行目の入金: ...") and no entry. Checks only
// the row's own fields; save_cashbook_row does the rest.
struct CashbookEntryBuild {
    std::optional<JournalEntryInput> entry;
    QString message;
};
// With `shares`, a counter account with a business share below 100 % is split by
// split_lines_by_share: the business part on the account, the rest on 事業主貸.
CashbookEntryBuild cashbook_entry_input(const BookId& book_id, const QString& money_account_label,
                                        const CashbookRowInput& row, const ShareTable& shares = {});

// How a row's amount is split by 按分 before saving: absent unless `counter_account` has a
// business share below 100 %, the book has 事業主貸 and `amount` (入金 or 出金 as typed) is a
// positive integer.
struct CashbookShare {
    int percent = 0;
    qint64 amount = 0;
    ShareSplit split;
};
std::optional<CashbookShare> cashbook_share(const ShareTable& shares, const QString& counter_account,
                                            const QString& amount);

// Checks the row (cashbook_entry_input, split by the book's shares), then that the counter
// account exists in the book and differs from the money account, then saves the entry with
// save_journal_entry. An edit
// refuses an entry that is no longer a simple entry of the money account. Nothing is stored
// unless the outcome is Saved; messages name the row and the field.
JournalSaveOutcome save_cashbook_row(const QString& db_path, const BookId& book_id, const QString& money_account_label,
                                     const CashbookRowInput& row);
