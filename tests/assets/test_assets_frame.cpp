#include "assets/depreciation.h"
#include "assets/depreciation_page.h"
#include "assets/ui/asset_dialog.h"
#include "assets/ui/assets_frame.h"
#include "assets/ui/depreciation_pdf.h"
#include "common/clock.h"
#include "common/ui/grid_table.h"
#include "statements/statement_data.h"
#include "statements/ui/statements_frame.h"
#include "support/fake_dialogs.h"
#include "support/temp_book.h"

#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

void fill(AssetDialog& dialog, const QString& name, const QString& acquired, const QString& cost, int picker_row,
          const QString& share)
{
    dialog.name_edit->setText(name);
    dialog.acquired_edit->setText(acquired);
    dialog.cost_edit->setText(cost);
    dialog.life_picker->setCurrentIndex(picker_row);
    emit dialog.life_picker->activated(picker_row);
    dialog.share_edit->setText(share);
}

void choose_year(AssetsFrame& frame, int year)
{
    const int index = frame.year_combo->findData(year);
    QVERIFY2(index >= 0, "the year is listed");
    frame.year_combo->setCurrentIndex(index);
    frame.refresh();
}

QStringList page_row(const AssetsFrame& frame, int row)
{
    QStringList cells;
    for (int column = 0; column < frame.page_model->columnCount(); ++column)
        cells.append(frame.page_model->cell(row, column).text);
    return cells;
}

} // namespace

