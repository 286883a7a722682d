#include "bankimport/statement_import.h"

#include "journal/journal_store.h"
#include "storage/connection.h"

#include <QHash>

namespace {

QString field_at(const QStringList& row, int column)
{
    return column >= 0 && column < row.size() ? row.at(column).trimmed() : QString();
}

QString row_error(int row_number, const QString& text)
{
    return QStringLiteral("%1行目の%2").arg(row_number).arg(text);
}

// An amount field: nothing when blank or zero (banks write either for the unused side).
Result<std::optional<qint64>> read_amount(const QString& text, int row_number, const QString& field)
{
    using R = Result<std::optional<qint64>>;
    const StatementAmount amount = parse_statement_amount(text);
    if (amount.kind == StatementAmount::Kind::Blank)
        return R::ok(std::nullopt);
    if (amount.kind == StatementAmount::Kind::NotNumber || amount.value < 0)
        return R::fail(row_error(row_number, QStringLiteral("%1「%2」を金額として読めません。").arg(field, text)));
    if (amount.value == 0)
        return R::ok(std::nullopt);
    return R::ok(amount.value);
}

QString match_key(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

} // namespace

StatementMapping zengin_mapping()
{
    StatementMapping mapping;
    mapping.layout = StatementMapping::Layout::Zengin;
    mapping.header_rows = 0;
    mapping.date_column = 2;
    mapping.deposit_column = 6; // 取引金額; 入払区分 in column 4 gives the side
    mapping.description_column = 17;
    return mapping;
}

Result<QList<StatementRow>> read_statement_rows(const QList<QStringList>& rows, const StatementMapping& mapping)
{
    using R = Result<QList<StatementRow>>;
    QList<StatementRow> read;
    const bool zengin = mapping.layout == StatementMapping::Layout::Zengin;
    for (qsizetype i = zengin ? 0 : qMax(0, mapping.header_rows); i < rows.size(); ++i) {
        const QStringList& fields = rows.at(i);
        StatementRow row;
        row.row_number = int(i + 1);
        if (zengin && field_at(fields, 0) != QStringLiteral("2"))
            continue; // header, trailer and end records

        const QString date_text = field_at(fields, mapping.date_column);
        const std::optional<QDate> date = zengin ? parse_zengin_date(date_text) : parse_statement_date(date_text);
        if (!date)
            return R::fail(
                row_error(row.row_number, QStringLiteral("日付「%1」を日付として読めません。").arg(date_text)));
        row.date = *date;
        row.description = field_at(fields, mapping.description_column);

        if (zengin) {
            const QString side = field_at(fields, 4);
            const auto amount = read_amount(field_at(fields, 6), row.row_number, QStringLiteral("取引金額"));
            if (!amount)
                return R::fail(amount.error());
            if (!amount.value() || (side != QStringLiteral("1") && side != QStringLiteral("2")))
                return R::fail(row_error(row.row_number, QStringLiteral("入金・出金を読めません。")));
            row.amount = side == QStringLiteral("1") ? *amount.value() : -*amount.value();
        } else {
            const auto deposit =
                read_amount(field_at(fields, mapping.deposit_column), row.row_number, QStringLiteral("入金"));
            if (!deposit)
                return R::fail(deposit.error());
            const auto withdrawal =
                read_amount(field_at(fields, mapping.withdrawal_column), row.row_number, QStringLiteral("出金"));
            if (!withdrawal)
                return R::fail(withdrawal.error());
            if (deposit.value().has_value() == withdrawal.value().has_value())
                return R::fail(
                    row_error(row.row_number, QStringLiteral("入金と出金は、どちらか一方だけを入力してください。")));
            row.amount = deposit.value() ? *deposit.value() : -*withdrawal.value();
            if (mapping.balance_column >= 0) {
                const QString text = field_at(fields, mapping.balance_column);
                const StatementAmount balance = parse_statement_amount(text);
                if (balance.kind == StatementAmount::Kind::NotNumber)
                    return R::fail(
                        row_error(row.row_number, QStringLiteral("残高「%1」を金額として読めません。").arg(text)));
                if (balance.kind == StatementAmount::Kind::Number)
                    row.balance = balance.value;
            }
        }
        read.append(row);
    }
    return R::ok(read);
}

std::optional<qint64> counter_account_for(const QString& description, const QList<StatementRule>& rules)
{
    const QString text = match_key(description);
    for (const StatementRule& rule : rules) {
        bool all = !rule.words.isEmpty();
        for (const QString& word : rule.words) {
            const QString key = match_key(word.trimmed());
            if (key.isEmpty() || !text.contains(key)) {
                all = false;
                break;
            }
        }
        if (all)
            return rule.account_code;
    }
    return std::nullopt;
}

Result<StatementPlan> plan_statement_import(const QString& db_path, const BookId& book_id, qint64 money_code,
                                            const QList<StatementRow>& rows, const QList<StatementRule>& rules)
{
    using R = Result<StatementPlan>;
    StatementPlan plan;
    if (rows.isEmpty())
        return R::ok(plan);
    QDate first = rows.first().date;
    QDate last = first;
    for (const StatementRow& row : rows) {
        first = qMin(first, row.date);
        last = qMax(last, row.date);
    }
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement account(db, "SELECT id FROM accounts WHERE book_id = ? AND code = ?");
        account.bind(1, static_cast<int64_t>(book_id.value_or(-1)));
        account.bind(2, static_cast<int64_t>(money_code));
        if (!book_id || !account.executeStep())
            return R::fail(QStringLiteral("口座の勘定科目が見つかりません。"));
        const int64_t account_id = account.getColumn(0).getInt64();

        SQLite::Statement opening(
            db, R"(SELECT COALESCE(SUM(CASE WHEN d.type = 'debit' THEN d.amount ELSE -d.amount END), 0)
FROM journal_details d JOIN journal_entries e ON e.id = d.entry_id
WHERE d.account_id = ? AND e.book_id = ? AND e.entry_date < ?)");
        opening.bind(1, account_id);
        opening.bind(2, static_cast<int64_t>(*book_id));
        opening.bind(3, utf8(first.toString(Qt::ISODate)));
        opening.executeStep();
        plan.opening_balance = opening.getColumn(0).getInt64();

        QHash<QString, int> existing; // counted with multiplicity
        auto key_of = [](const QString& date, qint64 amount, const QString& description) {
            return date + u'\x1f' + QString::number(amount) + u'\x1f' + description.trimmed();
        };
        SQLite::Statement lines(db, R"(SELECT e.entry_date, COALESCE(e.description, ''), d.type, d.amount
FROM journal_details d JOIN journal_entries e ON e.id = d.entry_id
WHERE d.account_id = ? AND e.book_id = ? AND e.entry_date BETWEEN ? AND ?)");
        lines.bind(1, account_id);
        lines.bind(2, static_cast<int64_t>(*book_id));
        lines.bind(3, utf8(first.toString(Qt::ISODate)));
        lines.bind(4, utf8(last.toString(Qt::ISODate)));
        while (lines.executeStep()) {
            const qint64 amount = lines.getColumn(3).getInt64();
            const bool debit = lines.getColumn(2).getString() == "debit";
            ++existing[key_of(text_of(lines.getColumn(0)), debit ? amount : -amount, text_of(lines.getColumn(1)))];
        }

        qint64 running = plan.opening_balance;
        for (const StatementRow& row : rows) {
            PlannedRow planned;
            planned.row = row;
            const QString description = row.description.isEmpty()
                                            ? (row.amount > 0 ? QStringLiteral("入金") : QStringLiteral("出金"))
                                            : row.description;
            auto found = existing.find(key_of(row.date.toString(Qt::ISODate), row.amount, description));
            if (found != existing.end() && found.value() > 0) {
                planned.already_imported = true;
                --found.value();
            }
            planned.account_code = counter_account_for(row.description, rules);
            running += row.amount;
            if (row.balance && *row.balance != running && !plan.first_balance_mismatch) {
                plan.first_balance_mismatch = int(plan.rows.size());
                plan.expected_balance = running;
            }
            plan.rows.append(planned);
        }
        return R::ok(plan);
    } catch (const std::exception& error) {
        return R::fail(error_text(error));
    }
}

