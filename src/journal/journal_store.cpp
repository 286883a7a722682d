#include "journal/journal_store.h"

#include "common/account_label.h"
#include "common/amount_format.h"
#include "common/book_queries.h"
#include "common/integer_text.h"
#include "journal/entry_history_db.h"
#include "journal/entry_info.h"
#include "journal/journal_page_lines.h"
#include "storage/book_setup.h"
#include "storage/connection.h"
#include "storage/month_totals.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The count comes from the monthly entry counts, which triggers keep exact (a database
// without them counts its entries).
qint64 count_on(SQLite::Database& db, const BookId& book_id)
{
    SQLite::Statement count(db, has_month_totals(db)
                                    ? "SELECT COALESCE(SUM(entries), 0) FROM book_month_entries WHERE book_id = ?"
                                    : "SELECT COUNT(*) FROM journal_entries WHERE book_id = ?");
    bind_book(count, 1, book_id);
    count.executeStep();
    return count.getColumn(0).getInt64();
}

// The month (first seven characters of the date text) where the listed entry at `offset`
// (newest first) stands, with the number of listed entries in later months, and the next
// later month with listed entries (absent for the newest), from the monthly counts.
const char* const page_month_sql = R"(
SELECT month, skipped, LAG(month) OVER (ORDER BY month DESC)
FROM (
  SELECT month, listed, SUM(listed) OVER (ORDER BY month DESC ROWS UNBOUNDED PRECEDING) - listed AS skipped
  FROM book_month_entries
  WHERE book_id = ? AND listed > 0
)
WHERE skipped <= ?
ORDER BY month ASC
LIMIT 1)";

// The page is chosen on journal_entries(book_id, entry_date, id) alone, from the dates
// before the next later month on; the EXISTS keeps entries whose lines all lack an account
// off the page, as an inner join would. A date whose month text sorts before another
// month's sorts before every date of that month, so the walk starts inside the page's month.
const char* const page_entries_sql = R"(
SELECT e.id, e.entry_date, e.description
FROM journal_entries e
WHERE e.book_id = ? AND e.entry_date < ?
  AND EXISTS (SELECT 1 FROM journal_details d JOIN accounts a ON a.id = d.account_id WHERE d.entry_id = e.id)
ORDER BY e.entry_date DESC, e.id DESC
LIMIT ? OFFSET ?)";

const char* const newest_page_entries_sql = R"(
SELECT e.id, e.entry_date, e.description
FROM journal_entries e
WHERE e.book_id = ?
  AND EXISTS (SELECT 1 FROM journal_details d JOIN accounts a ON a.id = d.account_id WHERE d.entry_id = e.id)
ORDER BY e.entry_date DESC, e.id DESC
LIMIT ? OFFSET ?)";

// Binds a value as read, keeping its kind (a month key is text, or a blob in an imported book).
void bind_as_read(SQLite::Statement& statement, int index, const SQLite::Column& column)
{
    if (column.isBlob())
        statement.bind(index, column.getBlob(), column.getBytes());
    else
        statement.bind(index, column.getString());
}

QList<JournalListEntry> page_on(SQLite::Database& db, const BookId& book_id, qint64 offset, int limit)
{
    QList<JournalListEntry> entries;
    // Without the monthly counts the walk starts at the newest entry.
    qint64 skipped = 0;
    bool newest = true;
    std::optional<SQLite::Statement> month;
    if (has_month_totals(db)) {
        month.emplace(db, page_month_sql);
        bind_book(*month, 1, book_id);
        month->bind(2, static_cast<int64_t>(offset));
        if (!month->executeStep())
            return entries;
        skipped = month->getColumn(1).getInt64();
        newest = month->getColumn(2).isNull();
    }
    SQLite::Statement page(db, newest ? newest_page_entries_sql : page_entries_sql);
    int index = 1;
    bind_book(page, index++, book_id);
    if (!newest)
        bind_as_read(page, index++, month->getColumn(2));
    page.bind(index++, static_cast<int64_t>(limit));
    page.bind(index++, static_cast<int64_t>(offset - skipped));
    while (page.executeStep()) {
        JournalListEntry entry;
        entry.id = page.getColumn(0).getInt64();
        entry.date = text_of(page.getColumn(1));
        entry.description = optional_text(page.getColumn(2));
        entries.append(entry);
    }
    read_page_lines(db, entries);
    return entries;
}

} // namespace

