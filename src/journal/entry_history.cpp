#include "journal/entry_history.h"

#include "common/csv_writer.h"
#include "journal/entry_history_db.h"
#include "journal/entry_info.h"
#include "storage/book_setup.h"
#include "storage/connection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

const char* const entry_versions_table = R"(CREATE TABLE IF NOT EXISTS entry_versions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    book_id INTEGER NOT NULL,
    entry_id INTEGER NOT NULL,
    change TEXT NOT NULL,
    changed_at TEXT NOT NULL,
    entry_date TEXT NOT NULL,
    description TEXT,
    created_at TEXT,
    lines TEXT NOT NULL,
    voucher_no INTEGER,
    partner TEXT%1
))";

const char* const year_locks_table = R"(CREATE TABLE IF NOT EXISTS year_locks (
    book_id INTEGER NOT NULL,
    year INTEGER NOT NULL,
    closed_at TEXT NOT NULL,
    PRIMARY KEY (book_id, year)%1
))";

const char* const year_lock_events_table = R"(CREATE TABLE IF NOT EXISTS year_lock_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    book_id INTEGER NOT NULL,
    year INTEGER NOT NULL,
    action TEXT NOT NULL,
    changed_at TEXT NOT NULL%1
))";

const char* const book_reference = ",\n    FOREIGN KEY (book_id) REFERENCES books (id) ON DELETE CASCADE";

// The entry's history is read by entry, the list by book and time.
const char* const history_indexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_entry_versions_entry ON entry_versions (entry_id, id)",
    "CREATE INDEX IF NOT EXISTS idx_entry_versions_book_time ON entry_versions (book_id, changed_at)",
    "CREATE INDEX IF NOT EXISTS idx_year_lock_events_book_time ON year_lock_events (book_id, changed_at)",
};

