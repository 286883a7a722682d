#pragma once

#include "common/result.h"
#include "common/types.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The account labels "{code} - {name}" of a book, ordered by code (numerically). An absent
// book id matches no account. Fails with SQLite's message.
Result<QStringList> load_account_labels(const QString& db_path, const BookId& book_id);

// One account as the accounts list shows it.
struct AccountRow {
    qint64 id = 0;
    qint64 code = 0;
    QString name;
    QString category;
    std::optional<QString> subcategory;
};

// The values the account editor reads and writes.
struct AccountFields {
    qint64 code = 0;
    QString name;
    QString category;
    QString subcategory; // stored as typed; an empty text stays an empty text
};

// Every account of a book, ordered by code (numerically). An absent book id matches no
// account. Fails with SQLite's message.
Result<QList<AccountRow>> load_accounts(const QString& db_path, const BookId& book_id);

// The account with this id, or nothing when there is none (an absent subcategory reads as
// empty text). Fails with SQLite's message.
Result<std::optional<AccountFields>> load_account(const QString& db_path, qint64 account_id);

enum class AccountWriteOutcome { Written, CodeTaken, NameTaken, BookGone };

// Creates an account in `book_id` (no `account_id`) or updates the account `account_id`,
// after checking that the book still exists (BookGone when another copy deleted or
// replaced it), then that no other account of the book has the code, then the name (exact
// text). Committed when it returns Written; any other outcome writes nothing. Fails with
// SQLite's message, having written nothing (an absent book id makes the insert fail), or
// with "勘定科目が見つかりません。" when the account to update no longer exists.
Result<AccountWriteOutcome> write_account(const QString& db_path, const BookId& book_id,
                                          const std::optional<qint64>& account_id, const AccountFields& fields);

enum class AccountDeleteOutcome { InUse, Declined, Deleted, BookGone };

struct AccountDeleted {
    AccountDeleteOutcome outcome = AccountDeleteOutcome::Deleted;
    QString in_use; // with InUse: why, as account_uses() words it, its lines joined by "\n"
};

// Why the account cannot be deleted, one line per kind of record that still uses it; empty
// when nothing does. A journal line gives "この勘定科目は既に使用されているため、削除できません。"
// alone. Otherwise each of the register's assets, the templates (a line on the account) and
// the statement import's rules is named by its first row, e.g.
// "固定資産台帳で使われているため削除できません: コンバイン ほか2件". The account's own 按分
// and 決算書 line, and its monthly totals (which no line feeds), go with it instead; the
// history keeps the code and name as text. Fails with SQLite's message.
Result<QStringList> account_uses(const QString& db_path, qint64 account_id);

// Deletes the account of `book_id` unless something uses it (account_uses). `confirm` is
// asked only once the book is known to exist and the account to be unused; answering false
// leaves everything as it was. Both are checked again inside the write, which deletes
// nothing when the book has gone meanwhile (BookGone). Fails with SQLite's message, having
// deleted nothing.
Result<AccountDeleted> delete_unused_account(const QString& db_path, const BookId& book_id, qint64 account_id,
                                             const std::function<bool()>& confirm);
