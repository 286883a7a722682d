#include "reports/ledger_data.h"
#include "storage/app_paths.h"
#include "support/temp_book.h"

#include <QTest>

#include <limits>

Q_DECLARE_METATYPE(LedgerFailure)

namespace {

const qint64 MAX = std::numeric_limits<qint64>::max();

// "date|description|type|amount|balance" per line, for compact comparisons.
QStringList lines_of(const LedgerData& data)
{
    QStringList lines;
    for (const LedgerLine& line : data.transactions)
        lines.append(QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(line.entry_date, line.description, line.type)
                         .arg(line.amount)
                         .arg(line.balance));
    return lines;
}

// Journal lines written as "debit 101 500; credit 401 500".
QList<TestLine> parse_lines(const QString& text)
{
    QList<TestLine> lines;
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts)) {
        const QStringList words = part.split(u' ', Qt::SkipEmptyParts);
        lines.append({words.at(0), words.at(1).toLongLong(), words.at(2).toLongLong()});
    }
    return lines;
}

LedgerData read_ok(const QString& label, const QString& start = LEDGER_OPEN_START, const QString& end = LEDGER_OPEN_END)
{
    LedgerResult result = read_ledger_data(DB_PATH, 1, label, start, end);
    if (!result.data)
        qFatal("ledger failed: %s", qPrintable(result.error));
    return *result.data;
}

} // namespace

class TestLedgerData : public QObject {
    Q_OBJECT

private slots:
    void worked_example()
    {
        TempBook book;
        book.add_entry(1, "2024-03-31", QStringLiteral("前期売上"), {{"debit", 101, 50000}, {"credit", 401, 50000}});
        book.add_entry(1, "2024-03-31", QStringLiteral("前期支払"), {{"credit", 101, 20000}, {"debit", 501, 20000}});
        book.add_entry(1, "2024-04-05", QStringLiteral("D1"), {{"debit", 101, 10000}, {"credit", 401, 10000}});
        book.add_entry(1, "2024-04-20", QStringLiteral("D2"),
                       {{"credit", 101, 45000}, {"debit", 501, 30000}, {"debit", 512, 15000}});

        const LedgerData data = read_ok(QStringLiteral("101 - 現金"), "2024-04-01", "2024-04-30");
        QCOMPARE(data.account_name, QStringLiteral("現金"));
        QCOMPARE(data.start_date, QStringLiteral("2024-04-01"));
        QCOMPARE(data.end_date, QStringLiteral("2024-04-30"));
        QVERIFY(data.is_debit_balance_account);
        QCOMPARE(data.opening_balance, 30000);
        QCOMPARE(lines_of(data), QStringList({
                                     QStringLiteral("2024-04-05|D1 (農産物売上)|debit|10000|40000"),
                                     QStringLiteral("2024-04-20|D2 (複合仕訳)|credit|45000|-5000"),
                                 }));
    }

    void period_bounds_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<qint64>("opening");
        QTest::addColumn<QStringList>("dates");

