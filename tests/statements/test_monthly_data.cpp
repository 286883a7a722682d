#include "reports/ledger_data.h"
#include "statement_example.h"
#include "statements/monthly_data.h"
#include "support/temp_book.h"

#include <QBuffer>
#include <QTest>

#include <limits>

namespace {

// A book whose revenue and expense lines fall on month and year boundaries, with a
// refund on a revenue account and a credit on an expense account, and lines of another
// book that must stay out.
void add_month_entries(TempBook& book, qint64 other)
{
    add_example_entries(book);
    book.add_entry(1, "2025-01-01", QStringLiteral("初売り"), {debit(101, 7000), credit(401, 7000)});
    book.add_entry(1, "2025-01-31", QStringLiteral("返品"), {debit(401, 2000), credit(101, 2000)});
    book.add_entry(1, "2025-03-31", QStringLiteral("肥料"), {debit(512, 3000), credit(101, 3000)});
    book.add_entry(1, "2025-04-01", QStringLiteral("肥料の値引"), {debit(101, 500), credit(512, 500)});
    book.add_entry(1, "2025-12-31", QStringLiteral("雑収入"), {debit(101, 900), credit(405, 900)});
    book.add_entry(1, "2024-12-31", QStringLiteral("前年"), {debit(512, 11), credit(401, 11)});
    book.add_entry(other, "2025-05-05", QStringLiteral("別帳簿"), {debit(512, 99), credit(401, 99)});
}

// The copy whose totals vouch for nothing: the figures then come from the lines.
QString plain_copy(const TempBook& book)
{
    const QString copy = book.file_in_dir(QStringLiteral("plain.db"));
    book.exec("VACUUM INTO ?", {copy});
    SQLite::Database db(copy.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("UPDATE account_month_totals SET debit_up = NULL");
    return copy;
}

// What the 総勘定元帳 says of the account in the month: revenue credit − debit, expense
// debit − credit.
qint64 ledger_figure(const QString& db_path, const QString& label, int month, bool revenue)
{
    const QDate first(2025, month, 1);
    const LedgerResult ledger = read_ledger_data(db_path, 1, label, first.toString(Qt::ISODate),
                                                 first.addMonths(1).addDays(-1).toString(Qt::ISODate));
    if (!ledger.data)
        return -1;
    qint64 figure = 0;
    for (const LedgerLine& line : ledger.data->transactions)
        figure += (line.type == QLatin1String("credit")) == revenue ? line.amount : -line.amount;
    return figure;
}

} // namespace

class TestMonthlyData : public QObject {
    Q_OBJECT

private slots:
    // Every account's figure of every month equals what its ledger gives for the month,
    // whether read from the monthly totals or from the lines.
    void figures_equal_the_ledger_data()
    {
        QTest::addColumn<bool>("from_lines");
        QTest::newRow("monthly totals") << false;
        QTest::newRow("lines") << true;
    }

    void figures_equal_the_ledger()
    {
        QFETCH(bool, from_lines);
        TempBook book;
        const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
        add_month_entries(book, other);
        const QString path = from_lines ? plain_copy(book) : book.path;
        const Result<MonthlyData> data = read_monthly_data(path, 1, 2025);
        QVERIFY2(data, qPrintable(data.error()));

        QStringList revenue;
        for (const MonthlyAccount& account : data->revenue)
            revenue.append(QStringLiteral("%1 %2").arg(account.code).arg(account.total));
        QCOMPARE(revenue, QStringList({"401 1205000", "402 50000", "403 20000", "405 900"}));
        QStringList expenses;
        for (const MonthlyAccount& account : data->expenses)
            expenses.append(QStringLiteral("%1 %2").arg(account.code).arg(account.total));
        QCOMPARE(expenses, QStringList({"501 120000", "503 100000", "511 80000", "512 152500", "516 30000", "520 60000",
                                        "525 12000"}));
        for (const bool is_revenue : {true, false}) {
            for (const MonthlyAccount& account : is_revenue ? data->revenue : data->expenses) {
                const QString label = QStringLiteral("%1 - %2").arg(account.code).arg(account.name);
                for (int month = 1; month <= 12; ++month)
                    QVERIFY2(account.months[std::size_t(month - 1)]
                                 == ledger_figure(book.path, label, month, is_revenue),
                             qPrintable(QStringLiteral("%1 %2月").arg(label).arg(month)));
            }
        }
        QCOMPARE(data->revenue_months[0], 5000);
        QCOMPARE(data->expense_months[2], 153000);
        QCOMPARE(data->expense_months[3], 29500);
        QCOMPARE(data->revenue_total, 1275900);
        QCOMPARE(data->expense_total, 554500);
        QCOMPARE(data->difference_total, 721400);
        QCOMPARE(data->running_difference[11], 721400);
        QCOMPARE(data->running_difference[1], 5000 - 80000);
    }

    // The CSV, byte for byte.
    void csv_bytes()
    {
        TempBook book;
        book.add_entry(1, "2025-01-10", QStringLiteral("売上"), {debit(101, 1000), credit(401, 1000)});
        book.add_entry(1, "2025-12-20", QStringLiteral("種苗"), {debit(511, 300), credit(101, 300)});
        const Result<MonthlyData> data = read_monthly_data(book.path, 1, 2025);
        QVERIFY(data);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(write_monthly_csv(&buffer, *data));
        QCOMPARE(buffer.data(),
                 QByteArray("\xEF\xBB\xBF科目,1月,2月,3月,4月,5月,6月,7月,8月,9月,10月,11月,12月,合計\r\n"
                            "401 - 農産物売上,1000,0,0,0,0,0,0,0,0,0,0,0,1000\r\n"
                            "収入計,1000,0,0,0,0,0,0,0,0,0,0,0,1000\r\n"
                            "511 - 種苗費,0,0,0,0,0,0,0,0,0,0,0,300,300\r\n"
                            "経費計,0,0,0,0,0,0,0,0,0,0,0,300,300\r\n"
                            "差引,1000,0,0,0,0,0,0,0,0,0,0,-300,700\r\n"
                            "差引（累計）,1000,1000,1000,1000,1000,1000,1000,1000,1000,1000,1000,700,700\r\n"));
    }

    // Sums beyond 64 bits give the error, never a wrapped figure.
    void too_large_amounts_data()
    {
        QTest::addColumn<bool>("from_lines");
        QTest::newRow("monthly totals") << false;
        QTest::newRow("lines") << true;
    }

    void too_large_amounts()
    {
        QFETCH(bool, from_lines);
        const qint64 max = std::numeric_limits<qint64>::max();
        TempBook book;
        book.add_entry(1, "2025-01-05", {}, {debit(101, max), credit(401, max)});
        book.add_entry(1, "2025-02-05", {}, {debit(101, 1), credit(401, 1)});
        const Result<MonthlyData> data = read_monthly_data(from_lines ? plain_copy(book) : book.path, 1, 2025);
        QVERIFY(!data);
        QCOMPARE(data.error(), QStringLiteral("金額が大きすぎて計算できません。"));
    }
};

QTEST_MAIN(TestMonthlyData)
#include "test_monthly_data.moc"