void read_page_lines(SQLite::Database& db, QList<JournalListEntry>& entries)
{
    if (entries.isEmpty())
        return;
    QHash<qint64, qsizetype> position;
    for (qsizetype i = 0; i < entries.size(); ++i)
        position.insert(entries.at(i).id, i);

    // Only the page's lines are read, in line-id order, so each details text lists the
    // lines in the order they were saved. The part text is built by SQLite, so amounts
    // read exactly as the database writes them.
    QString placeholders;
    for (qsizetype i = 0; i < entries.size(); ++i)
        placeholders += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    const std::string lines_sql = "SELECT d.entry_id, CASE d.type WHEN 'debit' THEN 1 WHEN 'credit' THEN 2 ELSE 0 END, "
                                  "a.name || ' ' || d.amount "
                                  "FROM journal_details d JOIN accounts a ON a.id = d.account_id "
                                  "WHERE d.entry_id IN ("
                                  + placeholders.toStdString() + ") ORDER BY d.id";
    SQLite::Statement lines(db, lines_sql);
    for (qsizetype i = 0; i < entries.size(); ++i)
        lines.bind(int(i) + 1, static_cast<int64_t>(entries.at(i).id));
    while (lines.executeStep()) {
        const int side = lines.getColumn(1).getInt();
        const SQLite::Column part = lines.getColumn(2);
        if (side == 0 || part.isNull())
            continue;
        JournalListEntry& entry = entries[position.value(lines.getColumn(0).getInt64())];
        std::optional<QString>& details = side == 1 ? entry.debit_details : entry.credit_details;
        if (details)
            *details += QStringLiteral("; ") + text_of(part);
        else
            details = text_of(part);
    }

    // The numbers and partners, read after the lines.
    QList<qint64> ids;
    for (const JournalListEntry& entry : entries)
        ids.append(entry.id);
    const QHash<qint64, EntryInfo> info = read_entry_info(db, ids);
    for (JournalListEntry& entry : entries) {
        const EntryInfo found = info.value(entry.id);
        entry.voucher_no = found.voucher_no;
        entry.partner = found.partner;
    }
}

namespace {

QString details_line(const QString& prefix, const std::optional<QString>& details)
{
    if (!details || details->isEmpty())
        return QString();
    QStringList shown;
    for (const QString& part : details->split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
        const qsizetype blank = part.lastIndexOf(u' ');
        if (blank < 0) {
            shown.append(part);
            continue;
        }
        const IntegerText amount = parse_integer_text(part.mid(blank + 1));
        shown.append(amount.is_number() ? part.left(blank) + u' ' + comma_grouped(amount.value) : part);
    }
    return prefix + shown.join(QStringLiteral(" / "));
}

bool is_entry_date(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    return shape.match(text).hasMatch() && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

JournalSaveOutcome outcome(JournalSaveOutcome::Kind kind, const QString& message)
{
    JournalSaveOutcome result;
    result.kind = kind;
    result.message = message;
    return result;
}

JournalSaveOutcome invalid(const QString& message)
{
    return outcome(JournalSaveOutcome::Kind::InvalidInput, message);
}

struct ProcessedLine {
    qint64 account_id = 0;
    qint64 amount = 0;
};

struct SideCheck {
    QList<ProcessedLine> lines;
    qint64 total = 0;
    bool total_too_large = false;
};

// Checks one side's lines in order; returns the first failure, or nothing when every line
// became a processed line.
std::optional<JournalSaveOutcome> check_side(SQLite::Statement& lookup, const BookId& book_id,
                                             const QList<JournalLineInput>& lines, const QString& side,
                                             SideCheck& check)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const JournalLineInput& line = lines.at(i);
        const QString at = QStringLiteral("%1の%2行目：").arg(side).arg(i + 1);
        if (line.account.isEmpty() || line.amount.isEmpty())
            return invalid(at + QStringLiteral("勘定科目と金額をすべて入力してください。"));
        const IntegerText amount = parse_integer_text(line.amount);
        if (amount.kind == IntegerText::Kind::TooLarge)
            return invalid(at + QStringLiteral("金額が大きすぎます。"));
        if (!amount.is_number())
            return invalid(at + QStringLiteral("金額は半角数字で入力してください。"));
        if (amount.value <= 0)
            return invalid(at + QStringLiteral("金額は正の半角数字で入力してください。"));

        std::optional<qint64> account_id;
        const IntegerText code = account_label_code(line.account);
        if (code.is_number()) {
            lookup.reset();
            lookup.bind(1, static_cast<int64_t>(code.value));
            bind_book(lookup, 2, book_id);
            if (lookup.executeStep())
                account_id = lookup.getColumn(0).getInt64();
        }
        if (!account_id)
            return outcome(JournalSaveOutcome::Kind::NotFound, at + QStringLiteral("勘定科目の取得に失敗しました。"));

        check.lines.append({*account_id, amount.value});
        if (qAddOverflow(check.total, amount.value, &check.total))
            check.total_too_large = true;
    }
    return std::nullopt;
}

