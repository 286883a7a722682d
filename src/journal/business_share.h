#pragma once

// 按分: the business share of an expense account, and splitting amounts by it. Core-only;
// any entry screen (templates, the cash book) splits its lines through these functions.

#include "common/result.h"
#include "common/types.h"
#include "journal/journal_store.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The parts of an amount split by a business share.
struct ShareSplit {
    qint64 business = 0; // stays on the expense account
    qint64 personal = 0; // goes to 事業主貸
};

// The rounding rule: the business part is amount × percent ÷ 100 rounded down (towards
// zero), the personal part is the rest, so the two always add up to the amount (1,001 at
// 40 %: 400 + 601). `percent` is 1-100; exact for every amount, however large.
ShareSplit split_by_share(qint64 amount, int percent);

// The name of the account the personal part goes to.
inline constexpr const char* personal_account_name = "事業主貸";

// The shares of one book: percent by account code, and the label of its 事業主貸 account
// (empty when the book has none; nothing is split then).
struct ShareTable {
    QHash<qint64, int> percent_by_code;
    QString personal_label;
};

// One share as the settings list shows it.
struct BusinessShare {
    qint64 code = 0;
    QString name;
    int percent = 0;
};

// The book's shares ordered by account code. Fails with SQLite's message.
Result<QList<BusinessShare>> load_business_shares(const QString& db_path, const BookId& book_id);

// The book's shares for splitting. Fails with SQLite's message.
Result<ShareTable> load_share_table(const QString& db_path, const BookId& book_id);

// The rules of a business share, for the settings and for a book file's rows: why
// `percent` cannot be a share ("事業割合（%）は 1〜100 の整数で入力してください。"), and why an
// account of `category` cannot have one ("按分は費用の勘定科目にだけ設定できます。"), or nothing.
std::optional<QString> share_percent_fault(qint64 percent);
std::optional<QString> share_account_fault(const QString& category);

// Sets the business share of the book's account `account_code` from the typed text, or
// removes it when the text is blank (the whole amount is business again). Fails, writing
// nothing, with "事業割合（%）は 1〜100 の整数で入力してください。" for a text that is not an
// integer from 1 to 100, "按分は費用の勘定科目にだけ設定できます。" for an account that is not
// an expense, "勘定科目が見つかりません。" for an unknown code, or SQLite's message.
Status set_business_share(const QString& db_path, const BookId& book_id, qint64 account_code,
                          const QString& percent_text);

// The lines with every line on an account that has a share below 100 % split in two on the
// same side: the business part on the account, the personal part on 事業主貸 right after
// it. A business part of 0 leaves only the 事業主貸 line. Lines whose amount is not a
// positive integer, and all lines when the book has no 事業主貸, stay as they are (the save
// reports what is wrong with them). Both sides keep their totals.
QList<JournalLineInput> split_lines_by_share(const QList<JournalLineInput>& lines, const ShareTable& shares);
