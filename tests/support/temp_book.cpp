#include "support/temp_book.h"

#include "journal/template_tables.h"
#include "statements/statement_schema.h"
#include "storage/app_paths.h"
#include "storage/database_init.h"

#include <QTest>

#include <QtNumeric>

#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

void bind_all(SQLite::Statement& statement, const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& param = params.at(i);
        const int index = i + 1;
        if (param.isNull())
            statement.bind(index);
        else if (param.typeId() == QMetaType::Int || param.typeId() == QMetaType::LongLong
                 || param.typeId() == QMetaType::UInt || param.typeId() == QMetaType::Bool)
            statement.bind(index, static_cast<int64_t>(param.toLongLong()));
        else if (param.typeId() == QMetaType::Double)
            statement.bind(index, param.toDouble());
        else
            statement.bind(index, param.toString().toStdString());
    }
}

QVariant column_value(const SQLite::Column& column)
{
    if (column.isNull())
        return QVariant();
    if (column.isInteger())
        return QVariant(static_cast<qint64>(column.getInt64()));
    if (column.isFloat())
        return QVariant(column.getDouble());
    return QVariant(QString::fromStdString(column.getString()));
}

} // namespace

TempBook::TempBook(bool create) : m_previous_db_path(DB_PATH)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    path = m_dir.filePath(QStringLiteral("accounting.db"));
    DB_PATH = path;
    if (create && !initialize_database(path))
        throw std::runtime_error("initialize_database failed");
}

TempBook::~TempBook()
{
    DB_PATH = m_previous_db_path;
}

SQLite::Database TempBook::open() const
{
    return SQLite::Database(path.toStdString(), SQLite::OPEN_READWRITE, 5000);
}

QString month_totals_mismatch(const QString& path)
{
    struct Row {
        qint64 lines = 0;
        qint64 other = 0;
        qint64 inexact = 0;
        std::optional<qint64> sums[4] = {0, 0, 0, 0}; // debit up/down, credit up/down; absent: beyond 64 bits
    };
    using Key = std::pair<qint64, QString>;
    QStringList differences;
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        if (!db.tableExists("account_month_totals"))
            return {};
        std::map<Key, Row> scanned;
        SQLite::Statement lines(db, "SELECT jd.account_id, quote(substr(je.entry_date, 1, 7)), "
                                    "CASE WHEN jd.type = 'debit' THEN 0 WHEN jd.type = 'credit' THEN 2 ELSE -1 END, "
                                    "typeof(jd.amount) = 'integer', jd.amount "
                                    "FROM journal_details jd JOIN journal_entries je ON je.id = jd.entry_id");
        while (lines.executeStep()) {
            Row& row = scanned[{lines.getColumn(0).getInt64(), QString::fromStdString(lines.getColumn(1).getString())}];
            ++row.lines;
            const int side = lines.getColumn(2).getInt();
            if (side < 0) {
                ++row.other;
                continue;
            }
            if (lines.getColumn(3).getInt() == 0) {
                ++row.inexact;
                continue;
            }
            const qint64 amount = lines.getColumn(4).getInt64();
            std::optional<qint64>& sum = row.sums[side + (amount < 0 ? 1 : 0)];
            if (amount != 0 && sum && qAddOverflow(*sum, amount, &*sum))
                sum.reset();
        }
        std::map<Key, Row> stored;
        SQLite::Statement totals(db, "SELECT account_id, quote(month), lines, other_lines, inexact_lines, debit_up, "
                                     "debit_down, credit_up, credit_down FROM account_month_totals");
        while (totals.executeStep()) {
            const Key key{totals.getColumn(0).getInt64(), QString::fromStdString(totals.getColumn(1).getString())};
            Row row{totals.getColumn(2).getInt64(), totals.getColumn(3).getInt64(), totals.getColumn(4).getInt64()};
            for (int i = 0; i < 4; ++i) {
                const SQLite::Column column = totals.getColumn(5 + i);
                row.sums[i] = column.isNull() ? std::nullopt : std::optional<qint64>(column.getInt64());
            }
            if (row.lines == 0) {
                if (row.other != 0 || row.inexact != 0 || row.sums[0] != 0 || row.sums[1] != 0 || row.sums[2] != 0
                    || row.sums[3] != 0)
                    differences.append(QStringLiteral("empty row %1 %2 holds figures").arg(key.first).arg(key.second));
                continue;
            }
            stored.emplace(key, row);
        }
        for (const auto& [key, row] : scanned) {
            const QString name = QStringLiteral("%1 %2").arg(key.first).arg(key.second);
            const auto found = stored.find(key);
            if (found == stored.end()) {
                differences.append(QStringLiteral("%1 missing").arg(name));
                continue;
            }
            const Row& held = found->second;
            if (held.lines != row.lines || held.other != row.other || held.inexact != row.inexact)
                differences.append(QStringLiteral("%1 counts %2/%3/%4, lines give %5/%6/%7")
                                       .arg(name)
                                       .arg(held.lines)
                                       .arg(held.other)
                                       .arg(held.inexact)
                                       .arg(row.lines)
                                       .arg(row.other)
                                       .arg(row.inexact));
            for (int i = 0; i < 4; ++i) {
                if (held.sums[i] && held.sums[i] != row.sums[i])
                    differences.append(QStringLiteral("%1 sum %2 is %3, lines give %4")
                                           .arg(name)
                                           .arg(i)
                                           .arg(*held.sums[i])
                                           .arg(row.sums[i] ? QString::number(*row.sums[i]) : QStringLiteral("NULL")));
            }
            stored.erase(found);
        }
        for (const auto& [key, row] : stored)
            differences.append(QStringLiteral("%1 %2 has no lines").arg(key.first).arg(key.second));

        std::map<Key, std::pair<qint64, qint64>> entries;
        SQLite::Statement counted(db, "SELECT e.book_id, quote(substr(e.entry_date, 1, 7)), COUNT(*), "
                                      "SUM(EXISTS (SELECT 1 FROM journal_details d JOIN accounts a "
                                      "ON a.id = d.account_id WHERE d.entry_id = e.id)) "
                                      "FROM journal_entries e GROUP BY 1, 2 UNION ALL "
                                      "SELECT book_id, quote(month), -entries, -listed FROM book_month_entries");
        while (counted.executeStep()) {
            auto& difference =
                entries[{counted.getColumn(0).getInt64(), QString::fromStdString(counted.getColumn(1).getString())}];
            difference.first += counted.getColumn(2).getInt64();
            difference.second += counted.getColumn(3).getInt64();
        }
        for (const auto& [key, difference] : entries)
            if (difference.first != 0 || difference.second != 0)
                differences.append(QStringLiteral("book %1 month %2 counts %3 entries and %4 listed too few")
                                       .arg(key.first)
                                       .arg(key.second)
                                       .arg(difference.first)
                                       .arg(difference.second));
    } catch (const std::exception&) {
        return {}; // a test that broke the database on purpose
    }
    return differences.join(u'\n');
}

