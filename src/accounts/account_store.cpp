#include "accounts/account_store.h"

#include "common/account_label.h"
#include "common/book_queries.h"
#include "storage/book_setup.h"
#include "storage/connection.h"

Result<QStringList> load_account_labels(const QString& db_path, const BookId& book_id)
{
    return guarded([&]() -> Result<QStringList> {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT code, name FROM accounts WHERE book_id = ? ORDER BY code");
        bind_book(query, 1, book_id);
        QStringList labels;
        while (query.executeStep())
            labels.append(account_label(query.getColumn(0).getInt64(), text_of(query.getColumn(1))));
        return Result<QStringList>::ok(labels);
    });
}

namespace {

// Whether an account of the book other than `except_id` matches `sql` (parameters: book, value, id).
bool taken(SQLite::Database& db, const char* sql, const BookId& book_id, const std::optional<qint64>& except_id,
           const std::function<void(SQLite::Statement&)>& bind_value)
{
    SQLite::Statement query(db, sql);
    bind_book(query, 1, book_id);
    bind_value(query);
    if (except_id)
        query.bind(3, static_cast<int64_t>(*except_id));
    else
        query.bind(3); // "id IS NOT NULL" holds for every account
    return query.executeStep();
}

// The records that keep an account from being deleted, as the refusal names them: where the
// user meets them, and their names in the order shown there (parameter: the account id).
struct AccountUse {
    const char* where;
    const char* names_sql;
};

const AccountUse account_uses_of[] = {
    {"固定資産台帳", "SELECT name FROM fixed_assets WHERE account_id = ? ORDER BY id"},
    {"明細の取込のルール", "SELECT words FROM import_rules WHERE account_id = ? ORDER BY id"},
};

QStringList uses_of(SQLite::Database& db, qint64 account_id)
{
    SQLite::Statement lines(db, "SELECT 1 FROM journal_details WHERE account_id = ? LIMIT 1");
    lines.bind(1, static_cast<int64_t>(account_id));
    if (lines.executeStep())
        return {QStringLiteral("この勘定科目は既に使用されているため、削除できません。")};
    QStringList uses;
    for (const AccountUse& use : account_uses_of) {
        SQLite::Statement names(db, use.names_sql);
        names.bind(1, static_cast<int64_t>(account_id));
        QString first;
        int count = 0;
        while (names.executeStep()) {
            if (count++ == 0)
                first = text_of(names.getColumn(0));
        }
        if (count == 0)
            continue;
        QString line =
            QStringLiteral("%1で使われているため削除できません: %2").arg(QString::fromUtf8(use.where), first);
        if (count > 1)
            line += QStringLiteral(" ほか%1件").arg(count - 1);
        uses.append(line);
    }
    return uses;
}

} // namespace

Result<QList<AccountRow>> load_accounts(const QString& db_path, const BookId& book_id)
{
    return guarded([&]() -> Result<QList<AccountRow>> {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(
            db, "SELECT id, code, name, category, subcategory FROM accounts WHERE book_id = ? ORDER BY code");
        bind_book(query, 1, book_id);
        QList<AccountRow> accounts;
        while (query.executeStep()) {
            AccountRow row;
            row.id = query.getColumn(0).getInt64();
            row.code = query.getColumn(1).getInt64();
            row.name = text_of(query.getColumn(2));
            row.category = text_of(query.getColumn(3));
            row.subcategory = optional_text(query.getColumn(4));
            accounts.append(std::move(row));
        }
        return Result<QList<AccountRow>>::ok(accounts);
    });
}

Result<std::optional<AccountFields>> load_account(const QString& db_path, qint64 account_id)
{
    using Loaded = Result<std::optional<AccountFields>>;
    return guarded([&]() -> Loaded {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT code, name, category, subcategory FROM accounts WHERE id = ?");
        query.bind(1, static_cast<int64_t>(account_id));
        if (!query.executeStep())
            return Loaded::ok(std::nullopt);
        AccountFields fields;
        fields.code = query.getColumn(0).getInt64();
        fields.name = text_of(query.getColumn(1));
        fields.category = text_of(query.getColumn(2));
        fields.subcategory = optional_text(query.getColumn(3)).value_or(QString());
        return Loaded::ok(fields);
    });
}

