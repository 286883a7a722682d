// The ledger read in windows against the plain read of every line: same lines, balances,
// order, failures and CSV bytes, at window, month and year edges.

#include "journal/entry_info.h"
#include "reports/ledger_csv.h"
#include "reports/ledger_data.h"
#include "storage/app_paths.h"
#include "support/temp_book.h"

#include <SQLiteCpp/Transaction.h>

#include <QBuffer>
#include <QRandomGenerator>
#include <QTest>

#include <limits>

namespace {

const qint64 MAX = std::numeric_limits<qint64>::max();
const qint64 MIN = std::numeric_limits<qint64>::min();

QString line_text(const LedgerLine& line)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(line.entry_date, line.description, line.type)
        .arg(line.amount)
        .arg(line.balance)
        .arg(line.voucher_no)
        .arg(line.partner.value_or(QStringLiteral("-")));
}

QString head_text(const LedgerData& data)
{
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(data.account_name, data.start_date, data.end_date)
        .arg(data.opening_balance)
        .arg(data.is_debit_balance_account);
}

QByteArray csv_of(const std::function<Status(QIODevice*)>& write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const Status written = write(&buffer);
    return written ? buffer.data() : "failed: " + written.error().toUtf8();
}

// Days around month, year and window edges, and text an imported book may hold.
const QStringList dates = {
    "2023-12-01", "2023-12-31", "2024-01-01", "2024-01-15",       "2024-01-31",     "2024-02-01",
    "2024-02-29", "2024-03-01", "2024-12-31", "2025-01-01",       "2024-1-5",       "2024/01/05",
    "2024-01",    "2024",       "",           "2024-01-01 10:00", "２０２４-01-01",
};

// Periods: open, one month, across month and year edges, bounds that are not dates.
const QList<std::pair<QString, QString>> periods = {
    {LEDGER_OPEN_START, LEDGER_OPEN_END},
    {"2024-01-01", "2024-01-31"},
    {"2024-01-15", "2024-02-29"},
    {"2023-12-31", "2025-01-01"},
    {"2024-02-01", LEDGER_OPEN_END},
    {"2024", "2024-01-01x"},
    {"2024-01", "2024-02"},
    {"2026-01-01", LEDGER_OPEN_END},
};

} // namespace

