#include "assets/depreciation.h"

#include <QTest>

namespace {

AssetFigures straight(const QString& acquired, qint64 cost, int life, int share = 100, const QString& disposed = {})
{
    AssetFigures asset;
    asset.id = 1;
    asset.name = QStringLiteral("資産");
    asset.acquired = acquired;
    asset.cost = cost;
    asset.method = DepreciationMethod::StraightLine;
    asset.useful_life = life;
    asset.business_share = share;
    asset.disposed = disposed;
    return asset;
}

} // namespace

class TestDepreciation : public QObject {
    Q_OBJECT

private slots:
    void rate_table_data()
    {
        QTest::addColumn<int>("life");
        QTest::addColumn<int>("rate");
        // Rows of the 定額法 rate table, from both ends and where neighbours share a rate.
        QTest::newRow("2") << 2 << 500;
        QTest::newRow("3") << 3 << 334;
        QTest::newRow("4") << 4 << 250;
        QTest::newRow("5") << 5 << 200;
        QTest::newRow("6") << 6 << 167;
        QTest::newRow("7") << 7 << 143;
        QTest::newRow("8") << 8 << 125;
        QTest::newRow("9") << 9 << 112;
        QTest::newRow("10") << 10 << 100;
        QTest::newRow("11") << 11 << 91;
        QTest::newRow("14") << 14 << 72;
        QTest::newRow("15") << 15 << 67;
        QTest::newRow("17") << 17 << 59;
        QTest::newRow("22") << 22 << 46;
        QTest::newRow("26") << 26 << 39;
        QTest::newRow("28") << 28 << 36;
        QTest::newRow("36") << 36 << 28;
        QTest::newRow("37") << 37 << 28;
        QTest::newRow("38") << 38 << 27;
        QTest::newRow("45") << 45 << 23;
        QTest::newRow("49") << 49 << 21;
        QTest::newRow("50") << 50 << 20;
    }

    void rate_table()
    {
        QFETCH(int, life);
        QFETCH(int, rate);
        QCOMPARE(straight_line_rate(life), std::optional<int>(rate));
    }

    void rate_table_ends_and_never_rises()
    {
        QCOMPARE(straight_line_rate(1), std::nullopt);
        QCOMPARE(straight_line_rate(51), std::nullopt);
        QCOMPARE(straight_line_rate(0), std::nullopt);
        for (int life = MIN_USEFUL_LIFE + 1; life <= MAX_USEFUL_LIFE; ++life)
            QVERIFY2(*straight_line_rate(life) <= *straight_line_rate(life - 1), qPrintable(QString::number(life)));
        QCOMPARE(rate_text(143), QStringLiteral("0.143"));
        QCOMPARE(rate_text(20), QStringLiteral("0.020"));
        QCOMPARE(rate_text(500), QStringLiteral("0.500"));
    }