QString lines_json(const QList<EntryVersionLine>& lines)
{
    QJsonArray array;
    for (const EntryVersionLine& line : lines) {
        QJsonObject object;
        object.insert(QStringLiteral("type"), line.type);
        // Codes and amounts are kept as text: a JSON number would round beyond 2^53.
        object.insert(QStringLiteral("code"), line.code ? QJsonValue(QString::number(*line.code)) : QJsonValue());
        object.insert(QStringLiteral("name"), line.name);
        object.insert(QStringLiteral("amount"), line.amount);
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

std::optional<QList<EntryVersionLine>> parse_version_lines(const QString& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<EntryVersionLine> lines;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        const QJsonValue type = object.value(QStringLiteral("type"));
        const QJsonValue code = object.value(QStringLiteral("code"));
        const QJsonValue name = object.value(QStringLiteral("name"));
        const QJsonValue amount = object.value(QStringLiteral("amount"));
        if (!type.isString() || !(code.isString() || code.isNull()) || !name.isString() || !amount.isString())
            return std::nullopt;
        EntryVersionLine line;
        line.type = type.toString();
        if (code.isString()) {
            bool ok = false;
            line.code = code.toString().toLongLong(&ok);
            if (!ok)
                return std::nullopt;
        }
        line.name = name.toString();
        line.amount = amount.toString();
        lines.append(line);
    }
    return lines;
}

void create_entry_history_tables(SQLite::Database& db, bool cascade)
{
    const QString reference = cascade ? QLatin1String(book_reference) : QString();
    db.exec(utf8(QString::fromLatin1(entry_versions_table).arg(reference)));
    db.exec(utf8(QString::fromLatin1(year_locks_table).arg(reference)));
    db.exec(utf8(QString::fromLatin1(year_lock_events_table).arg(reference)));
    if (cascade) {
        for (const char* sql : history_indexes)
            db.exec(sql);
    }
}

bool EntrySnapshot::same_content(const EntrySnapshot& other) const
{
    return book_id == other.book_id && entry.entry_date == other.entry.entry_date
           && entry.description == other.entry.description && entry.voucher_no == other.entry.voucher_no
           && entry.partner == other.entry.partner && entry.lines == other.entry.lines;
}

std::optional<EntrySnapshot> read_entry_snapshot(SQLite::Database& db, qint64 entry_id)
{
    SQLite::Statement entry(db,
                            "SELECT book_id, entry_date, description, created_at FROM journal_entries WHERE id = ?");
    entry.bind(1, static_cast<int64_t>(entry_id));
    if (!entry.executeStep())
        return std::nullopt;
    EntrySnapshot snapshot;
    snapshot.book_id = entry.getColumn(0).getInt64();
    snapshot.entry.entry_id = entry_id;
    snapshot.entry.entry_date = text_of(entry.getColumn(1));
    snapshot.entry.description = optional_text(entry.getColumn(2));
    snapshot.entry.created_at = optional_text(entry.getColumn(3));
    // The voucher number and the 取引先, where the database keeps them.
    if (has_entry_info(db)) {
        SQLite::Statement info(db, "SELECT voucher_no, partner FROM entry_info WHERE entry_id = ?");
        info.bind(1, static_cast<int64_t>(entry_id));
        if (info.executeStep()) {
            if (!info.getColumn(0).isNull())
                snapshot.entry.voucher_no = info.getColumn(0).getInt64();
            snapshot.entry.partner = optional_text(info.getColumn(1));
        }
    }

    // The account's code and name as they are now: the version keeps them even when the
    // account is renamed or deleted later.
    SQLite::Statement lines(db, "SELECT d.type, a.code, a.name, d.amount FROM journal_details d "
                                "LEFT JOIN accounts a ON a.id = d.account_id WHERE d.entry_id = ? ORDER BY d.id");
    lines.bind(1, static_cast<int64_t>(entry_id));
    while (lines.executeStep()) {
        EntryVersionLine line;
        line.type = text_of(lines.getColumn(0));
        if (!lines.getColumn(1).isNull())
            line.code = lines.getColumn(1).getInt64();
        line.name = text_of(lines.getColumn(2));
        line.amount = text_of(lines.getColumn(3));
        snapshot.entry.lines.append(line);
    }
    return snapshot;
}

void record_entry_version(SQLite::Database& db, const EntrySnapshot& snapshot, const char* change)
{
    SQLite::Statement insert(db, "INSERT INTO entry_versions (book_id, entry_id, change, changed_at, entry_date, "
                                 "description, created_at, lines, voucher_no, partner) "
                                 "VALUES (?, ?, ?, DATETIME('now', 'localtime'), ?, ?, ?, ?, ?, ?)");
    const EntryVersion& entry = snapshot.entry;
    insert.bind(1, static_cast<int64_t>(snapshot.book_id));
    insert.bind(2, static_cast<int64_t>(entry.entry_id));
    insert.bind(3, change);
    insert.bind(4, utf8(entry.entry_date));
    if (entry.description)
        insert.bind(5, utf8(*entry.description));
    if (entry.created_at)
        insert.bind(6, utf8(*entry.created_at));
    insert.bind(7, utf8(lines_json(entry.lines)));
    if (entry.voucher_no)
        insert.bind(8, static_cast<int64_t>(*entry.voucher_no));
    if (entry.partner)
        insert.bind(9, utf8(*entry.partner));
    insert.exec();
}

std::optional<int> closed_year_of(SQLite::Database& db, qint64 book_id, const QString& date)
{
    bool ok = false;
    const int year = date.left(4).toInt(&ok);
    if (!ok)
        return std::nullopt;
    SQLite::Statement query(db, "SELECT 1 FROM year_locks WHERE book_id = ? AND year = ?");
    query.bind(1, static_cast<int64_t>(book_id));
    query.bind(2, year);
    if (!query.executeStep())
        return std::nullopt;
    return year;
}

QString closed_year_message(int year)
{
    return QStringLiteral("%1年は締められています。この年の日付の仕訳は作成・訂正・削除できません。"
                          "締めを解除してから操作してください。")
        .arg(year);
}

QString change_name(const QString& change)
{
    if (change == QLatin1String("edit"))
        return QStringLiteral("訂正");
    if (change == QLatin1String("delete"))
        return QStringLiteral("削除");
    return change;
}

namespace {

EntryVersion version_from(SQLite::Statement& row)
{
    // Columns: id, entry_id, change, changed_at, entry_date, description, created_at,
    // lines, voucher_no, partner.
    EntryVersion version;
    version.version_id = row.getColumn(0).getInt64();
    version.entry_id = row.getColumn(1).getInt64();
    version.change = text_of(row.getColumn(2));
    version.changed_at = text_of(row.getColumn(3));
    version.entry_date = text_of(row.getColumn(4));
    version.description = optional_text(row.getColumn(5));
    version.created_at = optional_text(row.getColumn(6));
    version.lines = parse_version_lines(text_of(row.getColumn(7))).value_or(QList<EntryVersionLine>());
    if (!row.getColumn(8).isNull())
        version.voucher_no = row.getColumn(8).getInt64();
    version.partner = optional_text(row.getColumn(9));
    return version;
}

const char* const version_columns =
    "id, entry_id, change, changed_at, entry_date, description, created_at, lines, voucher_no, partner";

QString side_text(const QList<EntryVersionLine>& lines, const QString& type)
{
    QStringList parts;
    for (const EntryVersionLine& line : lines) {
        if (line.type == type)
            parts.append(line.name + u' ' + line.amount);
    }
    return parts.join(QStringLiteral(" / "));
}

QString lines_text(const QList<EntryVersionLine>& lines)
{
    return QStringLiteral("(借) ") + side_text(lines, QStringLiteral("debit")) + QStringLiteral(" (貸) ")
           + side_text(lines, QStringLiteral("credit"));
}

} // namespace

Result<QList<EntryVersion>> load_entry_history(const QString& db_path, qint64 entry_id)
{
    using Loaded = Result<QList<EntryVersion>>;
    return guarded([&]() -> Loaded {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction read(db);
        QList<EntryVersion> history;
        SQLite::Statement versions(db, std::string("SELECT ") + version_columns
                                           + " FROM entry_versions WHERE entry_id = ? ORDER BY id");
        versions.bind(1, static_cast<int64_t>(entry_id));
        while (versions.executeStep())
            history.append(version_from(versions));
        if (const std::optional<EntrySnapshot> now = read_entry_snapshot(db, entry_id))
            history.append(now->entry);
        return Loaded::ok(history);
    });
}

QStringList changed_parts(const EntryVersion& before, const EntryVersion& after)
{
    QStringList parts;
    if (before.entry_date != after.entry_date)
        parts.append(QStringLiteral("日付"));
    if (before.description != after.description)
        parts.append(QStringLiteral("摘要"));
    if (before.partner != after.partner)
        parts.append(QStringLiteral("取引先"));
    if (before.lines != after.lines)
        parts.append(QStringLiteral("明細"));
    return parts;
}

Result<QList<HistoryListRow>> load_history_list(const QString& db_path, const BookId& book_id, const QString& from,
                                                const QString& to)
{
    using Loaded = Result<QList<HistoryListRow>>;
    return guarded([&]() -> Loaded {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction read(db);
        QList<HistoryListRow> rows;
        QList<std::pair<QString, qint64>> order; // (time, kind rank and id) for a stable merge
        if (!book_id)
            return Loaded::ok(rows);
        // The times are "YYYY-MM-DD HH:MM:SS": a day's times sort from "YYYY-MM-DD" up to
        // the next day's date.
        SQLite::Statement versions(db, std::string("SELECT ") + version_columns
                                           + " FROM entry_versions WHERE book_id = ? AND changed_at >= ? "
                                             "AND changed_at < DATE(?, '+1 day') ORDER BY changed_at, id");
        versions.bind(1, static_cast<int64_t>(*book_id));
        versions.bind(2, utf8(from));
        versions.bind(3, utf8(to));
        while (versions.executeStep()) {
            const EntryVersion version = version_from(versions);
            HistoryListRow row;
            row.changed_at = version.changed_at;
            row.kind = change_name(version.change);
            row.entry_id = version.entry_id;
            row.entry_date = version.entry_date;
            row.description = version.description.value_or(QString());
            row.details = lines_text(version.lines);
            row.voucher_no = version.voucher_no;
            rows.append(row);
        }
        SQLite::Statement events(db, "SELECT changed_at, year, action FROM year_lock_events WHERE book_id = ? "
                                     "AND changed_at >= ? AND changed_at < DATE(?, '+1 day') ORDER BY changed_at, id");
        events.bind(1, static_cast<int64_t>(*book_id));
        events.bind(2, utf8(from));
        events.bind(3, utf8(to));
        while (events.executeStep()) {
            HistoryListRow row;
            row.changed_at = text_of(events.getColumn(0));
            row.year = events.getColumn(1).getInt();
            row.kind = text_of(events.getColumn(2)) == QLatin1String("close") ? QStringLiteral("締め")
                                                                              : QStringLiteral("締めの解除");
            row.description = QStringLiteral("%1年").arg(*row.year);
            rows.append(row);
        }
        // Both lists are in time order; a stable sort by time merges them.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const HistoryListRow& a, const HistoryListRow& b) { return a.changed_at < b.changed_at; });
        return Loaded::ok(rows);
    });
}

Status write_history_csv(QIODevice& device, const QList<HistoryListRow>& rows)
{
    CsvWriter writer(&device);
    const QStringList header{QStringLiteral("日時"),     QStringLiteral("種類"), QStringLiteral("仕訳ID"),
                             QStringLiteral("仕訳日付"), QStringLiteral("摘要"), QStringLiteral("明細"),
                             QStringLiteral("伝票番号")};
    if (!writer.write_row(header))
        return Status::fail(writer.error());
    for (const HistoryListRow& row : rows) {
        if (!writer.write_row({row.changed_at, row.kind, CsvWriter::field(row.entry_id), row.entry_date,
                               row.description, row.details, CsvWriter::field(row.voucher_no)}))
            return Status::fail(writer.error());
    }
    return Status::ok();
}

Result<QList<int>> load_closed_years(const QString& db_path, const BookId& book_id)
{
    using Loaded = Result<QList<int>>;
    return guarded([&]() -> Loaded {
        SQLite::Database db = open_database(db_path);
        QList<int> years;
        SQLite::Statement query(db, "SELECT year FROM year_locks WHERE book_id = ? ORDER BY year");
        query.bind(1, book_id ? static_cast<int64_t>(*book_id) : 0);
        if (!book_id)
            return Loaded::ok(years);
        while (query.executeStep())
            years.append(query.getColumn(0).getInt());
        return Loaded::ok(years);
    });
}

namespace {

Result<YearLockOutcome> change_lock(const QString& db_path, const BookId& book_id, int year, bool close)
{
    using Changed = Result<YearLockOutcome>;
    return guarded([&]() -> Changed {
        SQLite::Database db = open_database(db_path);
        SQLite::Transaction transaction(db);
        if (!book_id || book_gone(db, book_id))
            return Changed::ok(YearLockOutcome::BookGone);
        SQLite::Statement change(db, close ? "INSERT OR IGNORE INTO year_locks (book_id, year, closed_at) "
                                             "VALUES (?, ?, DATETIME('now', 'localtime'))"
                                           : "DELETE FROM year_locks WHERE book_id = ? AND year = ?");
        change.bind(1, static_cast<int64_t>(*book_id));
        change.bind(2, year);
        if (change.exec() == 0)
            return Changed::ok(YearLockOutcome::Unchanged);
        SQLite::Statement event(db, "INSERT INTO year_lock_events (book_id, year, action, changed_at) "
                                    "VALUES (?, ?, ?, DATETIME('now', 'localtime'))");
        event.bind(1, static_cast<int64_t>(*book_id));
        event.bind(2, year);
        event.bind(3, close ? "close" : "reopen");
        event.exec();
        transaction.commit();
        return Changed::ok(YearLockOutcome::Done);
    });
}

} // namespace

Result<YearLockOutcome> close_year(const QString& db_path, const BookId& book_id, int year)
{
    return change_lock(db_path, book_id, year, true);
}

Result<YearLockOutcome> reopen_year(const QString& db_path, const BookId& book_id, int year)
{
    return change_lock(db_path, book_id, year, false);
}
