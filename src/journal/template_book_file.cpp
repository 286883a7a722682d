#include "journal/template_book_file.h"

#include "bookfile/book_file_checks.h"
#include "bookfile/book_file_reading.h"
#include "journal/business_share.h"
#include "journal/entry_info.h"
#include "journal/template_tables.h"
#include "storage/connection.h"

#include <QSet>
#include <QString>

#include <optional>
#include <string>

namespace {

bool has_table(SQLite::Database& file, const char* table)
{
    SQLite::Statement query(file, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND lower(name) = ?");
    query.bind(1, table);
    return query.executeStep();
}

bool has_column(SQLite::Database& file, const char* table, const char* column)
{
    SQLite::Statement query(file, "SELECT 1 FROM pragma_table_info(?) WHERE lower(name) = ?");
    query.bind(1, table);
    query.bind(2, column);
    return query.executeStep();
}

QString row_text(const SQLite::Column& value)
{
    return shown_value(value);
}

[[noreturn]] void refuse(const char* table, const QString& row, const QString& what)
{
    throw BookFileRefusal(QStringLiteral("%1 テーブルの %2 の行の%3").arg(QLatin1String(table), row, what));
}

QString id_row(const char* column, const SQLite::Column& value)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(column), row_text(value));
}

void require_integer(const char* table, const QString& row, const SQLite::Column& value, const char* column)
{
    if (!value.isInteger())
        refuse(table, row, QStringLiteral(" %1 が整数ではありません。").arg(QLatin1String(column)));
}

bool of_book(const SQLite::Column& owner, const SQLite::Column& file_book_id)
{
    return owner.isInteger() && file_book_id.isInteger() && owner.getInt64() == file_book_id.getInt64();
}

void bind_id(SQLite::Statement& statement, int index, qint64 id)
{
    statement.bind(index, static_cast<int64_t>(id));
}

void export_templates(SQLite::Database& file, SQLite::Database& app, qint64 book_id,
                      const std::unordered_map<qint64, qint64>& account_id_map)
{
    SQLite::Statement templates(
        app, "SELECT id, name, description, partner FROM entry_templates WHERE book_id = ? ORDER BY id");
    bind_id(templates, 1, book_id);
    SQLite::Statement lines(app, "SELECT account_id, type, amount FROM entry_template_lines "
                                 "WHERE template_id = ? ORDER BY id");
    SQLite::Statement add(file,
                          "INSERT INTO entry_templates (book_id, name, description, partner) VALUES (1, ?, ?, ?)");
    SQLite::Statement add_line(
        file, "INSERT INTO entry_template_lines (template_id, account_id, type, amount) VALUES (?, ?, ?, ?)");
    while (templates.executeStep()) {
        add.bind(1, templates.getColumn(1).getString());
        if (templates.getColumn(2).isNull())
            add.bind(2);
        else
            add.bind(2, templates.getColumn(2).getString());
        if (templates.getColumn(3).isNull())
            add.bind(3);
        else
            add.bind(3, templates.getColumn(3).getString());
        add.exec();
        add.reset();
        const qint64 file_template = file.getLastInsertRowid();
        bind_id(lines, 1, templates.getColumn(0).getInt64());
        while (lines.executeStep()) {
            const auto account = account_id_map.find(lines.getColumn(0).getInt64());
            if (account == account_id_map.end())
                continue;
            bind_id(add_line, 1, file_template);
            bind_id(add_line, 2, account->second);
            add_line.bind(3, lines.getColumn(1).getString());
            if (lines.getColumn(2).isNull())
                add_line.bind(4);
            else
                add_line.bind(4, lines.getColumn(2).getInt64());
            add_line.exec();
            add_line.reset();
        }
        lines.reset();
    }
}