void TempBook::check_month_totals() const
{
    const QString mismatch = month_totals_mismatch(path);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TempBook::exec(const QString& sql, const QVariantList& params) const
{
    {
        SQLite::Database db = open();
        SQLite::Statement statement(db, sql.toStdString());
        bind_all(statement, params);
        while (statement.executeStep()) {
        }
    }
    check_month_totals();
}

QVariant TempBook::value(const QString& sql, const QVariantList& params) const
{
    check_month_totals();
    SQLite::Database db = open();
    SQLite::Statement statement(db, sql.toStdString());
    bind_all(statement, params);
    if (!statement.executeStep())
        return QVariant(QMetaType(QMetaType::UnknownType), nullptr);
    return column_value(statement.getColumn(0));
}

qint64 TempBook::count(const QString& sql, const QVariantList& params) const
{
    return value(sql, params).toLongLong();
}

QList<QStringList> query_rows(const QString& path, const QString& sql, const QVariantList& params)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement statement(db, sql.toStdString());
    bind_all(statement, params);
    QList<QStringList> result;
    while (statement.executeStep()) {
        QStringList row;
        for (int i = 0; i < statement.getColumnCount(); ++i) {
            const SQLite::Column column = statement.getColumn(i);
            row.append(column.isNull() ? QStringLiteral("<NULL>") : QString::fromStdString(column.getString()));
        }
        result.append(row);
    }
    return result;
}

QList<QStringList> TempBook::rows(const QString& sql, const QVariantList& params) const
{
    check_month_totals();
    return query_rows(path, sql, params);
}

qint64 TempBook::account_id(qint64 code, qint64 book_id) const
{
    const QVariant id =
        value(QStringLiteral("SELECT id FROM accounts WHERE book_id = ? AND code = ?"), {book_id, code});
    if (!id.isValid() || id.isNull())
        throw std::runtime_error("no such account code");
    return id.toLongLong();
}

