#pragma once

#include "bankimport/statement_text.h"
#include "common/result.h"
#include "common/types.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

// Which columns of a statement hold what (0-based; -1: none).
struct StatementMapping {
    enum class Layout {
        Columns, // 入金 and 出金 in their own columns
        Zengin,  // the 全銀協 入出金取引明細 records: data rows start with "2", one amount and 入払区分
    };
    Layout layout = Layout::Columns;
    int header_rows = 1; // rows skipped before the data (Columns only)
    int date_column = -1;
    int description_column = -1;
    int deposit_column = -1;
    int withdrawal_column = -1;
    int balance_column = -1;
};

// The built-in mapping of the 全銀協 入出金取引明細 layout in CSV form: 勘定日 (field 3,
// era YYMMDD), 入払区分 (field 5: 1 入金, 2 出金), 取引金額 (field 7), 摘要内容 (field 18).
StatementMapping zengin_mapping();

// One transaction of a statement. `amount` is signed: positive for 入金, negative for 出金.
struct StatementRow {
    int row_number = 0; // 1-based row of the file, as the user counts them
    QDate date;
    QString description;
    qint64 amount = 0;
    std::optional<qint64> balance;
};

// The data rows under `mapping`. A row with a date, an amount or a balance that is not
// one, or with both or neither of 入金 and 出金, fails with a message naming its row and
// field ("3行目の日付「2025/13/01」を日付として読めません。").
Result<QList<StatementRow>> read_statement_rows(const QList<QStringList>& rows, const StatementMapping& mapping);

// A rule on the 摘要 text: every word must occur in it (compared after NFKC folding and
// case folding, so "ＪＡ" and "ja" match "JA"). The first matching rule gives the account.
struct StatementRule {
    QStringList words;
    qint64 account_code = 0;
};

std::optional<qint64> counter_account_for(const QString& description, const QList<StatementRule>& rules);

// One row as it would be imported.
struct PlannedRow {
    StatementRow row;
    bool already_imported = false;      // matched an existing line of the money account
    std::optional<qint64> account_code; // the counter account from the rules, when one matched
};

// How a statement's rows run by date: oldest first (rows of one day in any number), newest
// first (no date later than the row before it, at least one earlier), or neither.
enum class StatementOrder { Ascending, Descending, Mixed };

struct StatementPlan {
    QList<PlannedRow> rows;
    StatementOrder order = StatementOrder::Ascending;
    // The balance of the money account before the first row's date.
    qint64 opening_balance = 0;
    // The first row whose 残高 differs from the money account's running balance
    // (opening_balance plus every row up to it, in date order: from the last row on for a
    // statement listed newest first, in file order otherwise), with the balance the book gives.
    std::optional<int> first_balance_mismatch; // index into rows
    qint64 expected_balance = 0;               // meaningful with first_balance_mismatch
};

// Marks rows already in the book: a row matches a line of the money account `money_code`
// of the book with the same date, signed amount (debit = 入金) and 摘要 as entry
// description; each existing line matches at most one row (identical rows count with
// multiplicity). Applies `rules`; checks the 残高 column where the mapping has one.
// Fails with "{n}行目：金額が大きすぎて計算できません。" when the running balance leaves the
// 64-bit range at row n (the account could no longer be totalled), and with
// "金額が大きすぎて計算できません。" when the book's balance before the statement does.
Result<StatementPlan> plan_statement_import(const QString& db_path, const BookId& book_id, qint64 money_code,
                                            const QList<StatementRow>& rows, const QList<StatementRule>& rules);

// What the window shows under the preview about the 残高 check: the first mismatch
// ("3行目の残高が帳簿と一致しません（明細 800 / 帳簿 700）。"), followed, for rows not in date
// order, by the order the check used; for a statement listed newest first, that it was
// checked from the oldest row on. Empty when there is nothing to say.
QString balance_notice(const StatementPlan& plan);

struct StatementImportOutcome {
    bool ok = false;
    QString message; // the failure, naming the row; empty when ok
    int imported = 0;
};

// Stores the rows not already imported as entries (入金: 借方 the money account, 貸方 the
// counter account; 出金 the other way), description the 摘要 (or "入金"/"出金" when it is
// blank), all through the journal's own save in one transaction: any failure stores
// nothing. A row left without a counter account, or with the money account itself as its
// counter account ("3行目の相手科目: 相手科目に明細の口座は選べません。"), fails before
// anything is written.
// `progress` (may be empty) is called with the number of entries stored so far.
StatementImportOutcome import_statement(const QString& db_path, const BookId& book_id, qint64 money_code,
                                        const QList<PlannedRow>& rows,
                                        const std::function<void(qsizetype done, qsizetype total)>& progress = {});