void insert_lines(SQLite::Statement& insert, qint64 entry_id, const QList<ProcessedLine>& lines, const char* type)
{
    for (const ProcessedLine& line : lines) {
        insert.reset();
        insert.bind(1, static_cast<int64_t>(entry_id));
        insert.bind(2, static_cast<int64_t>(line.account_id));
        insert.bind(3, type);
        insert.bind(4, static_cast<int64_t>(line.amount));
        insert.exec();
    }
}

} // namespace

Result<qint64> count_journal_entries(const QString& db_path, const BookId& book_id)
{
    return guarded([&]() -> Result<qint64> {
        SQLite::Database db = open_database(db_path);
        return Result<qint64>::ok(count_on(db, book_id));
    });
}

Result<QList<JournalListEntry>> load_journal_page(const QString& db_path, const BookId& book_id, qint64 offset,
                                                  int limit)
{
    return guarded([&]() -> Result<QList<JournalListEntry>> {
        SQLite::Database db = open_database(db_path);
        return Result<QList<JournalListEntry>>::ok(page_on(db, book_id, offset, limit));
    });
}

JournalPage read_journal_page(const QString& db_path, const BookId& book_id, qint64 requested_page, int items_per_page)
{
    JournalPage result;
    result.page = qMax<qint64>(1, requested_page);
    items_per_page = qMax(1, items_per_page);
    try {
        SQLite::Database db = open_database(db_path);
        const qint64 count = count_on(db, book_id);
        result.entry_count = count;
        if (count == 0) {
            result.page = 1;
            result.total_pages = 1;
        } else {
            result.total_pages = (count + items_per_page - 1) / items_per_page;
            result.page = qMin(result.page, result.total_pages);
        }
        result.entries = page_on(db, book_id, (result.page - 1) * items_per_page, items_per_page);
    } catch (const std::exception& error) {
        result.entries.clear();
        result.error = error_text(error);
    }
    return result;
}

QString journal_details_text(const std::optional<QString>& debit_details, const std::optional<QString>& credit_details)
{
    return details_line(QStringLiteral("(借) "), debit_details) + u'\n'
           + details_line(QStringLiteral("(貸) "), credit_details);
}

Result<JournalDeleteOutcome> delete_journal_entry(const QString& db_path, const BookId& book_id, qint64 entry_id,
                                                  QString* refusal)
{
    using Deleted = Result<JournalDeleteOutcome>;
    return guarded([&]() -> Deleted {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction transaction(db);
        if (book_gone(db, book_id))
            return Deleted::ok(JournalDeleteOutcome::BookGone);
        if (!delete_journal_entry_on(db, entry_id, refusal))
            return Deleted::ok(JournalDeleteOutcome::YearClosed);
        transaction.commit();
        return Deleted::ok(JournalDeleteOutcome::Deleted);
    });
}

