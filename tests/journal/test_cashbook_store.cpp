#include "common/account_label.h"
#include "journal/business_share.h"
#include "journal/cashbook_store.h"
#include "journal/journal_store.h"
#include "storage/app_paths.h"
#include "support/temp_book.h"

#include <QTest>

namespace {

const QString CASH = QStringLiteral("101 - 現金");

QString lines_text(const JournalEntryData& entry)
{
    QStringList parts;
    for (const JournalEntryLine& line : entry.lines)
        parts << QStringLiteral("%1 %2 %3").arg(line.type).arg(line.code).arg(line.amount);
    return entry.date + u'|' + entry.description.value_or(QString()) + u'|' + parts.join(QStringLiteral(", "));
}

QString entry_text(qint64 entry_id)
{
    const auto loaded = load_journal_entry(DB_PATH, entry_id);
    if (!loaded || !loaded.value())
        return QStringLiteral("<none>");
    return lines_text(*loaded.value());
}

// A row as the user reads it: "date|description|counter|receipt|payment|balance", with
// "*" after the counter of a compound row.
QStringList rows_text(const CashbookWindow& window)
{
    QStringList rows;
    for (const CashbookRow& row : window.rows) {
        rows << QStringLiteral("%1|%2|%3%4|%5|%6|%7")
                    .arg(row.date, row.description, row.counter_account, row.compound ? QStringLiteral("*") : QString())
                    .arg(row.receipt)
                    .arg(row.payment)
                    .arg(row.balance);
    }
    return rows;
}

CashbookWindow read_window(const QString& account, const QString& end_month, int min_lines)
{
    const CashbookResult result = read_cashbook_window(DB_PATH, 1, account, end_month, min_lines);
    if (!result.window)
        qFatal("cash book not read: %s", qPrintable(result.error));
    return *result.window;
}

// Five months of 現金: 10,000 brought in January, then receipts and payments.
void write_months(const TempBook& book)
{
    book.add_entry(1, "2024-01-05", QStringLiteral("元入"), {{"debit", 101, 10000}, {"credit", 301, 10000}});
    book.add_entry(1, "2024-02-10", QStringLiteral("種苗"), {{"debit", 511, 3000}, {"credit", 101, 3000}});
    book.add_entry(1, "2024-02-20", QStringLiteral("売上"), {{"debit", 101, 8000}, {"credit", 401, 8000}});
    book.add_entry(1, "2024-03-01", QStringLiteral("肥料"), {{"debit", 512, 2500}, {"credit", 101, 2500}});
    book.add_entry(1, "2024-05-31", QStringLiteral("預入"), {{"debit", 102, 6000}, {"credit", 101, 6000}});
    // Another account's entry inside the window is not a row of 現金.
    book.add_entry(1, "2024-05-15", QStringLiteral("振込"), {{"debit", 102, 700}, {"credit", 401, 700}});
}

} // namespace

class TestCashbookStore : public QObject {
    Q_OBJECT

private slots:
    void money_accounts_are_the_asset_accounts()
    {
        TempBook book;
        const Result<QStringList> labels = load_money_account_labels(DB_PATH, 1);
        QVERIFY(labels);
        QCOMPARE(labels.value().first(), CASH);
        QVERIFY(labels.value().contains(QStringLiteral("102 - 普通預金")));
        QCOMPARE(labels.value().size(),
                 int(book.count("SELECT COUNT(*) FROM accounts WHERE book_id = 1 AND category = '資産'")));
        QVERIFY(!labels.value().contains(QStringLiteral("512 - 肥料費")));
    }

