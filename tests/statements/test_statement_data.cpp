#include "statement_example.h"
#include "statements/statement_data.h"
#include "statements/statement_store.h"
#include "support/temp_book.h"

#include <QRegularExpression>
#include <QTest>

#include <limits>

namespace {

const qint64 MAX = std::numeric_limits<qint64>::max();

using Amounts = QMap<QString, qint64>;

// The page-1 rows as "number name amount", blank rows included.
QStringList income_text(const StatementData& data)
{
    QStringList lines;
    for (const IncomeRow& row : data.income)
        lines.append(QStringLiteral("%1 %2 %3").arg(row.number, row.name).arg(row.amount));
    return lines;
}

// The page-4 rows with a figure as "name opening closing" ("-" for an empty column).
QStringList balance_text(const std::vector<BalanceRow>& rows)
{
    QStringList lines;
    const auto figure = [](const std::optional<qint64>& value) {
        return value ? QString::number(*value) : QStringLiteral("-");
    };
    for (const BalanceRow& row : rows) {
        if (row.opening.value_or(0) == 0 && row.closing.value_or(0) == 0 && !row.total)
            continue;
        lines.append(QStringLiteral("%1 %2 %3").arg(row.name, figure(row.opening), figure(row.closing)));
    }
    return lines;
}

StatementData statement_of(const TempBook& book, int year, qint64 book_id = 1)
{
    const StatementResult result = read_statement(book.path, book_id, year);
    if (!result.data)
        qFatal("statement failed: %s", qPrintable(result.error));
    return *result.data;
}

AccountFigures figures(qint64 code, const char* key, qint64 year_debit, qint64 year_credit, qint64 opening_debit = 0,
                       qint64 opening_credit = 0)
{
    AccountFigures account;
    account.id = code;
    account.code = code;
    account.name = QStringLiteral("科目%1").arg(code);
    account.key = QLatin1String(key);
    account.year_debit = year_debit;
    account.year_credit = year_credit;
    account.opening_debit = opening_debit;
    account.opening_credit = opening_credit;
    account.has_year_lines = year_debit != 0 || year_credit != 0;
    return account;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<AccountFigures>)

class TestStatementData : public QObject {
    Q_OBJECT

private slots:
    void example_year_end_to_end()
    {
        TempBook book;
        add_example_entries(book);
        const StatementData data = statement_of(book, 2025);
        const Amounts expected = {
            {"APF00110", 1200000}, {"APF00120", 20000},  {"APF00130", 50000},   {"APF00140", 1270000},
            {"APF00160", 0},       {"APF00170", 0},      {"APF00180", 1270000}, {"APF00210", 80000},
            {"APF00230", 150000},  {"APF00290", 30000},  {"APF00320", 100000},  {"APF00330", 60000},
            {"APF00340", 120000},  {"APF00380", 0},      {"APF00390", 12000},   {"APF00400", 552000},
            {"APF00450", 552000},  {"APF00460", 718000}, {"APF00510", 0},       {"APF00560", 0},
            {"APF00570", 718000},  {"APF00580", 650000}, {"APF00600", 68000},
        };
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(data.amount(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(data.amount(it.key()))));
        QCOMPARE(income_text(data).first(), QStringLiteral("① 販売金額 1200000"));
        QVERIFY(income_text(data).contains(QStringLiteral("㉚ 雑費 12000")));
        QCOMPARE(balance_text(data.assets),
                 QStringList({"現金 400000 170000", "普通預金 900000 1540000", "車両運搬具 600000 500000",
                              "事業主貸 - 320000", "合計 1900000 2530000"}));
        QCOMPARE(balance_text(data.liabilities),
                 QStringList({"借入金 300000 200000", "事業主借 - 12000", "元入金 1600000 1600000",
                              "青色申告特別控除前の所得金額 - 718000", "合計 1900000 2530000"}));
        QVERIFY(data.opening_balanced() && data.closing_balanced());
        QVERIFY(data.unmapped.isEmpty());
        QCOMPARE(data.next_year_capital, 2010000);

        QVERIFY(save_deduction(book.path, 1, 2025, 100000));
        const StatementData ten = statement_of(book, 2025);
        QCOMPARE(ten.amount("APF00580"), 100000);
        QCOMPARE(ten.amount("APF00600"), 618000);
        // The choice belongs to its year only.
        QCOMPARE(statement_of(book, 2024).deduction_choice, 650000);

        const StatementData next = statement_of(book, 2026);
        QCOMPARE(next.liabilities.at(next.liabilities.size() - 3).name, QStringLiteral("元入金"));
        QCOMPARE(next.liabilities.at(next.liabilities.size() - 3).opening, 2010000);
        QCOMPARE(next.amount("APF00230"), 5000);
    }