        const QStringList all = {"2024-01-31", "2024-02-01", "2024-02-29", "2024-03-01"};
        QTest::newRow("open both ends") << LEDGER_OPEN_START << LEDGER_OPEN_END << qint64(0) << all;
        QTest::newRow("both bounds are inside")
            << "2024-02-01"
            << "2024-02-29" << qint64(100) << QStringList{"2024-02-01", "2024-02-29"};
        QTest::newRow("open end") << "2024-02-29" << LEDGER_OPEN_END << qint64(300)
                                  << QStringList{"2024-02-29", "2024-03-01"};
        QTest::newRow("one day") << "2024-03-01"
                                 << "2024-03-01" << qint64(700) << QStringList{"2024-03-01"};
        // Everything before the start counts, also lines after the end.
        QTest::newRow("start after end") << "2024-03-01"
                                         << "2024-02-01" << qint64(700) << QStringList{};
        QTest::newRow("after every line") << "2024-03-02" << LEDGER_OPEN_END << qint64(1500) << QStringList{};
    }

    void period_bounds()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(qint64, opening);
        QFETCH(QStringList, dates);

        TempBook book;
        qint64 amount = 100;
        for (const char* date : {"2024-01-31", "2024-02-01", "2024-02-29", "2024-03-01"}) {
            book.add_entry(1, date, QStringLiteral("売上"), {{"debit", 101, amount}, {"credit", 401, amount}});
            amount *= 2;
        }

        const LedgerData data = read_ok(QStringLiteral("101"), start, end);
        QCOMPARE(data.opening_balance, opening);
        QStringList listed;
        qint64 balance = opening;
        for (const LedgerLine& line : data.transactions) {
            listed.append(line.entry_date);
            balance += line.amount;
            QCOMPARE(line.balance, balance);
        }
        QCOMPARE(listed, dates);
    }

    void order_follows_date_entry_and_line()
    {
        TempBook book;
        // Saved out of date order; one entry names the account twice.
        book.add_entry(1, "2024-05-02", QStringLiteral("後"),
                       {{"debit", 101, 300}, {"credit", 401, 500}, {"debit", 101, 200}});
        const qint64 first =
            book.add_entry(1, "2024-05-01", QStringLiteral("先"), {{"debit", 101, 10}, {"credit", 401, 10}});
        book.add_entry(1, "2024-05-01", QStringLiteral("同日の二件目"), {{"credit", 101, 4}, {"debit", 501, 4}});
        // A line added to the earlier entry afterwards (as an edit does) stays with its entry.
        book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, ?, 'debit', 1)",
                  {first, book.account_id(101)});
        book.exec("UPDATE journal_details SET amount = 11 WHERE entry_id = ? AND type = 'credit'", {first});

        QCOMPARE(lines_of(read_ok(QStringLiteral("101 - 現金"))),
                 QStringList({
                     QStringLiteral("2024-05-01|先 (農産物売上)|debit|10|10"),
                     QStringLiteral("2024-05-01|先 (農産物売上)|debit|1|11"),
                     QStringLiteral("2024-05-01|同日の二件目 (雇人費)|credit|4|7"),
                     QStringLiteral("2024-05-02|後 (農産物売上)|debit|300|307"),
                     QStringLiteral("2024-05-02|後 (農産物売上)|debit|200|507"),
                 }));
    }

    void counterpart_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QVariant>("description"); // null: absent
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("descriptions");

        const QVariant sale = QStringLiteral("売上");
        const QVariant absent;
        QTest::newRow("one opposite line")
            << "debit 101 500; credit 401 500" << sale << "101" << QStringList{"売上 (農産物売上)"};
        QTest::newRow("two opposite lines")
            << "debit 101 900; credit 401 500; credit 402 400" << sale << "101" << QStringList{"売上 (複合仕訳)"};
        QTest::newRow("seen from a side of two")
            << "debit 101 900; credit 401 500; credit 402 400" << sale << "402" << QStringList{"売上 (現金)"};
        QTest::newRow("same account on both sides")
            << "debit 101 700; credit 101 700" << sale << "101" << QStringList{"売上 (現金)", "売上 (現金)"};
        QTest::newRow("same account among several") << "debit 101 700; credit 101 300; credit 401 400" << sale << "101"
                                                    << QStringList{"売上 (複合仕訳)", "売上 (現金)"};
        QTest::newRow("opposite lines on one account")
            << "debit 101 700; credit 401 300; credit 401 400" << sale << "101" << QStringList{"売上 (複合仕訳)"};
        QTest::newRow("empty description")
            << "debit 101 500; credit 401 500" << QVariant(QString()) << "101" << QStringList{"(農産物売上)"};
        QTest::newRow("absent description")
            << "debit 101 500; credit 401 500" << absent << "101" << QStringList{"(農産物売上)"};
        QTest::newRow("no opposite line") << "debit 101 500" << sale << "101" << QStringList{"売上"};
        QTest::newRow("neither") << "debit 101 500" << absent << "101" << QStringList{""};
        QTest::newRow("description with parentheses")
            << "debit 101 5; credit 401 5" << QVariant(QStringLiteral("トマト (A品)")) << "401"
            << QStringList{"トマト (A品) (現金)"};
    }

    void counterpart()
    {
        QFETCH(QString, lines);
        QFETCH(QVariant, description);
        QFETCH(QString, label);
        QFETCH(QStringList, descriptions);

        TempBook book;
        book.add_entry(1, "2024-06-01",
                       description.isNull() ? std::nullopt : std::optional<QString>(description.toString()),
                       parse_lines(lines));
        QStringList shown;
        for (const LedgerLine& line : read_ok(label).transactions)
            shown.append(line.description);
        QCOMPARE(shown, descriptions);
    }

    void balance_side_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("debit_side");
        QTest::addColumn<qint64>("opening");
        QTest::addColumn<qint64>("closing");

        QTest::newRow("資産") << "資産" << true << qint64(1000) << qint64(-2000);
        QTest::newRow("費用") << "費用" << true << qint64(1000) << qint64(-2000);
        QTest::newRow("負債") << "負債" << false << qint64(-1000) << qint64(2000);
        QTest::newRow("純資産") << "純資産" << false << qint64(-1000) << qint64(2000);
        QTest::newRow("収益") << "収益" << false << qint64(-1000) << qint64(2000);
        QTest::newRow("unknown category") << "雑勘定" << false << qint64(-1000) << qint64(2000);
        QTest::newRow("category with a blank") << "資産 " << false << qint64(-1000) << qint64(2000);
    }

    void balance_side()
    {
        QFETCH(QString, category);
        QFETCH(bool, debit_side);
        QFETCH(qint64, opening);
        QFETCH(qint64, closing);

        TempBook book;
        book.add_account(1, 901, QStringLiteral("検査勘定"), category);
        book.add_entry(1, "2024-01-10", QStringLiteral("前"), {{"debit", 901, 1000}, {"credit", 101, 1000}});
        book.add_entry(1, "2024-02-10", QStringLiteral("中"), {{"credit", 901, 3000}, {"debit", 101, 3000}});

        const LedgerData data = read_ok(QStringLiteral("901"), "2024-02-01", LEDGER_OPEN_END);
        QCOMPARE(data.is_debit_balance_account, debit_side);
        QCOMPARE(data.opening_balance, opening);
        QCOMPARE(data.transactions.size(), std::size_t(1));
        QCOMPARE(data.transactions.front().balance, closing);
    }

    void resolves_label_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name"); // empty: no account

        QTest::newRow("full label") << "101 - 現金"
                                    << "現金";
        QTest::newRow("code alone") << "101"
                                    << "現金";
        QTest::newRow("another name") << "101 - 普通預金"
                                      << "現金";
        QTest::newRow("full-width digits") << QString::fromUtf8("１０１") << "現金";
        QTest::newRow("blanks and zeros") << QString::fromUtf8("\u3000 0101 - 現金") << "現金";
        QTest::newRow("separator without blanks") << "101-現金"
                                                  << "";
        QTest::newRow("name alone") << "現金"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no such code") << "999 - 雑費"
                                      << "";
        QTest::newRow("code of another book") << "950"
                                              << "";
        QTest::newRow("too large") << "9223372036854775808 - 現金"
                                   << "";
        QTest::newRow("largest code") << "9223372036854775807"
                                      << "最大";
    }

    void resolves_label()
    {
        QFETCH(QString, label);
        QFETCH(QString, name);

        TempBook book;
        book.add_account(1, MAX, QStringLiteral("最大"), QStringLiteral("資産"));
        const qint64 other = book.add_empty_book(QStringLiteral("別帳簿"));
        book.add_account(other, 950, QStringLiteral("別の科目"), QStringLiteral("資産"));

        const LedgerResult result = read_ledger_data(DB_PATH, 1, label, LEDGER_OPEN_START, LEDGER_OPEN_END);
        if (name.isEmpty()) {
            QVERIFY(!result.data);
            QCOMPARE(result.failure, LedgerFailure::AccountNotFound);
        } else {
            QVERIFY2(result.data, qPrintable(result.error));
            QCOMPARE(result.data->account_name, name);
        }
    }

    void absent_book_finds_no_account()
    {
        TempBook book;
        const LedgerResult result = read_ledger_data(DB_PATH, std::nullopt, "101", LEDGER_OPEN_START, LEDGER_OPEN_END);
        QVERIFY(!result.data);
        QCOMPARE(result.failure, LedgerFailure::AccountNotFound);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("start");
        QTest::addColumn<LedgerFailure>("failure");
        QTest::addColumn<QString>("error");

        const QString max = QString::number(MAX);
        // The running balance would pass the largest amount.
        QTest::newRow("running balance")
            << QStringLiteral("debit 101 %1; credit 401 %1; debit 101 1; credit 401 1").arg(max) << LEDGER_OPEN_START
            << LedgerFailure::Overflow << "";
        QTest::newRow("running balance below the range")
            << QStringLiteral("credit 101 %1; debit 401 %1; credit 101 2; debit 401 2").arg(max) << LEDGER_OPEN_START
            << LedgerFailure::Overflow << "";
        // SQLite refuses the sum itself: the same overflow as the balance's own.
        QTest::newRow("sum before the period") << QStringLiteral("debit 101 %1; debit 101 1; credit 401 1").arg(max)
                                               << "2099-01-01" << LedgerFailure::Overflow << "";
        // Each sum fits, their difference does not (a negative amount, as an imported book may hold).
        QTest::newRow("opening balance") << QStringLiteral("debit 101 %1; credit 101 -1").arg(max) << "2099-01-01"
                                         << LedgerFailure::Overflow << "";
    }

    void failures()
    {
        QFETCH(QString, lines);
        QFETCH(QString, start);
        QFETCH(LedgerFailure, failure);
        QFETCH(QString, error);

        TempBook book;
        book.add_entry(1, "2024-01-01", QStringLiteral("大きな額"), parse_lines(lines));
        const LedgerResult result = read_ledger_data(DB_PATH, 1, "101", start, LEDGER_OPEN_END);
        QVERIFY(!result.data);
        QCOMPARE(result.failure, failure);
        QCOMPARE(result.error, error);
    }

    void database_error_carries_sqlite_text()
    {
        TempBook book;
        book.exec("DROP TABLE journal_details");
        const LedgerResult result = read_ledger_data(DB_PATH, 1, "101", LEDGER_OPEN_START, LEDGER_OPEN_END);
        QVERIFY(!result.data);
        QCOMPARE(result.failure, LedgerFailure::Database);
        QCOMPARE(result.error, QStringLiteral("no such table: journal_details"));
    }
};

QTEST_MAIN(TestLedgerData)
#include "test_ledger_data.moc"