bool delete_journal_entry_on(SQLite::Database& db, qint64 entry_id, QString* refusal)
{
    // The entry as it was is kept in its history, unless its year is closed.
    if (const std::optional<EntrySnapshot> before = read_entry_snapshot(db, entry_id)) {
        if (const std::optional<int> year = closed_year_of(db, before->book_id, before->entry.entry_date)) {
            if (refusal)
                *refusal = closed_year_message(*year);
            return false;
        }
        record_entry_version(db, *before, "delete");
    }
    SQLite::Statement lines(db, "DELETE FROM journal_details WHERE entry_id = ?");
    lines.bind(1, static_cast<int64_t>(entry_id));
    lines.exec();
    SQLite::Statement entry(db, "DELETE FROM journal_entries WHERE id = ?");
    entry.bind(1, static_cast<int64_t>(entry_id));
    entry.exec();
    return true;
}

Result<std::optional<JournalEntryData>> load_journal_entry(const QString& db_path, qint64 entry_id)
{
    using R = Result<std::optional<JournalEntryData>>;
    return guarded([&]() -> R {
        SQLite::Database db = open_database(db_path);
        SQLite::Statement entry(db, "SELECT entry_date, description FROM journal_entries WHERE id = ?");
        entry.bind(1, static_cast<int64_t>(entry_id));
        if (!entry.executeStep())
            return R::ok(std::nullopt);
        JournalEntryData data;
        data.date = text_of(entry.getColumn(0));
        data.description = optional_text(entry.getColumn(1));

        SQLite::Statement lines(db, "SELECT d.type, a.code, a.name, d.amount "
                                    "FROM journal_details d JOIN accounts a ON a.id = d.account_id "
                                    "WHERE d.entry_id = ? ORDER BY d.id");
        lines.bind(1, static_cast<int64_t>(entry_id));
        while (lines.executeStep()) {
            data.lines.append({text_of(lines.getColumn(0)), lines.getColumn(1).getInt64(), text_of(lines.getColumn(2)),
                               text_of(lines.getColumn(3))});
        }
        const EntryInfo info = read_entry_info(db, {entry_id}).value(entry_id);
        data.voucher_no = info.voucher_no;
        data.partner = info.partner;
        return R::ok(data);
    });
}

namespace {

// Checks and stores one entry on `db`, inside the caller's transaction; writes nothing
// when it returns anything but Saved (the caller rolls back what it wrote before).
JournalSaveOutcome save_on(SQLite::Database& db, const JournalEntryInput& input)
{
    // A date field left empty holds no date either.
    if (!is_entry_date(input.date))
        return invalid(QStringLiteral("日付はYYYY-MM-DDの形式で入力してください。"));
    if (input.date.isEmpty() || input.description.isEmpty())
        return invalid(QStringLiteral("日付と摘要は必須です。"));
    if (input.debit_lines.isEmpty() || input.credit_lines.isEmpty())
        return invalid(QStringLiteral("借方と貸方にそれぞれ少なくとも1つの明細を入力してください。"));

    {
        if (book_gone(db, input.book_id))
            return outcome(JournalSaveOutcome::Kind::BookGone, QString());

        // An edit keeps the entry as it was in its history; neither its old date nor the
        // new one may fall in a closed year.
        std::optional<EntrySnapshot> before;
        if (input.entry_id)
            before = read_entry_snapshot(db, *input.entry_id);
        if (input.book_id) {
            if (const std::optional<int> year = closed_year_of(db, *input.book_id, input.date))
                return invalid(closed_year_message(*year));
        }
        if (before) {
            if (const std::optional<int> year = closed_year_of(db, before->book_id, before->entry.entry_date))
                return invalid(closed_year_message(*year));
        }

        SQLite::Statement lookup(db, "SELECT id FROM accounts WHERE code = ? AND book_id = ?");
        SideCheck debit;
        SideCheck credit;
        if (auto failure = check_side(lookup, input.book_id, input.debit_lines, QStringLiteral("借方"), debit))
            return *failure;
        if (auto failure = check_side(lookup, input.book_id, input.credit_lines, QStringLiteral("貸方"), credit))
            return *failure;
        if (debit.total_too_large || credit.total_too_large)
            return invalid(QStringLiteral("合計金額が大きすぎます。"));
        if (debit.total != credit.total) {
            return invalid(QStringLiteral("借方合計 (%1) と貸方合計 (%2) が一致しません。")
                               .arg(comma_grouped(debit.total), comma_grouped(credit.total)));
        }

        qint64 entry_id = 0;
        if (input.entry_id) {
            entry_id = *input.entry_id;
            SQLite::Statement update(db, "UPDATE journal_entries SET entry_date = ?, description = ? WHERE id = ?");
            update.bind(1, utf8(input.date));
            update.bind(2, utf8(input.description));
            update.bind(3, static_cast<int64_t>(entry_id));
            if (update.exec() == 0) {
                return outcome(JournalSaveOutcome::Kind::NotFound, QStringLiteral("この仕訳は既に削除されています。"));
            }
            SQLite::Statement remove(db, "DELETE FROM journal_details WHERE entry_id = ?");
            remove.bind(1, static_cast<int64_t>(entry_id));
            remove.exec();
        } else {
            SQLite::Statement insert(db,
                                     "INSERT INTO journal_entries (book_id, entry_date, description) VALUES (?, ?, ?)");
            bind_book(insert, 1, input.book_id);
            insert.bind(2, utf8(input.date));
            insert.bind(3, utf8(input.description));
            insert.exec();
            entry_id = db.getLastInsertRowid();
        }
        SQLite::Statement insert_line(
            db, "INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, ?, ?, ?)");
        insert_lines(insert_line, entry_id, debit.lines, "debit");
        insert_lines(insert_line, entry_id, credit.lines, "credit");
        // The number and partner go with the entry, in the same transaction.
        store_entry_info(db, entry_id, input.partner);
        // An edit that changed nothing leaves no version behind.
        if (before) {
            const std::optional<EntrySnapshot> after = read_entry_snapshot(db, entry_id);
            if (!after || !before->same_content(*after))
                record_entry_version(db, *before, "edit");
        }

        JournalSaveOutcome saved;
        saved.entry_id = entry_id;
        return saved;
    }
}

} // namespace

