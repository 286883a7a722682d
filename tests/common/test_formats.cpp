/*
 * Checks how amounts are written as text, how rows are written as CSV, and how an account category
 * decides the sign and order of a balance. The amount and category tests run over tables of rows,
 * while the CSV tests compare the exact bytes in a memory buffer or write to a device that fails.
 * No widget is involved, so the program runs without an application object.
 */
#include "common/amount_format.h"
#include "common/category.h"
#include "common/csv_writer.h"

#include <QBuffer>
#include <QTest>

#include <limits>

// Accepts being opened and then fails each write, as a full disk would, so the error path can be
// tested without touching a real file.
class RefusingDevice : public QIODevice {
public:
    RefusingDevice()
    {
        // QIODevice turns down writes to a closed device before it reaches writeData. Opening also
        // clears the error string, so the message is set afterwards.
        open(QIODevice::WriteOnly);
        setErrorString(QStringLiteral("No space left on device"));
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64) override { return -1; }
};

class TestFormats : public QObject {
    Q_OBJECT

private slots:
    void amounts_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("grouped");
        QTest::addColumn<QString>("signed_text");

        // Zero and positive amounts get a blank where the minus sign would stand, so digits line
        // up with those of negative amounts.
        QTest::newRow("zero") << qint64(0) << "0"
                              << " 0";
        QTest::newRow("three digits") << qint64(500) << "500"
                                      << " 500";
        QTest::newRow("four digits") << qint64(1200) << "1,200"
                                     << " 1,200";
        QTest::newRow("twelve thousand") << qint64(12000) << "12,000"
                                         << " 12,000";
        QTest::newRow("six digits") << qint64(100000) << "100,000"
                                    << " 100,000";
        QTest::newRow("seven digits") << qint64(1234567) << "1,234,567"
                                      << " 1,234,567";
        QTest::newRow("minus five hundred") << qint64(-500) << "-500"
                                            << "-500";
        QTest::newRow("minus four digits") << qint64(-5000) << "-5,000"
                                           << "-5,000";
        QTest::newRow("minus six digits") << qint64(-123456) << "-123,456"
                                          << "-123,456";
        QTest::newRow("maximum") << std::numeric_limits<qint64>::max() << "9,223,372,036,854,775,807"
                                 << " 9,223,372,036,854,775,807";
        // The smallest qint64 has no positive counterpart, so the formatter cannot simply negate
        // the amount and group the result.
        QTest::newRow("minimum") << std::numeric_limits<qint64>::min() << "-9,223,372,036,854,775,808"
                                 << "-9,223,372,036,854,775,808";
    }

    void amounts()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, grouped);
        QFETCH(QString, signed_text);
        QCOMPARE(comma_grouped(amount), grouped);
        QCOMPARE(space_signed(amount), signed_text);
    }

    void csv_dialect()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        CsvWriter writer(&buffer);
        QVERIFY(writer.write_row({"仕訳ID", "摘要", "金額"}));
        QVERIFY(writer.write_row({CsvWriter::field(qint64(-1200)), "a,b", "say \"hi\""}));
        // A row without fields still writes its line end.
        QVERIFY(writer.write_row({}));
        // A line feed or a carriage return alone is enough to need quotes. An optional without a
        // value becomes an empty field, which leaves the comma at the end of the row.
        QVERIFY(writer.write_row({"line\nfeed", "cr\rhere", CsvWriter::field(std::optional<qint64>())}));
        QVERIFY(writer.write_row({"", "plain text", " spaced "}));
        // The byte order mark comes once, before the first row, and rows end in CR LF. Blanks
        // around a text are kept and do not lead to quotes.
        QCOMPARE(buffer.data(),
                 QByteArray("\xEF\xBB\xBF"
                            "\xE4\xBB\x95\xE8\xA8\xB3ID,\xE6\x91\x98\xE8\xA6\x81,\xE9\x87\x91\xE9\xA1\x8D\r\n"
                            "-1200,\"a,b\",\"say \"\"hi\"\"\"\r\n"
                            "\r\n"
                            "\"line\nfeed\",\"cr\rhere\",\r\n"
                            ",plain text, spaced \r\n"));
    }

    void csv_reports_a_refused_write()
    {
        RefusingDevice device;
        CsvWriter writer(&device);
        QVERIFY(!writer.write_row({"x"}));
        QCOMPARE(writer.error(), QStringLiteral("No space left on device"));
    }

    void balance_side_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("debit_side");
        QTest::addColumn<int>("order");
        QTest::newRow("assets") << "資産" << true << 1;
        QTest::newRow("liabilities") << "負債" << false << 2;
        QTest::newRow("net assets") << "純資産" << false << 3;
        QTest::newRow("revenue") << "収益" << false << 4;
        QTest::newRow("expenses") << "費用" << true << 5;
        QTest::newRow("unknown text") << "その他" << false << 0;
        // Names must match exactly: one trailing blank makes the category unknown, with order 0
        // and no debit balance.
        QTest::newRow("assets with a trailing blank") << "資産 " << false << 0;
        QTest::newRow("empty") << "" << false << 0;
    }

    void balance_side()
    {
        QFETCH(QString, category);
        QFETCH(bool, debit_side);
        QFETCH(int, order);
        QCOMPARE(is_debit_balance_account(category), debit_side);
        QCOMPARE(category_order(category), order);

        qint64 balance = 0;
        // With 50000 in debit and 20000 in credit, a debit account has 50000 - 20000 = 30000. Any
        // other account is counted the opposite way and has -30000.
        QVERIFY(balance_for(debit_side, 50000, 20000, &balance));
        QCOMPARE(balance, debit_side ? qint64(30000) : qint64(-30000));
    }

    void balance_overflow_is_reported()
    {
        qint64 balance = 0;
        // Subtracting -1 from the maximum goes one past the range, and in the next line the
        // minimum less 1 does so at the other end. Both must return false.
        QVERIFY(!balance_for(true, std::numeric_limits<qint64>::max(), -1, &balance));
        QVERIFY(!balance_for(false, 1, std::numeric_limits<qint64>::min(), &balance));
        // A result exactly at the limit is still valid.
        QVERIFY(balance_for(true, std::numeric_limits<qint64>::max(), 0, &balance));
        QCOMPARE(balance, std::numeric_limits<qint64>::max());
    }
};

QTEST_APPLESS_MAIN(TestFormats)
#include "test_formats.moc"