    // A row saved from the cash book is the entry the journal editor saves for the same
    // transaction, and reads back as the row typed.
    void round_trip_data()
    {
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("row");

        QTest::newRow("payment from cash") << CASH << QStringLiteral("512 - 肥料費") << QString()
                                           << QStringLiteral("4,800") << "debit 512 4800, credit 101 4800"
                                           << "512 - 肥料費|0|4800|-4800";
        QTest::newRow("receipt into cash") << CASH << QStringLiteral("401 - 農産物売上") << QStringLiteral("12000")
                                           << QString() << "debit 101 12000, credit 401 12000"
                                           << "401 - 農産物売上|12000|0|12000";
        QTest::newRow("full-width amount") << CASH << QStringLiteral("515 - 動力光熱費") << QString()
                                           << QStringLiteral("３２００") << "debit 515 3200, credit 101 3200"
                                           << "515 - 動力光熱費|0|3200|-3200";
        QTest::newRow("bank account") << QStringLiteral("102 - 普通預金") << CASH << QStringLiteral("50000")
                                      << QString() << "debit 102 50000, credit 101 50000"
                                      << "101 - 現金|50000|0|50000";
        QTest::newRow("full-width grouped")
            << CASH << QStringLiteral("516 - 燃料費") << QString() << QStringLiteral("１，２３４，５６７")
            << "debit 516 1234567, credit 101 1234567"
            << "516 - 燃料費|0|1234567|-1234567";
        QTest::newRow("code only") << CASH << QStringLiteral("512") << QString() << QStringLiteral("100")
                                   << "debit 512 100, credit 101 100"
                                   << "512 - 肥料費|0|100|-100";
    }