JournalSaveOutcome save_journal_entry(const QString& db_path, const JournalEntryInput& input)
{
    try {
        SQLite::Database db = open_database(db_path);
        // The lookups and the writes share one transaction; leaving this scope without
        // the commit rolls everything back.
        SQLite::Transaction transaction(db);
        JournalSaveOutcome saved = save_on(db, input);
        if (saved.kind == JournalSaveOutcome::Kind::Saved)
            transaction.commit();
        return saved;
    } catch (const std::exception& error) {
        return outcome(JournalSaveOutcome::Kind::DatabaseError, error_text(error));
    }
}

JournalSaveOutcome save_journal_entry_with(const QString& db_path, const JournalEntryInput& input,
                                           const std::function<void(SQLite::Database&, qint64 entry_id)>& also)
{
    return save_journal_entry_around(db_path, input, {}, also);
}

JournalSaveOutcome save_journal_entry_around(const QString& db_path, const JournalEntryInput& input,
                                             const std::function<void(SQLite::Database&)>& before,
                                             const std::function<void(SQLite::Database&, qint64 entry_id)>& also)
{
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction transaction(db);
        if (before)
            before(db);
        JournalSaveOutcome saved = save_on(db, input);
        if (saved.kind != JournalSaveOutcome::Kind::Saved)
            return saved;
        if (also)
            also(db, saved.entry_id);
        transaction.commit();
        return saved;
    } catch (const std::exception& error) {
        return outcome(JournalSaveOutcome::Kind::DatabaseError, error_text(error));
    }
}

JournalBatchOutcome save_journal_entries(const QString& db_path, const QList<JournalEntryInput>& inputs,
                                         const std::function<void(qsizetype done)>& progress)
{
    JournalBatchOutcome batch;
    try {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction transaction(db);
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            JournalSaveOutcome saved = save_on(db, inputs.at(i));
            if (saved.kind != JournalSaveOutcome::Kind::Saved) {
                batch.outcome = saved;
                batch.failed_index = i;
                batch.entry_ids.clear();
                return batch;
            }
            batch.entry_ids.append(saved.entry_id);
            if (progress)
                progress(i + 1);
        }
        transaction.commit();
        return batch;
    } catch (const std::exception& error) {
        batch.outcome = outcome(JournalSaveOutcome::Kind::DatabaseError, error_text(error));
        batch.entry_ids.clear();
        return batch;
    }
}
