/*
 * Tests the trial balance reader against figures worked out by hand, against a slower calculation
 * made account by account, and on input that must fail. Each test fills a temporary book and reads
 * it through DB_PATH, which leads to that book's database. The report is flattened to lines of
 * text, so accounts, their order, group totals and grand totals are compared together. A read that
 * should succeed goes through a helper that stops the program on failure, while the failure tests
 * call the reader directly.
 */
#include "common/category.h"
#include "reports/trial_balance_data.h"
#include "storage/app_paths.h"
#include "support/temp_book.h"

#include <QRandomGenerator>
#include <QTest>

#include <limits>

// Lets the failure code serve as a column of test data. The macro belongs outside any namespace.
Q_DECLARE_METATYPE(TrialBalanceFailure)

namespace {

const qint64 MAX = std::numeric_limits<qint64>::max();

// The report as lines: "category: name debit credit" per account, then "category total debit credit",
// then "grand debit credit".
QStringList report_of(const TrialBalanceData& data)
{
    QStringList lines;
    // Totals are printed as the reader returned them, not added up here, so a wrong total shows
    // even when the accounts are right.
    for (const TrialBalanceGroup& group : data.groups) {
        for (const TrialBalanceAccount& account : group.accounts)
            lines.append(QStringLiteral("%1: %2 %3 %4")
                             .arg(group.category, account.name)
                             .arg(account.debit)
                             .arg(account.credit));
        lines.append(
            QStringLiteral("%1 total %2 %3").arg(group.category).arg(group.total_debit).arg(group.total_credit));
    }
    lines.append(QStringLiteral("grand %1 %2").arg(data.grand_debit).arg(data.grand_credit));
    return lines;
}

// The same report computed the slow way: each account of the book alone, in code order.
QStringList per_account_report(const TempBook& book, qint64 book_id, const QString& end_date)
{
    // Keyed by the category's place from 1 to 5. Accounts arrive in code order, so within a
    // category they stay in that order whatever their codes are.
    QMap<int, QStringList> rows;
    QMap<int, std::pair<qint64, qint64>> totals;
    // The condition names the account and the date but not the entry's book, so a line counts for
    // its account even inside another book's entry. SUM over no rows is NULL, which COALESCE turns
    // into 0.
    const QString sum = QStringLiteral(
        "SELECT COALESCE(SUM(jd.amount), 0) FROM journal_details jd JOIN journal_entries je ON je.id = jd.entry_id "
        "WHERE jd.account_id = ? AND jd.type = ? AND je.entry_date <= ?");
    for (const QStringList& account :
         book.rows("SELECT id, name, category FROM accounts WHERE book_id = ? ORDER BY code", {book_id})) {
        const int order = category_order(account.at(2));
        // Place 0 means the category is not a known one; such an account appears neither in a row
        // nor in a total.
        if (order == 0)
            continue;
        const qint64 debit = book.count(sum, {account.at(0).toLongLong(), "debit", end_date});
        const qint64 credit = book.count(sum, {account.at(0).toLongLong(), "credit", end_date});
        const bool debit_side = is_debit_balance_account(account.at(2));
        // The account's normal side is positive. A liability with 500 debited and nothing credited
        // gives 0 - 500 = -500, which stays in the credit column as a negative figure.
        const qint64 balance = debit_side ? debit - credit : credit - debit;
        // An account whose debits and credits cancel is left out, just like one without lines.
        if (balance == 0)
            continue;
        const qint64 row_debit = debit_side ? balance : 0;
        const qint64 row_credit = debit_side ? 0 : balance;
        rows[order].append(
            QStringLiteral("%1: %2 %3 %4").arg(account.at(2), account.at(1)).arg(row_debit).arg(row_credit));
        // Plain addition is enough here: the random entries debit at most 150 times 3 times
        // 100000, far below the 64-bit limit.
        totals[order].first += row_debit;
        totals[order].second += row_credit;
    }
    QStringList lines;
    qint64 grand_debit = 0;
    qint64 grand_credit = 0;
    // Runs over all five places, not over the map's keys, so a category without accounts still
    // gets its total line with zeros.
    for (int order = 1; order <= 5; ++order) {
        lines += rows.value(order);
        lines.append(QStringLiteral("%1 total %2 %3")
                         .arg(categories().at(order - 1))
                         .arg(totals.value(order).first)
                         .arg(totals.value(order).second));
        grand_debit += totals.value(order).first;
        grand_credit += totals.value(order).second;
    }
    lines.append(QStringLiteral("grand %1 %2").arg(grand_debit).arg(grand_credit));
    return lines;
}

// The book id may also be empty, as the test of an absent book uses it. QVERIFY cannot be used
// here, because it leaves by a plain return and this function has to return a value.
TrialBalanceData read_ok(const QString& end_date, const BookId& book_id = 1)
{
    TrialBalanceResult result = read_trial_balance(DB_PATH, book_id, end_date);
    if (!result.data)
        qFatal("trial balance failed: %s", qPrintable(result.error));
    return *result.data;
}

} // namespace