    void formulas_data()
    {
        QTest::addColumn<std::vector<AccountFigures>>("accounts");
        QTest::addColumn<qint64>("deduction");
        QTest::addColumn<Amounts>("expected");

        // ⑦ = ④ − ⑤ + ⑥: the opening stock is taken off, the closing stock added.
        QTest::newRow("inventory of farm products")
            << std::vector<AccountFigures>{figures(401, "APF00110", 0, 1000), figures(535, "APF00160", 100, 0),
                                           figures(406, "APF00170", 0, 300)}
            << qint64(650000) << Amounts{{"APF00140", 1000}, {"APF00160", 100}, {"APF00170", 300}, {"APF00180", 1200}};
        // ㉟ = ㉛ + ㉜ − ㉝ − ㉞.
        QTest::newRow("other inventory and rearing costs")
            << std::vector<AccountFigures>{figures(511, "APF00210", 500, 0), figures(536, "APF00420", 70, 0),
                                           figures(407, "APF00430", 0, 20), figures(600, "APF00440", 0, 5)}
            << qint64(650000) << Amounts{{"APF00400", 500}, {"APF00450", 545}, {"APF00460", -545}};
        // ㊻ = ㊱ + ㊵ − ㊺.
        QTest::newRow("reversals and provisions")
            << std::vector<AccountFigures>{figures(401, "APF00110", 0, 2000000), figures(700, "APF00490", 0, 30000),
                                           figures(701, "APF00500", 0, 4000),    figures(534, "APF00530", 900000, 0),
                                           figures(504, "APF00540", 25000, 0),   figures(702, "APF00550", 1000, 0)}
            << qint64(650000)
            << Amounts{{"APF00510", 34000},
                       {"APF00560", 926000},
                       {"APF00570", 1108000},
                       {"APF00580", 650000},
                       {"APF00600", 458000}};
        QTest::newRow("deduction capped by the income")
            << std::vector<AccountFigures>{figures(401, "APF00110", 0, 300000)} << qint64(650000)
            << Amounts{{"APF00570", 300000}, {"APF00580", 300000}, {"APF00600", 0}};
        QTest::newRow("55万円") << std::vector<AccountFigures>{figures(401, "APF00110", 0, 3000000)} << qint64(550000)
                                << Amounts{{"APF00580", 550000}, {"APF00600", 2450000}};
        QTest::newRow("loss year")
            << std::vector<AccountFigures>{figures(401, "APF00110", 0, 100000), figures(512, "APF00230", 400000, 0)}
            << qint64(650000)
            << Amounts{{"APF00460", -300000}, {"APF00570", -300000}, {"APF00580", 0}, {"APF00600", -300000}};
        // A refund booked on an expense account reduces the line, a return on sales the sales.
        QTest::newRow("movements against the line's side")
            << std::vector<AccountFigures>{figures(401, "APF00110", 200, 1000), figures(512, "APF00230", 300, 500)}
            << qint64(650000) << Amounts{{"APF00110", 800}, {"APF00230", -200}, {"APF00460", 1000}};
        // Opening balances play no part on page 1.
        QTest::newRow("earlier years left out")
            << std::vector<AccountFigures>{figures(401, "APF00110", 0, 10, 0, 999),
                                           figures(512, "APF00230", 3, 0, 77, 0)}
            << qint64(650000) << Amounts{{"APF00110", 10}, {"APF00230", 3}, {"APF00570", 7}};
    }

    void formulas()
    {
        QFETCH(std::vector<AccountFigures>, accounts);
        QFETCH(qint64, deduction);
        QFETCH(Amounts, expected);
        const StatementResult result = compute_statement(accounts, 2025, deduction);
        QVERIFY(result.data);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(result.data->amount(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(result.data->amount(it.key()))));
    }