    void round_trip()
    {
        QFETCH(QString, money);
        QFETCH(QString, counter);
        QFETCH(QString, receipt);
        QFETCH(QString, payment);
        QFETCH(QString, stored);
        QFETCH(QString, row);
        TempBook book;

        CashbookRowInput input;
        input.row_name = QStringLiteral("新しい行");
        input.date = QStringLiteral("2024-06-01");
        input.description = QStringLiteral("ホームセンター");
        input.counter_account = counter;
        input.receipt = receipt;
        input.payment = payment;
        const JournalSaveOutcome saved = save_cashbook_row(DB_PATH, 1, money, input);
        QCOMPARE(saved.message, QString());
        QCOMPARE(int(saved.kind), int(JournalSaveOutcome::Kind::Saved));
        QCOMPARE(entry_text(saved.entry_id), "2024-06-01|ホームセンター|" + stored);

        // The editor's entry for the same transaction: money on the debit side for a receipt.
        const QString amount = stored.section(u' ', 2, 2).remove(u',');
        const QString counter_label = counter == QStringLiteral("512") ? QStringLiteral("512 - 肥料費") : counter;
        JournalEntryInput editor;
        editor.book_id = 1;
        editor.date = input.date;
        editor.description = input.description;
        editor.debit_lines = {{receipt.isEmpty() ? counter_label : money, amount}};
        editor.credit_lines = {{receipt.isEmpty() ? money : counter_label, amount}};
        const JournalSaveOutcome by_editor = save_journal_entry(DB_PATH, editor);
        QCOMPARE(int(by_editor.kind), int(JournalSaveOutcome::Kind::Saved));
        QCOMPARE(entry_text(by_editor.entry_id), entry_text(saved.entry_id));

        const CashbookWindow window = read_window(money, QString(), 100);
        QCOMPARE(window.rows.size(), std::size_t(2));
        QCOMPARE(window.rows.front().entry_id, saved.entry_id);
        QCOMPARE(rows_text(window).first(), "2024-06-01|ホームセンター|" + row);

        // Editing the row edits its entry, keeping its id.
        input.entry_id = saved.entry_id;
        input.row_name = QStringLiteral("1行目");
        input.description = QStringLiteral("訂正");
        const JournalSaveOutcome edited = save_cashbook_row(DB_PATH, 1, money, input);
        QCOMPARE(int(edited.kind), int(JournalSaveOutcome::Kind::Saved));
        QCOMPARE(edited.entry_id, saved.entry_id);
        QCOMPARE(entry_text(saved.entry_id), "2024-06-01|訂正|" + stored);
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), 2);
    }

    // The 取引先 goes with the row's entry, reads back with the row, and an edit that changes
    // only the 取引先 keeps the lines, the id and the 伝票番号.
    void partner_round_trip_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("shown_after_edit");

        QTest::newRow("partner changed") << QStringLiteral("JAみなみ") << QStringLiteral("JAみなみ")
                                         << QStringLiteral("ホームセンター北") << QStringLiteral("ホームセンター北");
        QTest::newRow("partner removed") << QStringLiteral("JAみなみ") << QStringLiteral("JAみなみ") << QString()
                                         << QString();
        QTest::newRow("partner added") << QString() << QString() << QStringLiteral("　農機店　")
                                       << QStringLiteral("農機店");
    }

    void partner_round_trip()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, edited);
        QFETCH(QString, shown_after_edit);
        TempBook book;

        CashbookRowInput input;
        input.row_name = QStringLiteral("新しい行");
        input.date = QStringLiteral("2024-06-01");
        input.description = QStringLiteral("肥料");
        input.partner = typed;
        input.counter_account = QStringLiteral("512 - 肥料費");
        input.payment = QStringLiteral("2,000");
        const JournalSaveOutcome saved = save_cashbook_row(DB_PATH, 1, CASH, input);
        QCOMPARE(saved.message, QString());
        QCOMPARE(int(saved.kind), int(JournalSaveOutcome::Kind::Saved));
        const auto loaded = load_journal_entry(DB_PATH, saved.entry_id);
        QVERIFY(loaded && loaded.value());
        QCOMPARE(loaded.value()->partner.value_or(QString()), shown);
        const qint64 voucher = loaded.value()->voucher_no;
        QVERIFY(voucher > 0);
        QCOMPARE(read_window(CASH, QString(), 100).rows.front().partner, shown);

        input.entry_id = saved.entry_id;
        input.row_name = QStringLiteral("1行目");
        input.partner = edited;
        const JournalSaveOutcome changed = save_cashbook_row(DB_PATH, 1, CASH, input);
        QCOMPARE(changed.message, QString());
        QCOMPARE(changed.entry_id, saved.entry_id);
        const auto reloaded = load_journal_entry(DB_PATH, saved.entry_id);
        QVERIFY(reloaded && reloaded.value());
        QCOMPARE(reloaded.value()->partner.value_or(QString()), shown_after_edit);
        QCOMPARE(reloaded.value()->voucher_no, voucher);
        QCOMPARE(entry_text(saved.entry_id), QStringLiteral("2024-06-01|肥料|debit 512 2000, credit 101 2000"));
        const CashbookWindow window = read_window(CASH, QString(), 100);
        QCOMPARE(window.rows.size(), std::size_t(1));
        QCOMPARE(window.rows.front().partner, shown_after_edit);
        QCOMPARE(rows_text(window).front(), QStringLiteral("2024-06-01|肥料|512 - 肥料費|0|2000|-2000"));
    }

    // A row on an account with a business share is saved split by 按分 (the business part
    // rounded down, the rest to 312 事業主貸), reads back as one row with the account and the
    // whole amount, and an edit of its amount splits again.
    void share_split_data()
    {
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("edited");

        QTest::newRow("payment 1,001 at 40 %")
            << "40" << QStringLiteral("515 - 動力光熱費") << QString() << QStringLiteral("1,001")
            << "debit 515 400, debit 312 601, credit 101 1001"
            << "515 - 動力光熱費|0|1001|-1001"
            << "debit 515 800, debit 312 1200, credit 101 2000";
        QTest::newRow("code only") << "40" << QStringLiteral("515") << QString() << QStringLiteral("1001")
                                   << "debit 515 400, debit 312 601, credit 101 1001"
                                   << "515 - 動力光熱費|0|1001|-1001"
                                   << "debit 515 800, debit 312 1200, credit 101 2000";
        QTest::newRow("refund at 40 %") << "40" << QStringLiteral("515 - 動力光熱費") << QStringLiteral("1001")
                                        << QString() << "debit 101 1001, credit 515 400, credit 312 601"
                                        << "515 - 動力光熱費|1001|0|1001"
                                        << "debit 101 2000, credit 515 800, credit 312 1200";
        QTest::newRow("1 yen at 40 %: all private") << "40" << QStringLiteral("515 - 動力光熱費") << QString()
                                                    << QStringLiteral("1") << "debit 312 1, credit 101 1"
                                                    << "312 - 事業主貸|0|1|-1"
                                                    << "debit 312 2000, credit 101 2000";
        QTest::newRow("100 % stays whole") << "100" << QStringLiteral("515 - 動力光熱費") << QString()
                                           << QStringLiteral("1001") << "debit 515 1001, credit 101 1001"
                                           << "515 - 動力光熱費|0|1001|-1001"
                                           << "debit 515 2000, credit 101 2000";
    }

    void share_split()
    {
        QFETCH(QString, percent);
        QFETCH(QString, counter);
        QFETCH(QString, receipt);
        QFETCH(QString, payment);
        QFETCH(QString, stored);
        QFETCH(QString, row);
        QFETCH(QString, edited);
        TempBook book;
        QVERIFY(set_business_share(DB_PATH, 1, 515, percent));

        CashbookRowInput input;
        input.row_name = QStringLiteral("新しい行");
        input.date = QStringLiteral("2024-07-31");
        input.description = QStringLiteral("電気代");
        input.counter_account = counter;
        input.receipt = receipt;
        input.payment = payment;
        const JournalSaveOutcome saved = save_cashbook_row(DB_PATH, 1, CASH, input);
        QCOMPARE(saved.message, QString());
        QCOMPARE(entry_text(saved.entry_id), "2024-07-31|電気代|" + stored);
        CashbookWindow window = read_window(CASH, QString(), 100);
        QCOMPARE(rows_text(window), QStringList{"2024-07-31|電気代|" + row});

        // The edit goes through the row as read back.
        input.entry_id = saved.entry_id;
        input.row_name = QStringLiteral("1行目");
        input.counter_account = window.rows.front().counter_account;
        (receipt.isEmpty() ? input.payment : input.receipt) = QStringLiteral("2,000");
        const JournalSaveOutcome changed = save_cashbook_row(DB_PATH, 1, CASH, input);
        QCOMPARE(changed.message, QString());
        QCOMPARE(changed.entry_id, saved.entry_id);
        QCOMPARE(entry_text(saved.entry_id), "2024-07-31|電気代|" + edited);
        QCOMPARE(book.count("SELECT SUM(CASE type WHEN 'debit' THEN amount ELSE -amount END) FROM journal_details"), 0);
        window = read_window(CASH, QString(), 100);
        QCOMPARE(window.rows.size(), std::size_t(1));
        QVERIFY(!window.rows.front().compound);
    }

    // An entry split elsewhere (the editor, a template, another rounding or line order) is a
    // row of the cash book with the shared account as its counter account, editable here.
    void split_entries_are_rows_data()
    {
        QTest::addColumn<QList<TestLine>>("lines");
        QTest::newRow("as the cash book splits")
            << QList<TestLine>{{"credit", 101, 1001}, {"debit", 515, 400}, {"debit", 312, 601}};
        QTest::newRow("事業主貸 first") << QList<TestLine>{
            {"credit", 101, 1001}, {"debit", 312, 601}, {"debit", 515, 400}};
        QTest::newRow("account line last")
            << QList<TestLine>{{"debit", 515, 400}, {"debit", 312, 601}, {"credit", 101, 1001}};
        QTest::newRow("another rounding")
            << QList<TestLine>{{"credit", 101, 1001}, {"debit", 515, 401}, {"debit", 312, 600}};
    }

    void split_entries_are_rows()
    {
        QFETCH(QList<TestLine>, lines);
        TempBook book;
        QVERIFY(set_business_share(DB_PATH, 1, 515, QStringLiteral("40")));
        const qint64 entry = book.add_entry(1, "2024-08-31", QStringLiteral("電気代"), lines);
        const CashbookWindow window = read_window(CASH, QString(), 100);
        QCOMPARE(rows_text(window), QStringList{"2024-08-31|電気代|515 - 動力光熱費|0|1001|-1001"});

        CashbookRowInput input;
        input.entry_id = entry;
        input.row_name = QStringLiteral("1行目");
        input.date = QStringLiteral("2024-08-31");
        input.description = QStringLiteral("電気代");
        input.counter_account = window.rows.front().counter_account;
        input.payment = QStringLiteral("1001");
        const JournalSaveOutcome saved = save_cashbook_row(DB_PATH, 1, CASH, input);
        QCOMPARE(saved.message, QString());
        QCOMPARE(entry_text(entry), QStringLiteral("2024-08-31|電気代|debit 515 400, debit 312 601, credit 101 1001"));
    }

    // The balance runs from the lines before the window; a window holds whole months, the
    // newest ones, with at least the asked number of the account's lines.
    void running_balance_data()
    {
        QTest::addColumn<int>("min_lines");
        QTest::addColumn<QString>("first_month");
        QTest::addColumn<qint64>("opening");
        QTest::addColumn<bool>("has_older");
        QTest::addColumn<QStringList>("rows");

        const QStringList all = {
            "2024-01-05|元入|301 - 元入金|10000|0|10000", "2024-02-10|種苗|511 - 種苗費|0|3000|7000",
            "2024-02-20|売上|401 - 農産物売上|8000|0|15000", "2024-03-01|肥料|512 - 肥料費|0|2500|12500",
            "2024-05-31|預入|102 - 普通預金|0|6000|6500"};
        QTest::newRow("newest month") << 1 << "2024-05" << qint64(12500) << true << all.mid(4);
        QTest::newRow("two lines") << 2 << "2024-03" << qint64(15000) << true << all.mid(3);
        QTest::newRow("a month with two lines") << 3 << "2024-02" << qint64(10000) << true << all.mid(1);
        QTest::newRow("every line") << 5 << "" << qint64(0) << false << all;
        QTest::newRow("more than there are") << 100 << "" << qint64(0) << false << all;
    }

    void running_balance()
    {
        QFETCH(int, min_lines);
        QFETCH(QString, first_month);
        QFETCH(qint64, opening);
        QFETCH(bool, has_older);
        QFETCH(QStringList, rows);
        TempBook book;
        write_months(book);

        const CashbookWindow window = read_window(CASH, QString(), min_lines);
        QCOMPARE(window.account_label, CASH);
        QCOMPARE(window.first_month, first_month);
        QCOMPARE(window.opening_balance, opening);
        QCOMPARE(window.has_older, has_older);
        QCOMPARE(rows_text(window), rows);

        // Without the monthly totals the lines are summed instead, to the same figures.
        // (Written past TempBook, whose writes hold the totals to the lines.)
        book.open().exec("UPDATE account_month_totals SET inexact_lines = 1");
        const CashbookWindow summed = read_window(CASH, QString(), min_lines);
        QCOMPARE(summed.opening_balance, opening);
        QCOMPARE(rows_text(summed), rows);
    }

    // Going back window by window meets every row once, and each window's balance continues
    // the one before it.
    void older_windows_join_up()
    {
        TempBook book;
        write_months(book);
        QStringList joined;
        QString end;
        int windows = 0;
        qint64 next_opening = -1;
        while (true) {
            const CashbookWindow window = read_window(CASH, end, 1);
            if (next_opening >= 0)
                QCOMPARE(window.rows.back().balance, next_opening);
            joined = rows_text(window) + joined;
            ++windows;
            next_opening = window.opening_balance;
            if (!window.has_older)
                break;
            end = window.first_month;
        }
        QCOMPARE(windows, 4); // 2024-05, 2024-03, 2024-02, 2024-01
        QCOMPARE(next_opening, qint64(0));
        QCOMPARE(joined, rows_text(read_window(CASH, QString(), 100)));
    }

    // Entries that are not one line on the account against one other line are shown with
    // their net effect as "複合仕訳" and are not edited from the cash book.
    void compound_entries_data()
    {
        QTest::addColumn<QList<TestLine>>("lines");
        QTest::addColumn<QString>("row");

        QTest::newRow("three lines") << QList<TestLine>{{"credit", 101, 45000},
                                                        {"debit", 501, 30000},
                                                        {"debit", 512, 15000}}
                                     << "複合仕訳*|0|45000|-45000";
        QTest::newRow("two lines on the account")
            << QList<TestLine>{{"debit", 101, 900}, {"credit", 101, 900}} << "複合仕訳*|0|0|0";
        QTest::newRow("two cash lines and one other")
            << QList<TestLine>{{"debit", 101, 1000}, {"debit", 101, 500}, {"credit", 401, 1500}}
            << "複合仕訳*|1500|0|1500";
        QTest::newRow("unequal amounts") << QList<TestLine>{{"debit", 101, 1000}, {"credit", 401, 999}}
                                         << "複合仕訳*|1000|0|1000";
        QTest::newRow("both on one side")
            << QList<TestLine>{{"debit", 101, 300}, {"debit", 512, 300}} << "複合仕訳*|300|0|300";
        // 515 動力光熱費 has a 40 % share here: only its split against 事業主貸 is a row.
        QTest::newRow("share and 事業主貸 on opposite sides")
            << QList<TestLine>{{"credit", 101, 200}, {"debit", 515, 400}, {"credit", 312, 200}}
            << "複合仕訳*|0|200|-200";
        QTest::newRow("事業主貸 with an account without a share")
            << QList<TestLine>{{"credit", 101, 1001}, {"debit", 512, 400}, {"debit", 312, 601}}
            << "複合仕訳*|0|1001|-1001";
        QTest::newRow("two lines on the shared account")
            << QList<TestLine>{{"credit", 101, 1001}, {"debit", 515, 400}, {"debit", 515, 601}}
            << "複合仕訳*|0|1001|-1001";
        QTest::newRow("shared account and 事業主貸 both with the account")
            << QList<TestLine>{{"credit", 101, 1001}, {"debit", 101, 400}, {"debit", 312, 601}}
            << "複合仕訳*|0|601|-601";
    }

    void compound_entries()
    {
        QFETCH(QList<TestLine>, lines);
        QFETCH(QString, row);
        TempBook book;
        QVERIFY(set_business_share(DB_PATH, 1, 515, QStringLiteral("40")));
        const qint64 entry = book.add_entry(1, "2024-04-20", QStringLiteral("まとめ"), lines);
        const QString before = entry_text(entry);

        const CashbookWindow window = read_window(CASH, QString(), 100);
        QCOMPARE(rows_text(window), QStringList{"2024-04-20|まとめ|" + row});
        QVERIFY(window.rows.front().compound);

        CashbookRowInput input;
        input.entry_id = entry;
        input.row_name = QStringLiteral("1行目");
        input.date = QStringLiteral("2024-04-20");
        input.description = QStringLiteral("上書き");
        input.counter_account = QStringLiteral("512 - 肥料費");
        input.payment = QStringLiteral("100");
        const JournalSaveOutcome saved = save_cashbook_row(DB_PATH, 1, CASH, input);
        QCOMPARE(int(saved.kind), int(JournalSaveOutcome::Kind::InvalidInput));
        QCOMPARE(saved.message,
                 QStringLiteral("1行目は出納帳で編集できる仕訳ではありません。仕訳帳で編集してください。"));
        QCOMPARE(entry_text(entry), before);
    }

    // Each fault is reported with the row and the field it lies in, and nothing is stored.
    void bad_rows_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("message");

        const QString fert = QStringLiteral("512 - 肥料費");
        QTest::newRow("no date") << ""
                                 << "肥料" << fert << ""
                                 << "100"
                                 << "3行目の日付: 日付はYYYY-MM-DDの形式で入力してください。";
        QTest::newRow("impossible date") << "2024-02-30"
                                         << "肥料" << fert << ""
                                         << "100"
                                         << "3行目の日付: 日付はYYYY-MM-DDの形式で入力してください。";
        QTest::newRow("no description") << "2024-06-01"
                                        << " " << fert << ""
                                        << "100"
                                        << "3行目の摘要: 摘要を入力してください。";
        QTest::newRow("no counter account") << "2024-06-01"
                                            << "肥料"
                                            << ""
                                            << ""
                                            << "100"
                                            << "3行目の相手科目: 相手科目を選択してください。";
        QTest::newRow("counter account not a label") << "2024-06-01"
                                                     << "肥料"
                                                     << "肥料費"
                                                     << ""
                                                     << "100"
                                                     << "3行目の相手科目: 勘定科目「肥料費」が見つかりません。";
        QTest::newRow("counter account missing") << "2024-06-01"
                                                 << "肥料"
                                                 << "999 - 何か"
                                                 << ""
                                                 << "100"
                                                 << "3行目の相手科目: 勘定科目「999 - 何か」が見つかりません。";
        QTest::newRow("counter account is the money account")
            << "2024-06-01"
            << "両替"
            << "101 - 現金"
            << ""
            << "100"
            << "3行目の相手科目: 相手科目に出納帳の口座は選べません。";
        QTest::newRow("both amounts") << "2024-06-01"
                                      << "肥料" << fert << "100"
                                      << "100"
                                      << "3行目の入金・出金: 入金か出金のどちらか一方に金額を入力してください。";
        QTest::newRow("neither amount") << "2024-06-01"
                                        << "肥料" << fert << ""
                                        << " "
                                        << "3行目の入金・出金: 入金か出金のどちらか一方に金額を入力してください。";
        QTest::newRow("receipt not a number") << "2024-06-01"
                                              << "肥料" << fert << "百円"
                                              << ""
                                              << "3行目の入金: 金額は正の整数で入力してください。";
        QTest::newRow("payment zero") << "2024-06-01"
                                      << "肥料" << fert << ""
                                      << "0"
                                      << "3行目の出金: 金額は正の整数で入力してください。";
        QTest::newRow("payment negative") << "2024-06-01"
                                          << "肥料" << fert << ""
                                          << "-5"
                                          << "3行目の出金: 金額は正の整数で入力してください。";
        QTest::newRow("comma out of place") << "2024-06-01"
                                            << "肥料" << fert << ""
                                            << "3,30"
                                            << "3行目の出金: 金額は正の整数で入力してください。";
        QTest::newRow("two commas") << "2024-06-01"
                                    << "肥料" << fert << ""
                                    << "1,,000"
                                    << "3行目の出金: 金額は正の整数で入力してください。";
        QTest::newRow("payment too large") << "2024-06-01"
                                           << "肥料" << fert << ""
                                           << "99999999999999999999"
                                           << "3行目の出金: 金額が大きすぎます。";
    }

    void bad_rows()
    {
        QFETCH(QString, date);
        QFETCH(QString, description);
        QFETCH(QString, counter);
        QFETCH(QString, receipt);
        QFETCH(QString, payment);
        QFETCH(QString, message);
        TempBook book;
        CashbookRowInput input{std::nullopt, QStringLiteral("3行目"), date, description, counter, receipt, payment, {}};
        const JournalSaveOutcome saved = save_cashbook_row(DB_PATH, 1, CASH, input);
        QCOMPARE(int(saved.kind), int(JournalSaveOutcome::Kind::InvalidInput));
        QCOMPARE(saved.message, message);
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), 0);
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details"), 0);
    }

    void unknown_money_account()
    {
        TempBook book;
        for (const QString& label : {QStringLiteral("999 - 無い"), QStringLiteral("現金")}) {
            const CashbookResult result = read_cashbook_window(DB_PATH, 1, label, QString(), 100);
            QVERIFY(!result.window);
            QCOMPARE(int(result.failure), int(CashbookFailure::AccountNotFound));
        }
    }
};

QTEST_MAIN(TestCashbookStore)
#include "test_cashbook_store.moc"