class TestAssetsFrame : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { set_today(std::nullopt); }

    void register_entry_and_statement()
    {
        TempBook book;
        // A sale in 2025, so that the 決算書 lists the year.
        book.add_entry(1, QStringLiteral("2025-06-01"), QStringLiteral("売上"),
                       {{"debit", 101, 1000}, {"credit", 401, 1000}});
        FakeDialogs fake;
        AssetsFrame frame(nullptr, book.path, 1);

        {
            AssetDialog dialog(&frame, book.path, 1, std::nullopt);
            QCOMPARE(dialog.account_combo->currentText(), QStringLiteral("151 - 農業用機械・装置"));
            // The picker's first farm row: 農業用設備, 7 years.
            fill(dialog, QStringLiteral("コンバイン"), QStringLiteral("2024-10-15"), QStringLiteral("4800000"), 1,
                 QStringLiteral("80"));
            QCOMPARE(dialog.life_edit->text(), QStringLiteral("7"));
            dialog.cost_edit->setText(QStringLiteral("0"));
            QVERIFY(!dialog.save());
            QCOMPARE(fake.summary(),
                     QStringList{QStringLiteral("error|入力エラー|取得価額は1円以上の整数（円）で入力してください。")});
            dialog.cost_edit->setText(QStringLiteral("4800000"));
            QVERIFY(dialog.save());
        }
        fake.clear();
        frame.refresh();
        choose_year(frame, 2025);
        QCOMPARE(frame.page_model->rowCount(), 2);
        QCOMPARE(page_row(frame, 0),
                 (QStringList{"コンバイン", "", "2024年10月", "4,800,000", "4,800,000", "定額法", "7年", "0.143",
                              "12/12", "686,400", "0", "686,400", "80%", "549,120", "3,942,000", ""}));
        QCOMPARE(page_row(frame, 1).at(0), QStringLiteral("計"));
        QCOMPARE(page_row(frame, 1).at(13), QStringLiteral("549,120"));

        // The statement's ⑳ disagrees until the entry is written.
        {
            StatementsFrame statements(nullptr, book.path, 1);
            statements.year_combo->setCurrentIndex(statements.year_combo->findData(2025));
            statements.refresh_statement();
            QVERIFY2(statements.warning_label->text().contains(QStringLiteral(
                         "⑳ 減価償却費（0円）が固定資産台帳の本年分の必要経費算入額の計（549,120円）と一致しません。")),
                     qPrintable(statements.warning_label->text()));
        }

        frame.create_entry();
        QCOMPARE(fake.summary(), QStringList{QStringLiteral("info|成功|2025年分の減価償却の仕訳を作成しました。")});
        fake.clear();
        QCOMPARE(frame.entry_label->text(), QStringLiteral("2025年分の減価償却の仕訳は作成済みです（2025-12-31）。"));

        // Again: asked first; "no" keeps the entry as it is, "yes" replaces it in place.
        fake.answer_yes_no(false);
        frame.create_entry();
        QCOMPARE(fake.summary(), QStringList{QStringLiteral(
                                     "ask_yes_no|減価償却の仕訳|2025年分の減価償却の仕訳（2025-12-31「減価償却費 "
                                     "2025年分」）は作成済みです。今の台帳の金額で置き換えますか？")});
        fake.clear();
        fake.answer_yes_no(true);
        frame.create_entry();
        QCOMPARE(fake.calls.last().text, QStringLiteral("2025年分の減価償却の仕訳を置き換えました。"));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries WHERE book_id = 1"), qint64(2));

        {
            StatementsFrame statements(nullptr, book.path, 1);
            statements.year_combo->setCurrentIndex(statements.year_combo->findData(2025));
            statements.refresh_statement();
            QVERIFY(!statements.warning_label->text().contains(QStringLiteral("⑳")));
            QCOMPARE(statements.statement()->amount(QStringLiteral("APF00320")), qint64(549'120));
        }

        // An asset the entry covered asks, with the warning icon, before it goes.
        fake.clear();
        frame.page_view->setCurrentIndex(frame.page_model->index(0, 0));
        fake.answer_yes_no(false);
        frame.delete_asset_row();
        QCOMPARE(fake.calls.size(), 1);
        QCOMPARE(fake.calls.at(0).text,
                 QStringLiteral(
                     "「コンバイン」は減価償却の仕訳に計上済みです。台帳から削除しますか？（仕訳はそのまま残ります）"));
        QVERIFY(fake.calls.at(0).warning_icon);
        QCOMPARE(book.count("SELECT COUNT(*) FROM fixed_assets"), qint64(1));
        fake.answer_yes_no(true);
        frame.page_view->setCurrentIndex(frame.page_model->index(0, 0));
        frame.delete_asset_row();
        QCOMPARE(book.count("SELECT COUNT(*) FROM fixed_assets"), qint64(0));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries WHERE book_id = 1"), qint64(2));
    }

    void growing_costs_make_line_34()
    {
        TempBook book;
        FakeDialogs fake;
        GrowingInput input;
        input.book_id = 1;
        input.year = 2025;
        input.name = QStringLiteral("温州みかん");
        input.carried = QStringLiteral("100000");
        input.seedlings = QStringLiteral("20000");
        input.inputs = QStringLiteral("30000");
        input.income = QStringLiteral("10000");
        QVERIFY(save_growing_cost(book.path, input).kind == AssetSaveOutcome::Kind::Saved);
        set_today(QDate(2026, 3, 15)); // 2025 is listed as the last year ended
        AssetsFrame frame(nullptr, book.path, 1);
        choose_year(frame, 2025);
        QCOMPARE(frame.growing_model->rowCount(), 2);
        QStringList total;
        for (int column = 0; column < frame.growing_model->columnCount(); ++column)
            total.append(frame.growing_model->cell(1, column).text);
        QCOMPARE(total,
                 (QStringList{"計", "", "100,000", "20,000", "30,000", "50,000", "10,000", "40,000", "0", "140,000"}));

        const StatementResult statement = read_statement(book.path, 1, 2025);
        QVERIFY(statement.data);
        QCOMPARE(statement.data->amount(QStringLiteral("APF00440")), qint64(40'000));
        QCOMPARE(read_statement(book.path, 1, 2024).data->amount(QStringLiteral("APF00440")), qint64(0));
    }

    void page_count_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("12") << 12 << 1;
        QTest::newRow("13") << 13 << 2;
        QTest::newRow("25") << 25 << 3;
    }

    void page_count()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        DepreciationYear year;
        year.year = 2025;
        year.rows.resize(std::size_t(rows));
        for (DepreciationRow& row : year.rows)
            row.acquired_month = QStringLiteral("2025-01");
        QCOMPARE(depreciation_page_count(year), pages);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QVERIFY(paint_depreciation(&writer, year, QStringLiteral("帳簿")));
    }

    // The PDF's text, read back, holds the rows' figures and the 計 as the screen shows them.
    void pdf_reads_back_with_the_figures()
    {
        std::vector<AssetFigures> assets(2);
        assets[0].id = 1;
        assets[0].name = QStringLiteral("コンバイン");
        assets[0].acquired = QStringLiteral("2024-10-15");
        assets[0].cost = 4'800'000;
        assets[0].useful_life = 7;
        assets[0].business_share = 80;
        assets[1].id = 2;
        assets[1].name = QStringLiteral("軽トラ");
        assets[1].acquired = QStringLiteral("2025-02-03");
        assets[1].cost = 1'200'000;
        assets[1].useful_life = 4;
        const DepreciationYear year = depreciation_year(assets, 2025);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("page3.pdf"));
        QVERIFY(save_depreciation_pdf(path, year, QStringLiteral("農業メイン帳簿")).ok());
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY(process.waitForFinished(60000) && process.exitCode() == 0);
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        for (const QString& expected :
             {QStringLiteral("減価償却費の計算"), QStringLiteral("農業メイン帳簿"), QStringLiteral("コンバイン"),
              QStringLiteral("軽トラ"), QStringLiteral("686,400"), QStringLiteral("549,120"), QStringLiteral("275,000"),
              QStringLiteral("961,400"), QStringLiteral("824,120")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in:\n") + text));
    }

    void csv_of_the_page()
    {
        DepreciationYear year;
        year.year = 2025;
        DepreciationRow row;
        row.name = QStringLiteral("軽トラ, 白");
        row.acquired_month = QStringLiteral("2025-02");
        row.cost = 1'200'000;
        row.basis = 1'200'000;
        row.useful_life = 4;
        row.rate = 250;
        row.months = 11;
        row.ordinary = row.total = row.expense = 275'000;
        row.closing_balance = 925'000;
        year.rows.push_back(row);
        year.cost = year.basis = 1'200'000;
        year.ordinary = year.total = year.expense = 275'000;
        year.closing_balance = 925'000;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(write_depreciation_csv(&buffer, year));
        const QStringList lines = QString::fromUtf8(buffer.data()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(1),
                 QStringLiteral("\"軽トラ, 白\",,2025年2月,1200000,1200000,定額法,4年,0.250,11/12,275000,0,"
                                "275000,100%,275000,925000,"));
        QCOMPARE(lines.at(2), QStringLiteral("計,,,1200000,1200000,,,,,275000,0,275000,,275000,925000,"));
    }
};

QTEST_MAIN(TestAssetsFrame)
#include "test_assets_frame.moc"