    void year_boundary()
    {
        TempBook book;
        book.add_entry(1, "2024-12-31", {}, {debit(101, 1), credit(401, 1)});
        book.add_entry(1, "2025-01-01", {}, {debit(101, 10), credit(401, 10)});
        book.add_entry(1, "2025-12-31", {}, {debit(101, 100), credit(401, 100)});
        book.add_entry(1, "2026-01-01", {}, {debit(101, 1000), credit(401, 1000)});
        const StatementData data = statement_of(book, 2025);
        QCOMPARE(data.amount("APF00110"), 110);
        QCOMPARE(data.assets.front().name, QStringLiteral("現金"));
        QCOMPARE(data.assets.front().opening, 1);
        QCOMPARE(data.assets.front().closing, 111);
        QVERIFY(data.closing_balanced());
    }

    void unmapped_account_named()
    {
        TempBook book;
        book.add_account(1, 160, QStringLiteral("貸付用口座"), QStringLiteral("資産"));
        book.add_account(1, 170, QStringLiteral("使わない科目"), QStringLiteral("資産"));
        book.add_entry(1, "2025-03-01", {}, {debit(160, 5000), credit(401, 5000)});
        const StatementData data = statement_of(book, 2025);
        QCOMPARE(data.unmapped, QStringList({QStringLiteral("160 - 貸付用口座")}));
        QVERIFY(!data.closing_balanced());
        QCOMPARE(data.assets_closing, 0);
        QCOMPARE(data.liabilities_closing, 5000);

        // Mapped, the same account balances the statement.
        QVERIFY(save_statement_line(book.path, 1, book.account_id(160), QStringLiteral("BS_LOANS")));
        const StatementData mapped = statement_of(book, 2025);
        QVERIFY(mapped.unmapped.isEmpty());
        QVERIFY(mapped.closing_balanced());

        // An unmapped account with only an opening balance is named, though the totals agree.
        book.add_account(1, 180, QStringLiteral("古い口座"), QStringLiteral("資産"));
        book.add_entry(1, "2020-01-01", {}, {debit(180, 7), credit(301, 7)});
        const StatementData old = statement_of(book, 2025);
        QCOMPARE(old.unmapped, QStringList({QStringLiteral("180 - 古い口座")}));
        QVERIFY(old.opening_balanced() && old.closing_balanced());
    }

    void more_than_four_written_in_expenses()
    {
        TempBook book;
        book.add_account(1, 540, QStringLiteral("研修費"), QStringLiteral("費用"));
        book.add_account(1, 541, QStringLiteral("会費"), QStringLiteral("費用"));
        QVERIFY(save_statement_line(book.path, 1, book.account_id(540), QStringLiteral("APF00380")));
        QVERIFY(save_statement_line(book.path, 1, book.account_id(541), QStringLiteral("APF00380")));
        // 519 作業委託費, 521 損害保険料, 524 車両費, 526 消耗品費 are written-in rows by default.
        const QList<std::pair<qint64, qint64>> amounts = {{519, 500}, {521, 300}, {524, 40},
                                                          {526, 600}, {540, 300}, {541, 10}};
        for (const auto& [code, amount] : amounts)
            book.add_entry(1, "2025-05-05", {}, {debit(code, amount), credit(101, amount)});
        book.add_entry(1, "2025-05-05", {}, {debit(527, 1000), credit(101, 1000)});
        const StatementData data = statement_of(book, 2025);
        const QStringList rows = income_text(data);
        const int first = int(rows.indexOf(QRegularExpression(QStringLiteral("^㉖ .*"))));
        QCOMPARE(rows.mid(first, 5), QStringList({"㉖ 消耗品費 600", "㉗ 作業委託費 500", "㉘ 損害保険料 300",
                                                  "㉙ 研修費 300", "㉚ 雑費 1050"}));
        QCOMPARE(data.merged_into_misc, QStringList({"車両費", "会費"}));
        QCOMPARE(data.amount("APF00380"), 1700);
        QCOMPARE(data.amount("APF00400"), 2750);
    }

