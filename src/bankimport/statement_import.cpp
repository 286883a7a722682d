#include "bankimport/statement_import.h"

#include "common/amount_format.h"
#include "journal/journal_store.h"
#include "storage/connection.h"

#include <QHash>

#include <algorithm>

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
    if (amount.kind == StatementAmount::Kind::TooLarge)
        return R::fail(row_error(
            row_number, QStringLiteral("%1「%2」は金額が大きすぎます。").arg(field, clipped_for_message(text))));
    if (amount.kind == StatementAmount::Kind::NotNumber || amount.value < 0)
        return R::fail(row_error(
            row_number, QStringLiteral("%1「%2」を金額として読めません。").arg(field, clipped_for_message(text))));
    if (amount.value == 0)
        return R::ok(std::nullopt);
    return R::ok(amount.value);
}

const QString too_large_to_count = QStringLiteral("金額が大きすぎて計算できません。");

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
                row_error(row.row_number,
                          QStringLiteral("日付「%1」を日付として読めません。").arg(clipped_for_message(date_text))));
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
                if (balance.kind == StatementAmount::Kind::TooLarge)
                    return R::fail(
                        row_error(row.row_number,
                                  QStringLiteral("残高「%1」は金額が大きすぎます。").arg(clipped_for_message(text))));
                if (balance.kind == StatementAmount::Kind::NotNumber)
                    return R::fail(
                        row_error(row.row_number,
                                  QStringLiteral("残高「%1」を金額として読めません。").arg(clipped_for_message(text))));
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
    bool rising = false;
    bool falling = false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QDate date = rows.at(i).date;
        first = qMin(first, date);
        last = qMax(last, date);
        if (i > 0) {
            rising = rising || date > rows.at(i - 1).date;
            falling = falling || date < rows.at(i - 1).date;
        }
    }
    plan.order = !falling ? StatementOrder::Ascending : rising ? StatementOrder::Mixed : StatementOrder::Descending;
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
            plan.rows.append(planned);
        }

        // A statement listed newest first is walked from its last row, so the balance
        // grows in date order as the bank's did. Rows of one day keep the file's order
        // reversed with them: a bank that lists days newest first lists a day's rows so too.
        qint64 running = plan.opening_balance;
        const bool backwards = plan.order == StatementOrder::Descending;
        for (qsizetype step = 0; step < rows.size(); ++step) {
            const int index = int(backwards ? rows.size() - 1 - step : step);
            const StatementRow& row = rows.at(index);
            if (__builtin_add_overflow(running, row.amount, &running))
                return R::fail(QStringLiteral("%1行目：%2").arg(row.row_number).arg(too_large_to_count));
            if (row.balance && *row.balance != running && !plan.first_balance_mismatch) {
                plan.first_balance_mismatch = index;
                plan.expected_balance = running;
            }
        }
        return R::ok(plan);
    } catch (const std::exception& error) {
        if (is_integer_overflow(error)) // the book's own balance before the statement
            return R::fail(too_large_to_count);
        return R::fail(error_text(error));
    }
}

QString balance_notice(const StatementPlan& plan)
{
    QString notice;
    if (plan.first_balance_mismatch) {
        const StatementRow& row = plan.rows.at(*plan.first_balance_mismatch).row;
        notice = QStringLiteral("%1行目の残高が帳簿と一致しません（明細 %2 / 帳簿 %3）。")
                     .arg(row.row_number)
                     .arg(comma_grouped(row.balance.value_or(0)), comma_grouped(plan.expected_balance));
        if (plan.order == StatementOrder::Mixed)
            notice += QStringLiteral("明細の日付が順に並んでいないため、ファイルの行の順に残高を確かめました。");
    }
    const bool any_balance =
        std::any_of(plan.rows.cbegin(), plan.rows.cend(), [](const PlannedRow& row) { return row.row.balance; });
    if (plan.order == StatementOrder::Descending && any_balance) // nothing checked otherwise
        notice += QStringLiteral("明細は新しい日付から並んでいるため、古い日付から順に残高を確かめました。");
    return notice;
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
        // The money account on both lines changes nothing, and its debit line would read as
        // this row already imported next time: the transfer would never reach the books.
        if (*planned.account_code == money_code) {
            result.message = QStringLiteral("%1行目の相手科目: 相手科目に明細の口座は選べません。").arg(row.row_number);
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