    void straight_line_year_data()
    {
        QTest::addColumn<QString>("acquired");
        QTest::addColumn<qint64>("cost");
        QTest::addColumn<int>("life");
        QTest::addColumn<int>("share");
        QTest::addColumn<QString>("disposed");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("months");
        QTest::addColumn<qint64>("ordinary");
        QTest::addColumn<qint64>("expense");
        QTest::addColumn<qint64>("closing");

        // The combine: bought in October, three months in its first year.
        QTest::newRow("combine 2024") << "2024-10-15" << qint64(4'800'000) << 7 << 100 << "" << 2024 << 3
                                      << qint64(171'600) << qint64(171'600) << qint64(4'628'400);
        QTest::newRow("combine 2025") << "2024-10-15" << qint64(4'800'000) << 7 << 100 << "" << 2025 << 12
                                      << qint64(686'400) << qint64(686'400) << qint64(3'942'000);
        QTest::newRow("combine 2025 at 80%") << "2024-10-15" << qint64(4'800'000) << 7 << 80 << "" << 2025 << 12
                                             << qint64(686'400) << qint64(549'120) << qint64(3'942'000);
        QTest::newRow("light truck 2025") << "2025-02-03" << qint64(1'200'000) << 4 << 100 << "" << 2025 << 11
                                          << qint64(275'000) << qint64(275'000) << qint64(925'000);
        // A fraction of a yen is rounded up, in ホ and in リ.
        QTest::newRow("rounding up") << "2024-01-01" << qint64(1'000'001) << 7 << 100 << "" << 2024 << 12
                                     << qint64(143'001) << qint64(143'001) << qint64(857'000);
        QTest::newRow("share rounded up") << "2024-01-01" << qint64(1'000'001) << 7 << 33 << "" << 2024 << 12
                                          << qint64(143'001) << qint64(47'191) << qint64(857'000);
        // Months: January counts the whole year, December one month.
        QTest::newRow("acquired in January") << "2025-01-31" << qint64(600'000) << 5 << 100 << "" << 2025 << 12
                                             << qint64(120'000) << qint64(120'000) << qint64(480'000);
        QTest::newRow("acquired in December") << "2025-12-31" << qint64(600'000) << 5 << 100 << "" << 2025 << 1
                                              << qint64(10'000) << qint64(10'000) << qint64(590'000);
        QTest::newRow("acquired 1 December, 7 years") << "2025-12-01" << qint64(100'000) << 7 << 100 << "" << 2025 << 1
                                                      << qint64(1'192) << qint64(1'192) << qint64(98'808);
        // Disposed mid-year: the months up to and including the month of disposal.
        QTest::newRow("disposed in June") << "2023-01-10" << qint64(600'000) << 5 << 100 << "2025-06-20" << 2025 << 6
                                          << qint64(60'000) << qint64(60'000) << qint64(300'000);
        QTest::newRow("bought and disposed in the year")
            << "2025-04-01" << qint64(1'200'000) << 4 << 100 << "2025-09-30" << 2025 << 6 << qint64(150'000)
            << qint64(150'000) << qint64(1'050'000);
        // The 1-yen rest: the year that would cross it takes what is left above 1 yen.
        QTest::newRow("2 years, first year") << "2024-01-01" << qint64(300'000) << 2 << 100 << "" << 2024 << 12
                                             << qint64(150'000) << qint64(150'000) << qint64(150'000);
        QTest::newRow("2 years, last year") << "2024-01-01" << qint64(300'000) << 2 << 100 << "" << 2025 << 12
                                            << qint64(149'999) << qint64(149'999) << qint64(1);
        QTest::newRow("2 years, after the end")
            << "2024-01-01" << qint64(300'000) << 2 << 100 << "" << 2026 << 12 << qint64(0) << qint64(0) << qint64(1);
        QTest::newRow("2 years from July, third year") << "2024-07-01" << qint64(300'000) << 2 << 100 << "" << 2026
                                                       << 12 << qint64(74'999) << qint64(74'999) << qint64(1);
        QTest::newRow("7 years, the seventh year") << "2018-01-01" << qint64(1'000'000) << 7 << 100 << "" << 2024 << 12
                                                   << qint64(141'999) << qint64(141'999) << qint64(1);
    }

    void straight_line_year()
    {
        QFETCH(QString, acquired);
        QFETCH(qint64, cost);
        QFETCH(int, life);
        QFETCH(int, share);
        QFETCH(QString, disposed);
        QFETCH(int, year);
        const auto row = depreciation_row(straight(acquired, cost, life, share, disposed), year);
        QVERIFY(row);
        QFETCH(int, months);
        QCOMPARE(row->months, months);
        QFETCH(qint64, ordinary);
        QFETCH(qint64, expense);
        QFETCH(qint64, closing);
        QCOMPARE(row->cost, cost);
        QCOMPARE(row->basis, cost);
        QCOMPARE(row->rate, straight_line_rate(life));
        QCOMPARE(row->ordinary, ordinary);
        QCOMPARE(row->special, qint64(0));
        QCOMPARE(row->total, ordinary);
        QCOMPARE(row->expense, expense);
        QCOMPARE(row->closing_balance, closing);
    }

    void not_in_use_data()
    {
        QTest::addColumn<QString>("disposed");
        QTest::addColumn<int>("year");
        QTest::newRow("before acquisition") << "" << 2023;
        QTest::newRow("after disposal") << "2025-03-01" << 2026;
    }

    void not_in_use()
    {
        QFETCH(QString, disposed);
        QFETCH(int, year);
        QCOMPARE(depreciation_row(straight("2024-05-01", 500'000, 5, 100, disposed), year), std::nullopt);
    }

    void lump_data()
    {
        QTest::addColumn<qint64>("cost");
        QTest::addColumn<QList<qint64>>("years"); // 2025, 2026, 2027, 2028
        // A third each year whatever the month; the third year takes the rest, no 1-yen rest.
        QTest::newRow("even") << qint64(150'000) << QList<qint64>{50'000, 50'000, 50'000, -1};
        QTest::newRow("fraction") << qint64(100'001) << QList<qint64>{33'334, 33'334, 33'333, -1};
        QTest::newRow("under a third of a yen") << qint64(199'999) << QList<qint64>{66'667, 66'667, 66'665, -1};
    }

    void lump()
    {
        QFETCH(qint64, cost);
        QFETCH(QList<qint64>, years);
        AssetFigures asset = straight("2025-11-20", cost, 4);
        asset.method = DepreciationMethod::Lump;
        asset.disposed = QStringLiteral("2026-02-01"); // disposal does not stop it
        qint64 balance = cost;
        for (int i = 0; i < years.size(); ++i) {
            const auto row = depreciation_row(asset, 2025 + i);
            if (years.at(i) < 0) {
                QCOMPARE(row, std::nullopt);
                continue;
            }
            QVERIFY(row);
            QCOMPARE(row->ordinary, years.at(i));
            QCOMPARE(row->months, 12);
            QCOMPARE(row->useful_life, 3);
            QCOMPARE(row->rate, std::nullopt);
            balance -= years.at(i);
            QCOMPARE(row->closing_balance, balance);
        }
        QCOMPARE(balance, qint64(0));
    }

    void small_asset_and_the_year_limit()
    {
        AssetFigures asset = straight("2025-08-08", 290'000, 5, 50);
        asset.method = DepreciationMethod::Small;
        const auto row = depreciation_row(asset, 2025);
        QVERIFY(row);
        QCOMPARE(row->ordinary, qint64(290'000));
        QCOMPARE(row->expense, qint64(145'000));
        QCOMPARE(row->closing_balance, qint64(0));
        QCOMPARE(depreciation_row(asset, 2026), std::nullopt);
        QCOMPARE(depreciation_row(asset, 2024), std::nullopt);

        std::vector<AssetFigures> assets(11, asset);
        assets.push_back(straight("2025-01-01", 1'000'000, 5));
        DepreciationYear year = depreciation_year(assets, 2025);
        QCOMPARE(year.small_cost, qint64(3'190'000));
        QVERIFY(year.small_cost > SMALL_ASSET_YEAR_LIMIT);
        assets.resize(10);
        QCOMPARE(depreciation_year(assets, 2025).small_cost, qint64(2'900'000));
    }

    void start_balance_from_before_the_register()
    {
        // Bought in 2020 for 1,000,000 at 7 years; the register starts in 2025 with what was
        // left at the end of 2024 (1,000,000 - 4.5 years of 143,000 = 356,500).
        AssetFigures asset = straight("2020-07-01", 1'000'000, 7);
        asset.start_year = 2025;
        asset.start_balance = 356'500;
        QCOMPARE(depreciation_row(asset, 2024), std::nullopt);
        QCOMPARE(depreciation_row(asset, 2025)->ordinary, qint64(143'000));
        QCOMPARE(depreciation_row(asset, 2026)->ordinary, qint64(143'000));
        QCOMPARE(depreciation_row(asset, 2027)->ordinary, qint64(70'499));
        QCOMPARE(depreciation_row(asset, 2027)->closing_balance, qint64(1));
        QCOMPARE(opening_balance(asset, 2026), qint64(213'500));
    }

    void year_totals()
    {
        std::vector<AssetFigures> assets = {straight("2024-10-15", 4'800'000, 7, 80),
                                            straight("2025-02-03", 1'200'000, 4), straight("2026-01-01", 900'000, 4)};
        const DepreciationYear year = depreciation_year(assets, 2025);
        QCOMPARE(year.rows.size(), std::size_t(2));
        QCOMPARE(year.cost, qint64(6'000'000));
        QCOMPARE(year.ordinary, qint64(961'400));
        QCOMPARE(year.total, qint64(961'400));
        QCOMPARE(year.expense, qint64(549'120 + 275'000));
        QCOMPARE(year.closing_balance, qint64(3'942'000 + 925'000));
    }
};

QTEST_APPLESS_MAIN(TestDepreciation)
#include "test_depreciation.moc"