class TestTrialBalanceData : public QObject {
    Q_OBJECT

private slots:
    void groups_balances_by_category()
    {
        TempBook book;
        book.add_account(1, 901, QStringLiteral("仮勘定"), QStringLiteral("その他"));
        book.add_entry(1, "2024-01-01", QStringLiteral("元入"), {{"debit", 101, 1000}, {"credit", 301, 1000}});
        // A liability paid beyond what was owed: a negative balance in its own column.
        book.add_entry(1, "2024-02-01", QStringLiteral("支払"), {{"debit", 201, 500}, {"credit", 101, 500}});
        // Debits and credits that cancel out.
        book.add_entry(1, "2024-03-01", QStringLiteral("振替"), {{"debit", 102, 300}, {"credit", 102, 300}});
        // Dated on the last day of the report, so it shows that the end date is included; the
        // entry of the next day must be left out.
        book.add_entry(1, "2024-12-31", QStringLiteral("給料"), {{"debit", 501, 200}, {"credit", 101, 200}});
        book.add_entry(1, "2025-01-01", QStringLiteral("翌年"), {{"debit", 511, 999}, {"credit", 101, 999}});
        // An account of no known category is left out, so the totals disagree.
        book.add_entry(1, "2024-06-01", QStringLiteral("仮"), {{"debit", 901, 50}, {"credit", 401, 50}});

        // Cash is 1000 - 500 - 200 = 300. With 200 of expenses the debits come to 500; the credits
        // are -500 + 1000 + 50 = 550. The difference of 50 is the line on account 901, and account
        // 102 is missing because its balance is 0.
        QCOMPARE(report_of(read_ok("2024-12-31")), QStringList({
                                                       "資産: 現金 300 0",
                                                       "資産 total 300 0",
                                                       "負債: 買掛金 0 -500",
                                                       "負債 total 0 -500",
                                                       "純資産: 元入金 0 1000",
                                                       "純資産 total 0 1000",
                                                       "収益: 農産物売上 0 50",
                                                       "収益 total 0 50",
                                                       "費用: 雇人費 200 0",
                                                       "費用 total 200 0",
                                                       "grand 500 550",
                                                   }));
        // Before the first entry no account has a balance, yet all five categories keep their
        // total lines.
        QCOMPARE(report_of(read_ok("2023-12-31")), QStringList({"資産 total 0 0", "負債 total 0 0", "純資産 total 0 0",
                                                                "収益 total 0 0", "費用 total 0 0", "grand 0 0"}));
    }