class TestLedgerWindow : public QObject {
    Q_OBJECT

private slots:
    void windows_equal_the_plain_read_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("extreme");
        QTest::addColumn<bool>("odd_lines");
        QTest::addColumn<bool>("windowed");
        QTest::newRow("plain book") << 1u << false << false << true;
        QTest::newRow("plain book, other seed") << 2u << false << false << true;
        QTest::newRow("extreme amounts") << 3u << true << false << false;
        QTest::newRow("extreme amounts, other seed") << 4u << true << false << false;
        QTest::newRow("lines of neither side") << 5u << false << true << false;
    }

    // Every line read through the windows, forwards, backwards and jumping, and the whole
    // ledger walked month by month, equal the plain read; so do the CSV bytes and failures.
    void windows_equal_the_plain_read()
    {
        QFETCH(quint32, seed);
        QFETCH(bool, extreme);
        QFETCH(bool, odd_lines);
        QFETCH(bool, windowed);
        QRandomGenerator random(seed);
        TempBook book;
        const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
        const QList<qint64> codes = {102, 111, 201, 401, 511};
        const auto amount = [&]() -> qint64 {
            if (extreme && random.bounded(200) == 0)
                return random.bounded(2) ? MAX - random.bounded(3) : MIN + random.bounded(3);
            return qint64(random.bounded(200000)) - (extreme ? 50000 : 0);
        };
        {
            // Enough lines of 現金 for several windows inside one month and across months.
            SQLite::Database db = book.open();
            SQLite::Transaction transaction(db);
            SQLite::Statement entry(db,
                                    "INSERT INTO journal_entries (book_id, entry_date, description) VALUES (?, ?, ?)");
            SQLite::Statement line(
                db, "INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, ?, ?, ?)");
            const auto add_line = [&](int64_t entry_id, int64_t account, const char* type, qint64 value) {
                line.bind(1, entry_id);
                line.bind(2, account);
                line.bind(3, type);
                line.bind(4, static_cast<int64_t>(value));
                line.exec();
                line.reset();
            };
            for (int i = 0; i < 900; ++i) {
                // Most dates canonical and near each other, so months hold hundreds of lines.
                const QString date = random.bounded(8) == 0 ? dates.at(random.bounded(dates.size()))
                                                            : QStringLiteral("2024-%1-%2")
                                                                  .arg(1 + random.bounded(3), 2, 10, QChar(u'0'))
                                                                  .arg(1 + random.bounded(28), 2, 10, QChar(u'0'));
                const int64_t book_id = random.bounded(10) == 0 ? other : 1;
                entry.bind(1, book_id);
                entry.bind(2, date.toStdString());
                if (random.bounded(5) == 0)
                    entry.bind(3);
                else
                    entry.bind(3, QStringLiteral("取引%1").arg(i).toStdString());
                entry.exec();
                entry.reset();
                const int64_t entry_id = db.getLastInsertRowid();
                const qint64 value = amount();
                const bool debit = random.bounded(2) == 0;
                // 現金 of book 1 also in the other book's entries, as an imported book may hold.
                add_line(entry_id, book.account_id(101), debit ? "debit" : "credit", value);
                const int64_t counterpart = book.account_id(codes.at(random.bounded(codes.size())), book_id);
                add_line(entry_id, counterpart, debit ? "credit" : "debit", value);
                if (random.bounded(6) == 0)
                    add_line(entry_id, book.account_id(codes.at(random.bounded(codes.size())), book_id),
                             debit ? "credit" : "debit", 0);
                if (odd_lines && random.bounded(50) == 0)
                    add_line(entry_id, book.account_id(101), "memo", value);
            }
            // Voucher numbers for every entry and a 取引先 on some, which each row carries.
            number_unnumbered_entries(db);
            db.exec("UPDATE entry_info SET partner = 'JA' || (voucher_no % 3) WHERE voucher_no % 4 = 0");
            transaction.commit();
        }
        book.check_month_totals();

        // Whether the all-dates ledger of 現金 was read in windows or, as the totals could
        // not vouch for it, whole.
        bool busiest_windowed = false;
        for (const auto& [start, end] : periods) {
            for (const QString& label : {QStringLiteral("101"), QStringLiteral("401"), QStringLiteral("999")}) {
                const QString where = QStringLiteral("%1 %2..%3").arg(label, start, end);
                const LedgerResult plain = read_ledger_data(DB_PATH, 1, label, start, end);
                const LedgerViewResult opened = open_ledger(DB_PATH, 1, label, start, end);
                QVERIFY2(bool(plain.data) == bool(opened.view), qPrintable(where));
                if (!plain.data) {
                    QCOMPARE(int(opened.failure), int(plain.failure));
                    QCOMPARE(opened.error, plain.error);
                    continue;
                }
                const LedgerView& view = *opened.view;
                QCOMPARE(head_text(view.data), head_text(*plain.data));
                QVERIFY(view.data.transactions.empty());
                if (label == u"101" && start == LEDGER_OPEN_START && end == LEDGER_OPEN_END)
                    busiest_windowed = view.lines->windowed();
                const std::vector<LedgerLine>& lines = plain.data->transactions;
                QCOMPARE(view.lines->size(), qint64(lines.size()));

                const qint64 size = qint64(lines.size());
                QList<qint64> order;
                for (qint64 i = 0; i < size; ++i)
                    order.append(i);
                for (qint64 i = size - 1; i >= 0; --i)
                    order.append(i);
                for (qint64 i = 0; size > 0 && i < 40; ++i)
                    order.append((i * 313 + 7) % size);
                for (const qint64 index : order) {
                    const LedgerLine* line = view.lines->at(index);
                    QVERIFY2(line, qPrintable(QStringLiteral("%1 line %2").arg(where).arg(index)));
                    QCOMPARE(line_text(*line), line_text(lines[std::size_t(index)]));
                }
                QVERIFY(!view.lines->at(size));

                QStringList visited;
                QVERIFY(!view.lines->visit([&visited](const LedgerLine& line) {
                    visited.append(line_text(line));
                    return true;
                }));
                QStringList expected;
                for (const LedgerLine& line : lines)
                    expected.append(line_text(line));
                QCOMPARE(visited, expected);

                QCOMPARE(csv_of([&](QIODevice* device) { return write_ledger_csv(device, view); }),
                         csv_of([&](QIODevice* device) { return write_ledger_csv(device, *plain.data); }));
            }
        }
        QCOMPARE(busiest_windowed, windowed);
    }

    // A book changed after the ledger was read: the walk refuses instead of writing lines
    // that no longer add up.
    void changed_book_is_refused()
    {
        TempBook book;
        for (int day = 1; day <= 20; ++day)
            book.add_entry(1, QStringLiteral("2024-03-%1").arg(day, 2, 10, QChar(u'0')), QStringLiteral("売上"),
                           {{"debit", 101, 1000}, {"credit", 401, 1000}});
        const LedgerViewResult opened = open_ledger(DB_PATH, 1, "101", LEDGER_OPEN_START, LEDGER_OPEN_END);
        QVERIFY(opened.view);
        QVERIFY(opened.view->lines->windowed());
        book.exec("DELETE FROM journal_entries WHERE entry_date = '2024-03-05'");
        const std::optional<LedgerError> failed = opened.view->lines->visit([](const LedgerLine&) { return true; });
        QVERIFY(failed);
        QCOMPARE(failed->error, LEDGER_CHANGED);
    }
};

QTEST_MAIN(TestLedgerWindow)
#include "test_ledger_window.moc"
