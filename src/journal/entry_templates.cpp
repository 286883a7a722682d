#include "journal/entry_templates.h"

#include "common/account_label.h"
#include "common/integer_text.h"
#include "journal/entry_info.h"
#include "storage/connection.h"

#include <map>

namespace {

void bind_book(SQLite::Statement& statement, int index, const BookId& book_id)
{
    if (book_id)
        statement.bind(index, static_cast<int64_t>(*book_id));
    else
        statement.bind(index);
}

// The name as stored: blanks around it are not part of it.
std::optional<QString> name_problem(SQLite::Database& db, const BookId& book_id, const QString& name,
                                    std::optional<qint64> except = std::nullopt)
{
    if (name.isEmpty())
        return QStringLiteral("テンプレート名を入力してください。");
    SQLite::Statement taken(db, "SELECT id FROM entry_templates WHERE book_id = ? AND name = ?");
    bind_book(taken, 1, book_id);
    taken.bind(2, utf8(name));
    if (taken.executeStep() && taken.getColumn(0).getInt64() != except)
        return QStringLiteral("テンプレート「%1」は既にあります。").arg(name);
    return std::nullopt;
}

struct CheckedLine {
    qint64 account_id = 0;
    const char* type = "debit";
    std::optional<qint64> amount;
};

} // namespace

Result<QList<EntryTemplate>> load_entry_templates(const QString& db_path, const BookId& book_id)
{
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement query(db, "SELECT t.id, t.name, t.description, l.type, a.code, a.name, l.amount, "
                                    "l.id IS NOT NULL, t.partner FROM entry_templates t "
                                    "LEFT JOIN entry_template_lines l ON l.template_id = t.id "
                                    "LEFT JOIN accounts a ON a.id = l.account_id "
                                    "WHERE t.book_id = ? ORDER BY t.name, t.id, l.id");
        bind_book(query, 1, book_id);
        QList<EntryTemplate> templates;
        while (query.executeStep()) {
            const qint64 id = query.getColumn(0).getInt64();
            if (templates.isEmpty() || templates.last().id != id)
                templates.append(
                    {id, text_of(query.getColumn(1)), text_of(query.getColumn(2)), {}, text_of(query.getColumn(8))});
            if (query.getColumn(7).getInt() == 0 || query.getColumn(4).isNull())
                continue;
            EntryTemplateLine line{text_of(query.getColumn(3)), query.getColumn(4).getInt64(),
                                   text_of(query.getColumn(5)), std::nullopt};
            if (!query.getColumn(6).isNull())
                line.amount = query.getColumn(6).getInt64();
            templates.last().lines.append(line);
        }
        return Result<QList<EntryTemplate>>::ok(templates);
    } catch (const std::exception& error) {
        return Result<QList<EntryTemplate>>::fail(error_text(error));
    }
}

Result<qint64> save_entry_template(const QString& db_path, const BookId& book_id, const EntryTemplateInput& input)
{
    using Saved = Result<qint64>;
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction transaction(db);
        const QString name = input.name.trimmed();
        if (const auto problem = name_problem(db, book_id, name))
            return Saved::fail(*problem);

        SQLite::Statement lookup(db, "SELECT id FROM accounts WHERE code = ? AND book_id = ?");
        QList<CheckedLine> lines;
        const auto check_side = [&](const QList<JournalLineInput>& side, const QString& caption,
                                    const char* type) -> std::optional<QString> {
            for (qsizetype i = 0; i < side.size(); ++i) {
                const JournalLineInput& line = side.at(i);
                if (line.account.trimmed().isEmpty())
                    continue;
                const QString at = QStringLiteral("%1の%2行目：").arg(caption).arg(i + 1);
                CheckedLine checked;
                checked.type = type;
                const IntegerText code = account_label_code(line.account);
                if (code.is_number()) {
                    lookup.reset();
                    lookup.bind(1, static_cast<int64_t>(code.value));
                    bind_book(lookup, 2, book_id);
                    if (lookup.executeStep())
                        checked.account_id = lookup.getColumn(0).getInt64();
                }
                if (checked.account_id == 0)
                    return at + QStringLiteral("勘定科目の取得に失敗しました。");
                if (input.keep_amounts && !line.amount.trimmed().isEmpty()) {
                    const IntegerText amount = parse_integer_text(line.amount);
                    if (!amount.is_number() || amount.value <= 0)
                        return at + QStringLiteral("金額は正の半角数字で入力してください。");
                    checked.amount = amount.value;
                }
                lines.append(checked);
            }
            return std::nullopt;
        };
        if (auto problem = check_side(input.debit_lines, QStringLiteral("借方"), "debit"))
            return Saved::fail(*problem);
        if (auto problem = check_side(input.credit_lines, QStringLiteral("貸方"), "credit"))
            return Saved::fail(*problem);
        if (lines.isEmpty())
            return Saved::fail(QStringLiteral("勘定科目のある行がありません。"));

        SQLite::Statement add(db,
                              "INSERT INTO entry_templates (book_id, name, description, partner) VALUES (?, ?, ?, ?)");
        bind_book(add, 1, book_id);
        add.bind(2, utf8(name));
        add.bind(3, utf8(input.description));
        if (const std::optional<QString> partner = stored_partner(input.partner))
            add.bind(4, utf8(*partner));
        else
            add.bind(4);
        add.exec();
        const qint64 template_id = db.getLastInsertRowid();
        SQLite::Statement add_line(
            db, "INSERT INTO entry_template_lines (template_id, account_id, type, amount) VALUES (?, ?, ?, ?)");
        for (const CheckedLine& line : lines) {
            add_line.reset();
            add_line.bind(1, static_cast<int64_t>(template_id));
            add_line.bind(2, static_cast<int64_t>(line.account_id));
            add_line.bind(3, line.type);
            if (line.amount)
                add_line.bind(4, static_cast<int64_t>(*line.amount));
            else
                add_line.bind(4);
            add_line.exec();
        }
        transaction.commit();
        return Saved::ok(template_id);
    } catch (const std::exception& error) {
        return Saved::fail(error_text(error));
    }
}

Status rename_entry_template(const QString& db_path, const BookId& book_id, qint64 template_id, const QString& name)
{
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction transaction(db);
        const QString trimmed = name.trimmed();
        if (const auto problem = name_problem(db, book_id, trimmed, template_id))
            return Status::fail(*problem);
        SQLite::Statement rename(db, "UPDATE entry_templates SET name = ? WHERE id = ? AND book_id = ?");
        rename.bind(1, utf8(trimmed));
        rename.bind(2, static_cast<int64_t>(template_id));
        bind_book(rename, 3, book_id);
        if (rename.exec() == 0)
            return Status::fail(QStringLiteral("テンプレートが見つかりません。"));
        transaction.commit();
        return Status::ok();
    } catch (const std::exception& error) {
        return Status::fail(error_text(error));
    }
}

Status delete_entry_template(const QString& db_path, const BookId& book_id, qint64 template_id)
{
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement remove(db, "DELETE FROM entry_templates WHERE id = ? AND book_id = ?");
        remove.bind(1, static_cast<int64_t>(template_id));
        bind_book(remove, 2, book_id);
        remove.exec();
        return Status::ok();
    } catch (const std::exception& error) {
        return Status::fail(error_text(error));
    }
}