void export_shares_and_rules(SQLite::Database& file, SQLite::Database& app, qint64 book_id,
                             const std::unordered_map<qint64, qint64>& account_id_map)
{
    SQLite::Statement shares(app, "SELECT s.account_id, s.percent FROM business_shares s "
                                  "JOIN accounts a ON a.id = s.account_id WHERE a.book_id = ? ORDER BY a.id");
    bind_id(shares, 1, book_id);
    SQLite::Statement add_share(file, "INSERT INTO business_shares (account_id, percent) VALUES (?, ?)");
    while (shares.executeStep()) {
        const auto account = account_id_map.find(shares.getColumn(0).getInt64());
        if (account == account_id_map.end())
            continue;
        bind_id(add_share, 1, account->second);
        add_share.bind(2, shares.getColumn(1).getInt64());
        add_share.exec();
        add_share.reset();
    }

    SQLite::Statement rules(app, "SELECT words, account_id FROM import_rules WHERE book_id = ? ORDER BY id");
    bind_id(rules, 1, book_id);
    SQLite::Statement add_rule(file, "INSERT INTO import_rules (book_id, words, account_id) VALUES (1, ?, ?)");
    while (rules.executeStep()) {
        const auto account = account_id_map.find(rules.getColumn(1).getInt64());
        if (account == account_id_map.end())
            continue;
        add_rule.bind(1, rules.getColumn(0).getString());
        bind_id(add_rule, 2, account->second);
        add_rule.exec();
        add_rule.reset();
    }

    SQLite::Statement mappings(app, "SELECT bank_name, layout, header_rows, date_column, description_column, "
                                    "deposit_column, withdrawal_column, balance_column FROM import_mappings "
                                    "WHERE book_id = ? ORDER BY bank_name");
    bind_id(mappings, 1, book_id);
    SQLite::Statement add_mapping(file, "INSERT INTO import_mappings (book_id, bank_name, layout, header_rows, "
                                        "date_column, description_column, deposit_column, withdrawal_column, "
                                        "balance_column) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?)");
    while (mappings.executeStep()) {
        add_mapping.bind(1, mappings.getColumn(0).getString());
        add_mapping.bind(2, mappings.getColumn(1).getString());
        for (int column = 2; column < 8; ++column)
            add_mapping.bind(column + 1, mappings.getColumn(column).getInt64());
        add_mapping.exec();
        add_mapping.reset();
    }
}

void import_templates(SQLite::Database& file, SQLite::Database& app, qint64 book_id, const SQLite::Column& file_book_id,
                      const std::unordered_map<qint64, qint64>& account_id_map)
{
    if (!has_table(file, "entry_templates")) {
        add_farm_templates(app, book_id);
        return;
    }
    std::unordered_map<qint64, qint64> template_id_map;
    QSet<QString> names;
    {
        // A file of layout 7 or older has no partner column: its templates have none.
        const bool with_partner = has_column(file, "entry_templates", "partner");
        SQLite::Statement templates(file, std::string("SELECT id, book_id, name, description, ")
                                              + (with_partner ? "partner" : "NULL")
                                              + " FROM entry_templates ORDER BY id");
        SQLite::Statement add(app,
                              "INSERT INTO entry_templates (book_id, name, description, partner) VALUES (?, ?, ?, ?)");
        while (templates.executeStep()) {
            const SQLite::Column id = templates.getColumn(0);
            const SQLite::Column name = templates.getColumn(2);
            const SQLite::Column description = templates.getColumn(3);
            const QString row = id_row("id", id);
            require_integer("entry_templates", row, id, "id");
            if (!name.isText() || text_of(name).trimmed().isEmpty())
                refuse("entry_templates", row, QStringLiteral(" name がありません。"));
            if (!description.isNull() && !description.isText())
                refuse("entry_templates", row, QStringLiteral(" description が文字列ではありません。"));
            const SQLite::Column partner = templates.getColumn(4);
            if (!partner.isNull() && !partner.isText())
                refuse("entry_templates", row, QStringLiteral(" partner が文字列ではありません。"));
            if (!of_book(templates.getColumn(1), file_book_id))
                continue; // a template of another book of the file
            if (names.contains(text_of(name)))
                refuse("entry_templates", row, QStringLiteral(" name「%1」は重複しています。").arg(row_text(name)));
            names.insert(text_of(name));
            bind_id(add, 1, book_id);
            add.bind(2, name.getString());
            if (description.isNull())
                add.bind(3);
            else
                add.bind(3, description.getString());
            if (const std::optional<QString> stored =
                    partner.isNull() ? std::nullopt : stored_partner(text_of(partner)))
                add.bind(4, utf8(*stored));
            else
                add.bind(4);
            add.exec();
            add.reset();
            template_id_map[id.getInt64()] = app.getLastInsertRowid();
        }
    }
    if (!has_table(file, "entry_template_lines"))
        return;
    SQLite::Statement lines(file, "SELECT id, template_id, account_id, type, amount FROM entry_template_lines "
                                  "ORDER BY id");
    SQLite::Statement add(app, "INSERT INTO entry_template_lines (template_id, account_id, type, amount) "
                               "VALUES (?, ?, ?, ?)");
    while (lines.executeStep()) {
        const SQLite::Column id = lines.getColumn(0);
        const SQLite::Column type = lines.getColumn(3);
        const SQLite::Column amount = lines.getColumn(4);
        const QString row = id_row("id", id);
        if (!type.isText() || (type.getString() != "debit" && type.getString() != "credit"))
            refuse("entry_template_lines", row,
                   QStringLiteral(" type「%1」は debit でも credit でもありません。").arg(row_text(type)));
        if (!amount.isNull() && (!amount.isInteger() || amount.getInt64() <= 0))
            refuse("entry_template_lines", row,
                   QStringLiteral(" amount（%1）は正の整数ではありません。").arg(row_text(amount)));
        const SQLite::Column template_id = lines.getColumn(1);
        const SQLite::Column account_id = lines.getColumn(2);
        if (!template_id.isInteger() || !account_id.isInteger())
            continue;
        const auto owner = template_id_map.find(template_id.getInt64());
        const auto account = account_id_map.find(account_id.getInt64());
        if (owner == template_id_map.end() || account == account_id_map.end())
            continue; // a line of a template or on an account that is not in the book
        bind_id(add, 1, owner->second);
        bind_id(add, 2, account->second);
        add.bind(3, type.getString());
        if (amount.isNull())
            add.bind(4);
        else
            add.bind(4, amount.getInt64());
        add.exec();
        add.reset();
    }
}

