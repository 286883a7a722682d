#include "bankimport/import_settings.h"

#include "storage/connection.h"

namespace {

void bind_book(SQLite::Statement& statement, int index, const BookId& book_id)
{
    if (book_id)
        statement.bind(index, static_cast<int64_t>(*book_id));
    else
        statement.bind(index);
}

const char* layout_text(StatementMapping::Layout layout)
{
    return layout == StatementMapping::Layout::Zengin ? "zengin" : "columns";
}

} // namespace

Result<QList<StatementRule>> load_import_rules(const QString& db_path, const BookId& book_id)
{
    return guarded([&] {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT r.words, a.code FROM import_rules r JOIN accounts a ON a.id = r.account_id "
                                    "WHERE r.book_id = ? ORDER BY r.id");
        bind_book(query, 1, book_id);
        QList<StatementRule> rules;
        while (query.executeStep())
            rules.append({text_of(query.getColumn(0)).split(u' ', Qt::SkipEmptyParts), query.getColumn(1).getInt64()});
        return Result<QList<StatementRule>>::ok(rules);
    });
}

Status add_import_rule(const QString& db_path, const BookId& book_id, const StatementRule& rule)
{
    QStringList words;
    for (const QString& word : rule.words)
        words.append(word.simplified().split(u' ', Qt::SkipEmptyParts)); // U+3000 too
    if (words.isEmpty())
        return Status::fail(QStringLiteral("相手科目と語を入力してください。"));
    return guarded([&] {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction transaction(db);
        SQLite::Statement account(db, "SELECT id FROM accounts WHERE book_id = ? AND code = ?");
        bind_book(account, 1, book_id);
        account.bind(2, static_cast<int64_t>(rule.account_code));
        if (!account.executeStep())
            return Status::fail(QStringLiteral("勘定科目が見つかりません。"));
        SQLite::Statement add(db, "INSERT INTO import_rules (book_id, words, account_id) VALUES (?, ?, ?)");
        bind_book(add, 1, book_id);
        add.bind(2, utf8(words.join(u' ')));
        add.bind(3, account.getColumn(0).getInt64());
        add.exec();
        transaction.commit();
        return Status::ok();
    });
}

Result<QList<SavedMapping>> load_import_mappings(const QString& db_path, const BookId& book_id)
{
    return guarded([&] {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT bank_name, layout, header_rows, date_column, description_column, "
                                    "deposit_column, withdrawal_column, balance_column FROM import_mappings "
                                    "WHERE book_id = ? ORDER BY bank_name");
        bind_book(query, 1, book_id);
        QList<SavedMapping> mappings;
        while (query.executeStep()) {
            SavedMapping saved;
            saved.bank_name = text_of(query.getColumn(0));
            if (query.getColumn(1).getString() == "zengin") {
                saved.mapping = zengin_mapping();
            } else {
                StatementMapping& m = saved.mapping;
                m.header_rows = query.getColumn(2).getInt();
                m.date_column = query.getColumn(3).getInt();
                m.description_column = query.getColumn(4).getInt();
                m.deposit_column = query.getColumn(5).getInt();
                m.withdrawal_column = query.getColumn(6).getInt();
                m.balance_column = query.getColumn(7).getInt();
            }
            mappings.append(saved);
        }
        return Result<QList<SavedMapping>>::ok(mappings);
    });
}

Status save_import_mapping(const QString& db_path, const BookId& book_id, const QString& bank_name,
                           const StatementMapping& mapping)
{
    const QString name = bank_name.trimmed();
    if (name.isEmpty())
        return Status::fail(QStringLiteral("銀行名を入力してください。"));
    return guarded([&] {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement save(db, "INSERT INTO import_mappings (book_id, bank_name, layout, header_rows, "
                                   "date_column, description_column, deposit_column, withdrawal_column, "
                                   "balance_column) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                   "ON CONFLICT (book_id, bank_name) DO UPDATE SET layout = excluded.layout, "
                                   "header_rows = excluded.header_rows, date_column = excluded.date_column, "
                                   "description_column = excluded.description_column, "
                                   "deposit_column = excluded.deposit_column, "
                                   "withdrawal_column = excluded.withdrawal_column, "
                                   "balance_column = excluded.balance_column");
        bind_book(save, 1, book_id);
        save.bind(2, utf8(name));
        save.bind(3, layout_text(mapping.layout));
        const int values[] = {mapping.header_rows,    mapping.date_column,       mapping.description_column,
                              mapping.deposit_column, mapping.withdrawal_column, mapping.balance_column};
        for (int i = 0; i < 6; ++i)
            save.bind(4 + i, values[i]);
        save.exec();
        return Status::ok();
    });
}
