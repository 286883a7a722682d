#include "journal/business_share.h"

#include "support/temp_book.h"

#include <QTest>

#include <limits>

class TestBusinessShare : public QObject {
    Q_OBJECT

private slots:
    void split_rounds_the_business_part_down_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<int>("percent");
        QTest::addColumn<qint64>("business");
        QTest::addColumn<qint64>("personal");
        QTest::newRow("1,001 at 40%") << qint64(1001) << 40 << qint64(400) << qint64(601);
        QTest::newRow("exact") << qint64(10000) << 40 << qint64(4000) << qint64(6000);
        QTest::newRow("one yen") << qint64(1) << 40 << qint64(0) << qint64(1);
        QTest::newRow("99 at 99%") << qint64(99) << 99 << qint64(98) << qint64(1);
        QTest::newRow("999 at 33%") << qint64(999) << 33 << qint64(329) << qint64(670);
        QTest::newRow("all business") << qint64(12345) << 100 << qint64(12345) << qint64(0);
        QTest::newRow("1%") << qint64(199) << 1 << qint64(1) << qint64(198);
        QTest::newRow("zero") << qint64(0) << 50 << qint64(0) << qint64(0);
        QTest::newRow("negative mirrors") << qint64(-1001) << 40 << qint64(-400) << qint64(-601);
        // amount × percent would leave 64 bits here; the split must not.
        QTest::newRow("largest amount") << std::numeric_limits<qint64>::max() << 99 << qint64(9131138316486228048)
                                        << qint64(92233720368547759);
        QTest::newRow("smallest amount") << std::numeric_limits<qint64>::min() << 50 << qint64(-4611686018427387904)
                                         << qint64(-4611686018427387904);
    }

    void split_rounds_the_business_part_down()
    {
        QFETCH(qint64, amount);
        QFETCH(int, percent);
        QFETCH(qint64, business);
        QFETCH(qint64, personal);
        const ShareSplit split = split_by_share(amount, percent);
        QCOMPARE(split.business, business);
        QCOMPARE(split.personal, personal);
    }

    void splits_always_add_up()
    {
        for (qint64 amount = 0; amount <= 1000; ++amount) {
            for (int percent = 1; percent <= 100; ++percent) {
                const ShareSplit split = split_by_share(amount, percent);
                QCOMPARE(split.business + split.personal, amount);
                QVERIFY(split.business >= 0 && split.personal >= 0);
                // Rounded down: the exact business part is at most one yen above.
                QVERIFY(split.business * 100 <= amount * percent);
                QVERIFY((split.business + 1) * 100 > amount * percent);
            }
        }
    }

    void lines_split_on_the_same_side_data()
    {
        QTest::addColumn<QString>("personal_label");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("expected");
        const QString power = QStringLiteral("515 - 動力光熱費");
        const QString bank = QStringLiteral("102 - 普通預金");
        const QString drawings = QStringLiteral("312 - 事業主貸");
        QTest::newRow("split") << drawings << QStringList{power + "=1001", bank + "=500"}
                               << QStringList{power + "=400", drawings + "=601", bank + "=500"};
        QTest::newRow("business part zero") << drawings << QStringList{power + "=1"} << QStringList{drawings + "=1"};
        QTest::newRow("not a number stays")
            << drawings << QStringList{power + "=abc", power + "="} << QStringList{power + "=abc", power + "="};
        QTest::newRow("no 事業主貸 in the book")
            << QString() << QStringList{power + "=1001"} << QStringList{power + "=1001"};
        QTest::newRow("account without share")
            << drawings << QStringList{bank + "=1001"} << QStringList{bank + "=1001"};
        QTest::newRow("100% stays whole") << drawings << QStringList{QStringLiteral("516 - 燃料費=800")}
                                          << QStringList{QStringLiteral("516 - 燃料費=800")};
    }

    void lines_split_on_the_same_side()
    {
        QFETCH(QString, personal_label);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, expected);
        ShareTable shares;
        shares.personal_label = personal_label;
        shares.percent_by_code = {{515, 40}, {516, 100}};
        QList<JournalLineInput> input;
        for (const QString& line : lines)
            input.append({line.section(u'=', 0, 0), line.section(u'=', 1)});
        QStringList got;
        for (const JournalLineInput& line : split_lines_by_share(input, shares))
            got.append(line.account + u'=' + line.amount);
        QCOMPARE(got, expected);
    }

    void share_outside_range_is_refused_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString range = QStringLiteral("事業割合（%）は 1〜100 の整数で入力してください。");
        QTest::newRow("0") << qint64(515) << "0" << range;
        QTest::newRow("101") << qint64(515) << "101" << range;
        QTest::newRow("negative") << qint64(515) << "-40" << range;
        QTest::newRow("fraction") << qint64(515) << "40.5" << range;
        QTest::newRow("words") << qint64(515) << "四十" << range;
        QTest::newRow("not an expense") << qint64(101) << "40"
                                        << QStringLiteral("按分は費用の勘定科目にだけ設定できます。");
        QTest::newRow("no such account") << qint64(999) << "40" << QStringLiteral("勘定科目が見つかりません。");
    }

    void share_outside_range_is_refused()
    {
        QFETCH(qint64, code);
        QFETCH(QString, text);
        QFETCH(QString, error);
        TempBook book;
        QVERIFY(set_business_share(book.path, 1, 515, QStringLiteral("30")));
        const Status refused = set_business_share(book.path, 1, code, text);
        QVERIFY(!refused);
        QCOMPARE(refused.error(), error);
        QCOMPARE(book.rows("SELECT account_id, percent FROM business_shares"),
                 (QList<QStringList>{{QString::number(book.account_id(515)), "30"}}));
    }

    void shares_are_set_changed_cleared_and_go_with_the_account()
    {
        TempBook book;
        // Full-width digits are read as typed elsewhere in the program.
        QVERIFY(set_business_share(book.path, 1, 515, QStringLiteral("４０")));
        QVERIFY(set_business_share(book.path, 1, 524, QStringLiteral("100")));
        QVERIFY(set_business_share(book.path, 1, 524, QStringLiteral("70")));
        const auto shares = load_share_table(book.path, 1);
        QVERIFY(shares);
        QCOMPARE(shares->percent_by_code, (QHash<qint64, int>{{515, 40}, {524, 70}}));
        QCOMPARE(shares->personal_label, QStringLiteral("312 - 事業主貸"));
        // Another book's shares are its own.
        const qint64 other = book.add_book_with_chart(QStringLiteral("別帳簿"));
        QVERIFY(load_share_table(book.path, other)->percent_by_code.isEmpty());

        QVERIFY(set_business_share(book.path, 1, 524, QStringLiteral(" ")));
        QCOMPARE(load_business_shares(book.path, 1)->size(), 1);

        SQLite::Database db = book.open();
        db.exec("PRAGMA foreign_keys = ON");
        db.exec("DELETE FROM accounts WHERE book_id = 1 AND code = 515");
        QCOMPARE(book.count("SELECT COUNT(*) FROM business_shares"), 0);
    }
};

QTEST_APPLESS_MAIN(TestBusinessShare)
#include "test_business_share.moc"