void import_shares(SQLite::Database& file, SQLite::Database& app,
                   const std::unordered_map<qint64, qint64>& account_id_map)
{
    if (!has_table(file, "business_shares"))
        return;
    SQLite::Statement shares(file, "SELECT account_id, percent FROM business_shares ORDER BY account_id");
    SQLite::Statement add(app, "INSERT INTO business_shares (account_id, percent) VALUES (?, ?) "
                               "ON CONFLICT (account_id) DO UPDATE SET percent = excluded.percent");
    // The imported book's accounts, copied from the file's before.
    SQLite::Statement category(app, "SELECT category FROM accounts WHERE id = ?");
    while (shares.executeStep()) {
        const SQLite::Column account_id = shares.getColumn(0);
        const SQLite::Column percent = shares.getColumn(1);
        const QString row = id_row("account_id", account_id);
        require_integer("business_shares", row, account_id, "account_id");
        if (!percent.isInteger() || percent.getInt64() < 1 || percent.getInt64() > 100)
            refuse("business_shares", row,
                   QStringLiteral(" percent（%1）は 1〜100 の整数ではありません。").arg(row_text(percent)));
        const auto account = account_id_map.find(account_id.getInt64());
        if (account == account_id_map.end())
            continue;
        // The settings' rules, as for a share typed there.
        category.bind(1, static_cast<int64_t>(account->second));
        const QString account_category = category.executeStep() ? text_of(category.getColumn(0)) : QString();
        category.reset();
        const std::optional<QString> fault = share_percent_fault(percent.getInt64());
        if (const std::optional<QString> why = fault ? fault : share_account_fault(account_category))
            refuse("business_shares", row, QStringLiteral("按分は読み込めません：%1").arg(*why));
        bind_id(add, 1, account->second);
        add.bind(2, percent.getInt64());
        add.exec();
        add.reset();
    }
}