StatementImportOutcome import_statement(const QString& db_path, const BookId& book_id, qint64 money_code,
                                        const QList<PlannedRow>& rows,
                                        const std::function<void(qsizetype done, qsizetype total)>& progress)
{
    StatementImportOutcome result;
    QList<JournalEntryInput> inputs;
    QList<int> row_numbers;
    const QString money = QString::number(money_code);
    for (const PlannedRow& planned : rows) {
        if (planned.already_imported)
            continue;
        const StatementRow& row = planned.row;
        if (!planned.account_code) {
            result.message = QStringLiteral("%1行目の相手科目を選んでください。").arg(row.row_number);
            return result;
        }
        JournalEntryInput input;
        input.book_id = book_id;
        input.date = row.date.toString(Qt::ISODate);
        input.description = row.description.isEmpty()
                                ? (row.amount > 0 ? QStringLiteral("入金") : QStringLiteral("出金"))
                                : row.description;
        const QString amount = QString::number(row.amount > 0 ? row.amount : -row.amount);
        const QString counter = QString::number(*planned.account_code);
        input.debit_lines = {{row.amount > 0 ? money : counter, amount}};
        input.credit_lines = {{row.amount > 0 ? counter : money, amount}};
        inputs.append(input);
        row_numbers.append(row.row_number);
    }
    const qsizetype total = inputs.size();
    const JournalBatchOutcome saved = save_journal_entries(db_path, inputs, [&](qsizetype done) {
        if (progress)
            progress(done, total);
    });
    if (saved.outcome.kind == JournalSaveOutcome::Kind::BookGone) {
        result.message = QStringLiteral("この帳簿は既に削除されています。");
        return result;
    }
    if (saved.outcome.kind != JournalSaveOutcome::Kind::Saved) {
        result.message =
            saved.failed_index >= 0
                ? QStringLiteral("%1行目：%2").arg(row_numbers.at(saved.failed_index)).arg(saved.outcome.message)
                : saved.outcome.message;
        return result;
    }
    result.ok = true;
    result.imported = int(total);
    return result;
}