    void capital_over_three_years()
    {
        TempBook book;
        book.add_entry(1, "2023-12-31", QStringLiteral("期首残高"), {debit(101, 1000000), credit(301, 1000000)});
        // 2024: income 300,000, owner takes 100,000 and puts in 20,000.
        book.add_entry(1, "2024-06-01", {}, {debit(101, 500000), credit(401, 500000)});
        book.add_entry(1, "2024-06-02", {}, {debit(512, 200000), credit(101, 200000)});
        book.add_entry(1, "2024-07-01", {}, {debit(312, 100000), credit(101, 100000)});
        book.add_entry(1, "2024-08-01", {}, {debit(525, 20000), credit(311, 20000)});
        // 2025: a loss of 50,000 and more capital put in through the 元入金 account.
        book.add_entry(1, "2025-03-01", {}, {debit(512, 50000), credit(101, 50000)});
        book.add_entry(1, "2025-04-01", {}, {debit(102, 80000), credit(301, 80000)});
        // 2026: nothing but the year itself.
        const StatementData y2024 = statement_of(book, 2024);
        const StatementData y2025 = statement_of(book, 2025);
        const StatementData y2026 = statement_of(book, 2026);
        const auto capital = [](const StatementData& data) {
            for (const BalanceRow& row : data.liabilities)
                if (row.key == QLatin1String("BS_CAPITAL"))
                    return std::pair(row.opening.value_or(-1), row.closing.value_or(-1));
            return std::pair(qint64(-1), qint64(-1));
        };
        QCOMPARE(capital(y2024), std::pair(qint64(1000000), qint64(1000000)));
        QCOMPARE(y2024.amount("APF00570"), 280000);
        QCOMPARE(y2024.next_year_capital, 1000000 + 280000 + 20000 - 100000);
        QCOMPARE(capital(y2025), std::pair(qint64(1200000), qint64(1280000)));
        QCOMPARE(y2025.next_year_capital, 1280000 - 50000);
        QCOMPARE(capital(y2026), std::pair(qint64(1230000), qint64(1230000)));
        for (const StatementData* data : {&y2024, &y2025, &y2026})
            QVERIFY(data->opening_balanced() && data->closing_balanced());
    }

    void too_large_amounts_data()
    {
        QTest::addColumn<QList<TestLine>>("lines");
        QTest::newRow("sum of one account's lines") << QList<TestLine>{debit(101, MAX), credit(401, MAX)};
        QTest::newRow("line total") << QList<TestLine>{debit(101, MAX), credit(402, MAX)};
    }

    void too_large_amounts()
    {
        QFETCH(QList<TestLine>, lines);
        TempBook book;
        book.add_entry(1, "2025-01-01", {}, lines);
        book.add_entry(1, "2025-01-02", {}, {debit(101, 1), credit(401, 1)});
        const StatementResult result = read_statement(book.path, 1, 2025);
        QVERIFY(!result.data);
        QCOMPARE(result.failure, StatementFailure::Overflow);
        QCOMPARE(result.error, QStringLiteral("金額が大きすぎて計算できません。"));
    }

    void years_offered()
    {
        TempBook book;
        QCOMPARE(read_statement_years(book.path, 1, 2026).value(), std::vector<int>({2026}));
        add_example_entries(book);
        book.add_entry(1, "2019-05-05", {}, {debit(101, 1), credit(401, 1)});
        QCOMPARE(read_statement_years(book.path, 1, 2030).value(), std::vector<int>({2019, 2024, 2025, 2026, 2030}));
    }

    void second_book_kept_apart()
    {
        TempBook book;
        const qint64 second = book.add_book_with_chart(QStringLiteral("第二帳簿"));
        add_example_entries(book, second);
        book.add_entry(1, "2025-01-01", {}, {debit(101, 999), credit(401, 999)});
        const StatementData data = statement_of(book, 2025, second);
        QCOMPARE(data.amount("APF00110"), 1200000);
        QCOMPARE(data.amount("APF00570"), 718000);
        QCOMPARE(statement_of(book, 2025, 1).amount("APF00110"), 999);
    }
};

QTEST_APPLESS_MAIN(TestStatementData)
#include "test_statement_data.moc"
