#include "common/account_match.h"
#include "common/ui/account_lookup.h"

#include <QAbstractItemModelTester>
#include <QStringListModel>
#include <QTest>

class TestAccountMatch : public QObject {
    Q_OBJECT

private slots:
    void label_matches_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");

        const QString fertiliser = QStringLiteral("512 - 肥料費");
        QTest::newRow("part of the name") << fertiliser << QStringLiteral("肥") << true;
        QTest::newRow("whole code") << fertiliser << QStringLiteral("512") << true;
        QTest::newRow("start of the code") << fertiliser << QStringLiteral("51") << true;
        QTest::newRow("inside the code") << fertiliser << QStringLiteral("12") << true;
        QTest::newRow("end of the name") << fertiliser << QStringLiteral("料費") << true;
        QTest::newRow("code and name") << fertiliser << QStringLiteral("512 - 肥") << true;
        QTest::newRow("full-width code") << fertiliser << QStringLiteral("５１２") << true;
        QTest::newRow("blanks around") << fertiliser << QStringLiteral("　肥料 ") << true;
        QTest::newRow("blank text") << fertiliser << QStringLiteral("  ") << true;
        QTest::newRow("empty text") << fertiliser << QString() << true;
        QTest::newRow("other name") << fertiliser << QStringLiteral("現金") << false;
        QTest::newRow("other code") << fertiliser << QStringLiteral("513") << false;
        QTest::newRow("longer than the code") << fertiliser << QStringLiteral("5120") << false;
        QTest::newRow("characters out of order") << fertiliser << QStringLiteral("費肥") << false;
        QTest::newRow("hiragana finds katakana")
            << QStringLiteral("516 - ガソリン代") << QStringLiteral("がそりん") << true;
        QTest::newRow("half-width katakana") << QStringLiteral("516 - ガソリン代") << QStringLiteral("ｶﾞｿﾘﾝ") << true;
        QTest::newRow("latin letters any case") << QStringLiteral("530 - JA手数料") << QStringLiteral("ja") << true;
        QTest::newRow("full-width latin") << QStringLiteral("530 - JA手数料") << QStringLiteral("ＪＡ") << true;
    }

    void label_matches()
    {
        QFETCH(QString, label);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        QCOMPARE(account_label_matches(label, typed), matches);
    }

    // The filter keeps the list's order and follows each change of the typed text.
    void filter_model_narrows_the_list()
    {
        QStringListModel labels({QStringLiteral("101 - 現金"), QStringLiteral("102 - 普通預金"),
                                 QStringLiteral("511 - 種苗費"), QStringLiteral("512 - 肥料費"),
                                 QStringLiteral("1512 - 肥料貯蔵品")});
        AccountFilterModel filter;
        filter.setSourceModel(&labels);
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto shown = [&filter] {
            QStringList rows;
            for (int row = 0; row < filter.rowCount(); ++row)
                rows << filter.index(row, 0).data().toString();
            return rows;
        };
        QCOMPARE(shown().size(), 5);
        filter.set_typed_text(QStringLiteral("肥"));
        QCOMPARE(shown(), QStringList({QStringLiteral("512 - 肥料費"), QStringLiteral("1512 - 肥料貯蔵品")}));
        filter.set_typed_text(QStringLiteral("512"));
        QCOMPARE(shown(), QStringList({QStringLiteral("512 - 肥料費"), QStringLiteral("1512 - 肥料貯蔵品")}));
        filter.set_typed_text(QStringLiteral("預"));
        QCOMPARE(shown(), QStringList({QStringLiteral("102 - 普通預金")}));
        filter.set_typed_text(QStringLiteral("xyz"));
        QCOMPARE(shown(), QStringList());
        filter.set_typed_text(QString());
        QCOMPARE(shown().size(), 5);
    }
};

QTEST_MAIN(TestAccountMatch)
#include "test_account_match.moc"