Result<AccountWriteOutcome> write_account(const QString& db_path, const BookId& book_id,
                                          const std::optional<qint64>& account_id, const AccountFields& fields)
{
    using Written = Result<AccountWriteOutcome>;
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction transaction(db);
        if (book_gone(db, book_id))
            return Written::ok(AccountWriteOutcome::BookGone);
        // The edited account is left out, so saving it unchanged finds no clash with itself.
        if (taken(db, "SELECT 1 FROM accounts WHERE book_id = ? AND code = ? AND id IS NOT ? LIMIT 1", book_id,
                  account_id, [&](SQLite::Statement& query) { query.bind(2, static_cast<int64_t>(fields.code)); }))
            return Written::ok(AccountWriteOutcome::CodeTaken);
        const std::string name = utf8(fields.name);
        if (taken(db, "SELECT 1 FROM accounts WHERE book_id = ? AND name = ? AND id IS NOT ? LIMIT 1", book_id,
                  account_id, [&](SQLite::Statement& query) { query.bind(2, name); }))
            return Written::ok(AccountWriteOutcome::NameTaken);

        const std::string category = utf8(fields.category);
        const std::string subcategory = utf8(fields.subcategory);
        if (account_id) {
            SQLite::Statement update(
                db, "UPDATE accounts SET code = ?, name = ?, category = ?, subcategory = ? WHERE id = ?");
            update.bind(1, static_cast<int64_t>(fields.code));
            update.bind(2, name);
            update.bind(3, category);
            update.bind(4, subcategory);
            update.bind(5, static_cast<int64_t>(*account_id));
            // An account removed since the editor opened is not silently "updated".
            if (update.exec() == 0)
                return Written::fail(QStringLiteral("勘定科目が見つかりません。"));
        } else {
            SQLite::Statement insert(
                db, "INSERT INTO accounts (book_id, code, name, category, subcategory) VALUES (?, ?, ?, ?, ?)");
            bind_book(insert, 1, book_id);
            insert.bind(2, static_cast<int64_t>(fields.code));
            insert.bind(3, name);
            insert.bind(4, category);
            insert.bind(5, subcategory);
            insert.exec();
        }
        transaction.commit();
        return Written::ok(AccountWriteOutcome::Written);
    } catch (const std::exception& error) {
        return Written::fail(error_text(error));
    }
}

Result<QStringList> account_uses(const QString& db_path, qint64 account_id)
{
    return guarded([&]() -> Result<QStringList> {
        SQLite::Database db = open_database(db_path);
        return Result<QStringList>::ok(uses_of(db, account_id));
    });
}

Result<AccountDeleted> delete_unused_account(const QString& db_path, const BookId& book_id, qint64 account_id,
                                             const std::function<bool()>& confirm)
{
    using Deleted = Result<AccountDeleted>;
    const auto outcome = [](AccountDeleteOutcome value, const QStringList& uses = {}) {
        return Deleted::ok(AccountDeleted{value, uses.join(QLatin1Char('\n'))});
    };
    try {
        SQLite::Database db = open_database(db_path);
        // No question about an account whose book is already gone.
        if (book_gone(db, book_id))
            return outcome(AccountDeleteOutcome::BookGone);
        if (const QStringList uses = uses_of(db, account_id); !uses.isEmpty())
            return outcome(AccountDeleteOutcome::InUse, uses);
        if (!confirm())
            return outcome(AccountDeleteOutcome::Declined);
        SQLite::Transaction transaction(db);
        // Checked again inside the write: the book may have gone and a line, an asset, a
        // template or a rule may have been added while the question was open.
        if (book_gone(db, book_id))
            return outcome(AccountDeleteOutcome::BookGone);
        if (const QStringList uses = uses_of(db, account_id); !uses.isEmpty())
            return outcome(AccountDeleteOutcome::InUse, uses);
        SQLite::Statement remove(db, "DELETE FROM accounts WHERE id = ?");
        remove.bind(1, static_cast<int64_t>(account_id));
        remove.exec();
        transaction.commit();
        return outcome(AccountDeleteOutcome::Deleted);
    } catch (const std::exception& error) {
        return Deleted::fail(error_text(error));
    }
}