qint64 TempBook::add_empty_book(const QString& name) const
{
    SQLite::Database db = open();
    SQLite::Statement insert(db, "INSERT INTO books (name) VALUES (?)");
    insert.bind(1, name.toStdString());
    insert.exec();
    return db.getLastInsertRowid();
}

qint64 TempBook::add_book_with_chart(const QString& name) const
{
    const qint64 book_id = add_empty_book(name);
    exec(QStringLiteral("INSERT INTO accounts (book_id, code, name, category, subcategory) "
                        "SELECT ?, code, name, category, subcategory FROM accounts WHERE book_id = 1 ORDER BY id"),
         {book_id});
    SQLite::Database db = open();
    apply_default_statement_lines(db, book_id);
    add_farm_templates(db, book_id);
    return book_id;
}

qint64 TempBook::add_account(qint64 book_id, qint64 code, const QString& name, const QString& category,
                             const std::optional<QString>& subcategory) const
{
    SQLite::Database db = open();
    SQLite::Statement insert(
        db, "INSERT INTO accounts (book_id, code, name, category, subcategory) VALUES (?, ?, ?, ?, ?)");
    bind_all(insert, {book_id, code, name, category, subcategory ? QVariant(*subcategory) : QVariant()});
    insert.exec();
    return db.getLastInsertRowid();
}

qint64 TempBook::add_entry(qint64 book_id, const QString& date, const std::optional<QString>& description,
                           const QList<TestLine>& lines) const
{
    SQLite::Database db = open();
    SQLite::Transaction transaction(db);
    SQLite::Statement entry(db, "INSERT INTO journal_entries (book_id, entry_date, description) VALUES (?, ?, ?)");
    bind_all(entry, {book_id, date, description ? QVariant(*description) : QVariant()});
    entry.exec();
    const qint64 entry_id = db.getLastInsertRowid();
    SQLite::Statement line(db, "INSERT INTO journal_details (entry_id, account_id, type, amount) "
                               "VALUES (?, (SELECT id FROM accounts WHERE book_id = ? AND code = ?), ?, ?)");
    for (const TestLine& l : lines) {
        bind_all(line, {entry_id, book_id, l.code, l.type, l.amount});
        line.exec();
        line.reset();
    }
    transaction.commit();
    check_month_totals();
    return entry_id;
}

void write_version_0_database(const QString& path)
{
    // The layout written out here, not taken from the program: the point is a file the
    // program did not make with today's code.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(R"(
CREATE TABLE IF NOT EXISTS books (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    book_id INTEGER NOT NULL,
    code INTEGER NOT NULL,
    name TEXT NOT NULL,
    category TEXT NOT NULL,
    subcategory TEXT,
    FOREIGN KEY (book_id) REFERENCES books (id) ON DELETE CASCADE,
    UNIQUE (book_id, code),
    UNIQUE (book_id, name)
);
CREATE TABLE IF NOT EXISTS journal_entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    book_id INTEGER NOT NULL,
    entry_date TEXT NOT NULL,
    description TEXT,
    created_at TEXT DEFAULT (DATETIME('now', 'localtime')),
    FOREIGN KEY (book_id) REFERENCES books (id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS journal_details (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    entry_id INTEGER NOT NULL,
    account_id INTEGER NOT NULL,
    type TEXT NOT NULL,
    amount INTEGER NOT NULL,
    FOREIGN KEY (entry_id) REFERENCES journal_entries (id) ON DELETE CASCADE,
    FOREIGN KEY (account_id) REFERENCES accounts (id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL
);
INSERT INTO users (username, password_hash) VALUES ('admin', 'x');
INSERT INTO books (name) VALUES ('農業メイン帳簿');
INSERT INTO accounts (book_id, code, name, category, subcategory) VALUES
    (1, 101, '現金', '資産', '流動資産'),
    (1, 102, '普通預金', '資産', '流動資産'),
    (1, 401, '農産物売上', '収益', '売上高'),
    (1, 511, '種苗費', '費用', '販売費及び一般管理費');
INSERT INTO journal_entries (book_id, entry_date, description) VALUES
    (1, '2024-01-05', '種苗購入'),
    (1, '2024-02-10', 'トマト出荷'),
    (1, '2024-03-01', '預け入れ');
INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES
    (1, 4, 'debit', 1200), (1, 1, 'credit', 1200),
    (2, 2, 'debit', 58000), (2, 3, 'credit', 58000),
    (3, 2, 'debit', 10000), (3, 1, 'credit', 10000);
PRAGMA user_version = 0;
)");
}