    void matches_per_account_sums()
    {
        TempBook book;
        const qint64 other = book.add_book_with_chart(QStringLiteral("第二帳簿"));
        book.add_account(1, 901, QStringLiteral("未分類"), QStringLiteral("雑"));
        // A liability with a code above all others of the chart, so grouping has to follow the
        // category and not the range of the code.
        book.add_account(1, 902, QStringLiteral("前受金"), QStringLiteral("負債"));
        // Codes of both books first, then the two that only this book has.
        QList<qint64> codes;
        for (const QStringList& row : book.rows("SELECT code FROM accounts WHERE book_id = 1 ORDER BY id"))
            codes.append(row.at(0).toLongLong());
        // The two accounts just added have the highest ids and so come last; cutting them off
        // leaves the codes that the second book also has.
        const int shared_codes = int(codes.size()) - 2;

        QRandomGenerator random(20240401);
        for (int i = 0; i < 150; ++i) {
            // Every fifth entry goes to the second book, 30 of the 150.
            const qint64 book_id = i % 5 == 4 ? other : 1;
            const int choices = book_id == 1 ? int(codes.size()) : shared_codes;
            // The largest offset is 899 days, which gives 2025-06-18. That date is also one of the
            // end dates below, so the edge of the range is tested.
            const QString date = QDate(2023, 1, 1).addDays(random.bounded(900)).toString(Qt::ISODate);
            QList<TestLine> lines;
            qint64 total = 0;
            for (int n = 1 + random.bounded(3); n > 0; --n) {
                const qint64 amount = 1 + random.bounded(100000);
                lines.append({"debit", codes.at(random.bounded(choices)), amount});
                total += amount;
            }
            // One credit line for the sum of the debits balances the entry. It may fall on an
            // account that was also debited.
            lines.append({"credit", codes.at(random.bounded(choices)), total});
            book.add_entry(book_id, date, QStringLiteral("取引%1").arg(i), lines);
        }
        // Lines that only an imported book could hold: a type of neither side, and a line of
        // this book's account inside another book's entry.
        book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) "
                  "SELECT MIN(id), ?, 'memo', 77 FROM journal_entries WHERE book_id = 1",
                  {book.account_id(101)});
        // The 66 belongs in the first book's report, because the comparison goes by the account;
        // the second book's report must not show it.
        book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) "
                  "SELECT MIN(id), ?, 'debit', 66 FROM journal_entries WHERE book_id = ?",
                  {book.account_id(102), other});

        for (const QString end : {"2022-12-31", "2023-06-30", "2024-01-01", "2025-06-18", "9999-12-31"}) {
            QCOMPARE(report_of(read_ok(end)), per_account_report(book, 1, end));
            QCOMPARE(report_of(read_ok(end, other)), per_account_report(book, other, end));
        }
    }

    void absent_book_has_no_rows()
    {
        TempBook book;
        // The database holds an entry, so a reader that ignored the absent book id would return
        // figures instead of zeros.
        book.add_entry(1, "2024-01-01", QStringLiteral("元入"), {{"debit", 101, 1000}, {"credit", 301, 1000}});
        const TrialBalanceData data = read_ok("9999-12-31", std::nullopt);
        QCOMPARE(report_of(data).last(), QStringLiteral("grand 0 0"));
        for (const TrialBalanceGroup& group : data.groups)
            QVERIFY(group.accounts.empty());
    }

    // Each row overflows one step later than the row before: in the sum, the balance, the group
    // and the grand total. All steps before it still fit.
    void failures_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<TrialBalanceFailure>("failure");
        QTest::addColumn<QString>("error");

        const QString max = QString::number(MAX);
        QTest::newRow("sum of one account")
            << QStringLiteral("debit 101 %1; debit 101 1").arg(max) << TrialBalanceFailure::Overflow << "";
        // Both sums fit, but debits less credits is MAX - (-1), which is MAX + 1.
        QTest::newRow("balance of one account")
            << QStringLiteral("debit 101 %1; credit 101 -1").arg(max) << TrialBalanceFailure::Overflow << "";
        QTest::newRow("group total") << QStringLiteral("debit 101 %1; debit 102 1").arg(max)
                                     << TrialBalanceFailure::Overflow << "";
        // The accounts belong to different categories, so each group total fits and only adding
        // the groups overflows.
        QTest::newRow("grand total") << QStringLiteral("debit 101 %1; debit 501 1").arg(max)
                                     << TrialBalanceFailure::Overflow << "";
    }

    void failures()
    {
        QFETCH(QString, lines);
        QFETCH(TrialBalanceFailure, failure);
        QFETCH(QString, error);

        TempBook book;
        QList<TestLine> parsed;
        for (const QString& part : lines.split(u';')) {
            // Splitting at ';' leaves a space before the second line's text; skipping empty parts
            // drops it, so the words are side, code and amount.
            const QStringList words = part.split(u' ', Qt::SkipEmptyParts);
            parsed.append({words.at(0), words.at(1).toLongLong(), words.at(2).toLongLong()});
        }
        // All lines go into one entry that does not balance, so the overflow comes from the
        // figures named in the row alone.
        book.add_entry(1, "2024-01-01", QStringLiteral("大きな額"), parsed);
        const TrialBalanceResult result = read_trial_balance(DB_PATH, 1, "2024-12-31");
        QVERIFY(!result.data);
        QCOMPARE(result.failure, failure);
        QCOMPARE(result.error, error);
    }

    void database_error_carries_sqlite_text()
    {
        TempBook book;
        // Removes a table the report has to read, so the query itself fails.
        book.exec("DROP TABLE journal_entries");
        const TrialBalanceResult result = read_trial_balance(DB_PATH, 1, "2024-12-31");
        QVERIFY(!result.data);
        QCOMPARE(result.failure, TrialBalanceFailure::Database);
        // SQLite's message must arrive unchanged, without any text put before or after it.
        QCOMPARE(result.error, QStringLiteral("no such table: journal_entries"));
    }
};

QTEST_MAIN(TestTrialBalanceData)
#include "test_trial_balance_data.moc"