void import_rules(SQLite::Database& file, SQLite::Database& app, qint64 book_id, const SQLite::Column& file_book_id,
                  const std::unordered_map<qint64, qint64>& account_id_map)
{
    if (!has_table(file, "import_rules"))
        return;
    SQLite::Statement rules(file, "SELECT id, book_id, words, account_id FROM import_rules ORDER BY id");
    SQLite::Statement add(app, "INSERT INTO import_rules (book_id, words, account_id) VALUES (?, ?, ?)");
    while (rules.executeStep()) {
        const SQLite::Column id = rules.getColumn(0);
        const SQLite::Column words = rules.getColumn(2);
        const SQLite::Column account_id = rules.getColumn(3);
        const QString row = id_row("id", id);
        if (!words.isText() || text_of(words).simplified().isEmpty())
            refuse("import_rules", row, QStringLiteral(" words がありません。"));
        if (!of_book(rules.getColumn(1), file_book_id) || !account_id.isInteger())
            continue;
        const auto account = account_id_map.find(account_id.getInt64());
        if (account == account_id_map.end())
            continue;
        bind_id(add, 1, book_id);
        // Stored as the import writes them: words separated by one space.
        add.bind(2, utf8(text_of(words).simplified()));
        bind_id(add, 3, account->second);
        add.exec();
        add.reset();
    }
}

void import_mappings(SQLite::Database& file, SQLite::Database& app, qint64 book_id, const SQLite::Column& file_book_id)
{
    if (!has_table(file, "import_mappings"))
        return;
    SQLite::Statement mappings(file, "SELECT book_id, bank_name, layout, header_rows, date_column, "
                                     "description_column, deposit_column, withdrawal_column, balance_column "
                                     "FROM import_mappings ORDER BY bank_name");
    SQLite::Statement add(app, "INSERT INTO import_mappings (book_id, bank_name, layout, header_rows, date_column, "
                               "description_column, deposit_column, withdrawal_column, balance_column) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (book_id, bank_name) DO NOTHING");
    static const char* const columns[] = {"header_rows",    "date_column",       "description_column",
                                          "deposit_column", "withdrawal_column", "balance_column"};
    while (mappings.executeStep()) {
        const SQLite::Column bank = mappings.getColumn(1);
        const SQLite::Column layout = mappings.getColumn(2);
        const QString row = QStringLiteral("bank_name %1").arg(row_text(bank));
        if (!bank.isText() || text_of(bank).trimmed().isEmpty())
            refuse("import_mappings", row, QStringLiteral(" bank_name がありません。"));
        if (!layout.isText() || (layout.getString() != "columns" && layout.getString() != "zengin"))
            refuse("import_mappings", row,
                   QStringLiteral(" layout「%1」は columns でも zengin でもありません。").arg(row_text(layout)));
        for (int i = 0; i < 6; ++i) {
            const SQLite::Column value = mappings.getColumn(3 + i);
            // Rows to skip run from 0, columns from -1 (none); the window offers up to 99.
            const qint64 lowest = i == 0 ? 0 : -1;
            if (!value.isInteger() || value.getInt64() < lowest || value.getInt64() > 99)
                refuse("import_mappings", row,
                       QStringLiteral(" %1（%2）は範囲外です。").arg(QLatin1String(columns[i]), row_text(value)));
        }
        if (!of_book(mappings.getColumn(0), file_book_id))
            continue;
        bind_id(add, 1, book_id);
        add.bind(2, bank.getString());
        add.bind(3, layout.getString());
        for (int i = 0; i < 6; ++i)
            add.bind(4 + i, mappings.getColumn(3 + i).getInt64());
        add.exec();
        add.reset();
    }
}

} // namespace

void export_template_tables(SQLite::Database& file, SQLite::Database& app, const BookId& book_id,
                            const std::unordered_map<qint64, qint64>& account_id_map)
{
    if (!book_id)
        return;
    export_templates(file, app, *book_id, account_id_map);
    export_shares_and_rules(file, app, *book_id, account_id_map);
}

void import_template_tables(SQLite::Database& file, SQLite::Database& app, qint64 book_id,
                            const SQLite::Column& file_book_id,
                            const std::unordered_map<qint64, qint64>& account_id_map)
{
    import_templates(file, app, book_id, file_book_id, account_id_map);
    import_shares(file, app, account_id_map);
    import_rules(file, app, book_id, file_book_id, account_id_map);
    import_mappings(file, app, book_id, file_book_id);
}
