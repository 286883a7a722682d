#include "app/ui/app.h"
#include "common/ui/background_task.h"
#include "common/ui/grid_table.h"
#include "journal/entry_history.h"
#include "statement_example.h"
#include "statements/monthly_data.h"
#include "statements/statement_csv.h"
#include "statements/statement_data.h"
#include "statements/statement_store.h"
#include "statements/ui/monthly_view.h"
#include "statements/ui/opening_balance_dialog.h"
#include "statements/ui/statement_ledger_dialog.h"
#include "statements/ui/statement_mapping_dialog.h"
#include "statements/ui/statement_pdf.h"
#include "statements/ui/statements_frame.h"
#include "support/fake_dialogs.h"
#include "support/fixed_today.h"
#include "support/grid_fit.h"
#include "support/model_rows.h"
#include "support/temp_book.h"
#include "support/wheel.h"
#include "support/whole_file_checks.h"

#include <QAbstractItemModelTester>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

void choose_year(StatementsFrame& frame, int year)
{
    const int index = frame.year_combo->findData(year);
    QVERIFY(index >= 0);
    frame.year_combo->setCurrentIndex(index);
}

void choose_deduction(StatementsFrame& frame, qint64 amount)
{
    frame.deduction_combo->setCurrentIndex(frame.deduction_combo->findData(amount));
}

// The text pdftotext reads from the file, in its physical layout.
QString pdf_text(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray bytes_of(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text of each page of the PDF, every blank and line break taken out, so a text that
// wraps reads as one.
QStringList squeezed_pages(const QString& path)
{
    QStringList pages = pdf_text(path).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString& page : pages)
        page.remove(QRegularExpression(QStringLiteral("\\s")));
    return pages;
}

// How many clearly red pixels each page of the PDF shows, drawn at 50 dpi by pdftoppm.
QList<int> red_pixels(const QString& path)
{
    QTemporaryDir dir;
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), path, dir.filePath("page")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {-1};
    QList<int> counts;
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name)) {
        const QImage image(dir.filePath(name));
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.red() > 180 && pixel.green() < 110 && pixel.blue() < 110)
                    ++red;
            }
        counts.append(red);
    }
    return counts;
}

// The row of the 期首残高 dialog that names `account`, or -1.
int opening_row(const OpeningBalanceDialog& dialog, const QString& account)
{
    for (int row = 0; row < dialog.table->rowCount(); ++row)
        if (dialog.table->item(row, 1)->text() == account)
            return row;
    return -1;
}

// The amounts the dialog shows, "name=amount" for every filled cell, in row order.
QStringList opening_cells(const OpeningBalanceDialog& dialog)
{
    QStringList cells;
    for (int row = 0; row < dialog.table->rowCount(); ++row) {
        const QString amount = dialog.table->item(row, 2)->text();
        if (!amount.isEmpty())
            cells.append(dialog.table->item(row, 1)->text() + u'=' + amount);
    }
    return cells;
}

void type_opening(OpeningBalanceDialog& dialog, const QMap<QString, QString>& typed)
{
    for (auto it = typed.begin(); it != typed.end(); ++it) {
        const int row = opening_row(dialog, it.key());
        QVERIFY2(row >= 0, qPrintable(it.key()));
        dialog.table->item(row, 2)->setText(it.value());
    }
}

// Every line of the book's 期首残高 entries as "entry|date|code|type|amount".
QStringList opening_lines(const TempBook& book)
{
    QStringList lines;
    for (const QStringList& row :
         book.rows("SELECT je.id, je.entry_date, a.code, jd.type, jd.amount FROM journal_details jd "
                   "JOIN journal_entries je ON je.id = jd.entry_id JOIN accounts a ON a.id = jd.account_id "
                   "WHERE je.description = '期首残高' ORDER BY je.id, jd.id"))
        lines.append(row.join(u'|'));
    return lines;
}

} // namespace

class TestStatementsFrame : public QObject {
    Q_OBJECT

private slots:
    // The year box always offers the previous year, the one usually filed, so that a fresh
    // book can be prepared for it; it opens on the latest ended year with entries, else on
    // the previous year from January to March and on the current year after.
    void year_box_offers_the_year_being_filed_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("entry_dates");
        QTest::addColumn<QList<int>>("years");
        QTest::addColumn<int>("chosen");
        QTest::newRow("fresh book in January") << QDate(2027, 1, 10) << QStringList{} << QList<int>{2026, 2027} << 2026;
        QTest::newRow("fresh book on 31 March")
            << QDate(2027, 3, 31) << QStringList{} << QList<int>{2026, 2027} << 2026;
        QTest::newRow("fresh book in April") << QDate(2027, 4, 1) << QStringList{} << QList<int>{2026, 2027} << 2027;
        QTest::newRow("only this year's entries, February")
            << QDate(2027, 2, 1) << QStringList{"2027-01-15"} << QList<int>{2026, 2027} << 2026;
        QTest::newRow("an older year with entries")
            << QDate(2027, 8, 1) << QStringList{"2020-05-01", "2027-01-15"} << QList<int>{2020, 2026, 2027} << 2020;
        QTest::newRow("last year's entries")
            << QDate(2027, 8, 1) << QStringList{"2025-05-01", "2026-05-01"} << QList<int>{2025, 2026, 2027} << 2026;
    }

    void year_box_offers_the_year_being_filed()
    {
        QFETCH(QDate, day);
        QFETCH(QStringList, entry_dates);
        QFETCH(QList<int>, years);
        QFETCH(int, chosen);
        const FixedToday fixed(day);
        TempBook book;
        for (const QString& date : entry_dates)
            book.add_entry(1, date, QStringLiteral("売上"), {{"debit", 101, 1000}, {"credit", 401, 1000}});
        StatementsFrame frame(nullptr, book.path, 1);
        QList<int> offered;
        for (int i = 0; i < frame.year_combo->count(); ++i)
            offered.append(frame.year_combo->itemData(i).toInt());
        QCOMPARE(offered, years);
        QCOMPARE(frame.year(), chosen);
    }

    void example_on_screen()
    {
        TempBook book;
        add_example_entries(book);
        StatementsFrame frame(nullptr, book.path, 1);
        QAbstractItemModelTester income_tester(frame.income_model);
        QAbstractItemModelTester balance_tester(frame.balance_model);
        choose_year(frame, 2025);
        frame.show();

        const QStringList income = model_rows(frame.income_model);
        QCOMPARE(income.size(), 48); // ① to ㊽, written-in rows included
        QCOMPARE(income.first(), QStringLiteral("①|販売金額|1,200,000"));
        for (const char* line :
             {"②|家事消費・事業消費金額|20,000", "③|雑収入|50,000", "④|小計|1,270,000", "⑦|計|1,270,000",
              "⑨|種苗費|80,000", "⑪|肥料費|150,000", "⑰|動力光熱費|30,000", "⑳|減価償却費|100,000",
              "㉑|荷造運賃手数料|60,000", "㉒|雇人費|120,000", "㉖||", "㉚|雑費|12,000", "㉛|小計|552,000",
              "㉟|計|552,000", "㊱|差引金額|718,000", "㊻|青色申告特別控除前の所得金額|718,000",
              "㊼|青色申告特別控除額|650,000", "㊽|所得金額|68,000"})
            QVERIFY2(income.contains(QString::fromUtf8(line)), line);
        const QStringList balance = model_rows(frame.balance_model);
        QCOMPARE(balance.first(), QStringLiteral("現金|400,000|170,000|買掛金|0|0"));
        QVERIFY(balance.contains(QStringLiteral("普通預金|900,000|1,540,000|借入金|300,000|200,000")));
        QVERIFY(balance.contains(QStringLiteral("車両運搬具|600,000|500,000||||")) == false);
        QVERIFY(std::any_of(balance.begin(), balance.end(), [](const QString& row) {
            return row.startsWith(QStringLiteral("車両運搬具|600,000|500,000|"));
        }));
        QVERIFY(std::any_of(balance.begin(), balance.end(),
                            [](const QString& row) { return row.startsWith(QStringLiteral("事業主貸||320,000|")); }));
        QVERIFY(std::any_of(balance.begin(), balance.end(), [](const QString& row) {
            return row.endsWith(QStringLiteral("|元入金|1,600,000|1,600,000"));
        }));
        QCOMPARE(balance.last(), QStringLiteral("合計|1,900,000|2,530,000|合計|1,900,000|2,530,000"));
        QVERIFY(frame.warning_label->isHidden());

        FakeDialogs fake;
        choose_deduction(frame, 100000);
        QVERIFY(fake.calls.isEmpty());
        QVERIFY(model_rows(frame.income_model).contains(QStringLiteral("㊽|所得金額|618,000")));
        QCOMPARE(book.value("SELECT amount FROM statement_deductions WHERE book_id = 1 AND year = 2025").toLongLong(),
                 100000);
        // Another year shows its own choice, the default.
        choose_year(frame, 2026);
        QCOMPARE(frame.deduction_combo->currentData().toLongLong(), 650000);
        choose_year(frame, 2025);
        QCOMPARE(frame.deduction_combo->currentData().toLongLong(), 100000);
    }

    void csv_and_pdf_of_the_example()
    {
        TempBook book;
        add_example_entries(book);
        StatementsFrame frame(nullptr, book.path, 1);
        choose_year(frame, 2025);

        FakeDialogs fake;
        const QString csv = book.file_in_dir(QStringLiteral("決算書.csv"));
        fake.answer_file(csv);
        frame.csv_button->click();
        QCOMPARE(fake.summary(),
                 QStringList({QStringLiteral(
                                  "save_file|2025年分 決算書をCSVエクスポート|CSVファイル|*.csv;すべてのファイル|*.*"),
                              QStringLiteral("info|成功|決算書データが正常にエクスポートされました:\n") + csv}));
        const QByteArray bytes = bytes_of(csv);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF番号,項目,キー,金額\r\n①,販売金額,APF00110,1200000\r\n"
                                 "②,家事消費・事業消費金額,APF00120,20000\r\n③,雑収入,APF00130,50000\r\n"
                                 "④,小計,APF00140,1270000\r\n"));
        for (const char* row :
             {"\r\n㉖,,APF00380,0\r\n", "\r\n㉚,雑費,APF00390,12000\r\n",
              "\r\n㊻,青色申告特別控除前の所得金額,APF00570,718000\r\n",
              "\r\n㊼,青色申告特別控除額,APF00580,650000\r\n", "\r\n㊽,所得金額,APF00600,68000\r\n",
              "\r\n期首,現金,BS_CASH,400000\r\n期末,現金,BS_CASH,170000\r\n",
              "\r\n期首,車両運搬具,BS_ASSET_BLANK,600000\r\n期末,車両運搬具,BS_ASSET_BLANK,500000\r\n",
              "\r\n期末,事業主貸,BS_OWNER_DRAWINGS,320000\r\n",
              "\r\n期首,合計,BS_ASSETS_TOTAL,1900000\r\n期末,合計,BS_ASSETS_TOTAL,2530000\r\n",
              "\r\n期末,青色申告特別控除前の所得金額,BS_INCOME,718000\r\n"})
            QVERIFY2(bytes.contains(row), row);
        QVERIFY(bytes.endsWith("期首,合計,BS_LIABILITIES_TOTAL,1900000\r\n期末,合計,BS_LIABILITIES_TOTAL,2530000\r\n"));

        fake.clear();
        const QString pdf = book.file_in_dir(QStringLiteral("決算書.pdf"));
        fake.answer_file(pdf);
        frame.pdf_button->click();
        QCOMPARE(fake.summary().last(), QStringLiteral("info|成功|決算書のPDFが正常に作成されました:\n") + pdf);
        const QString text = pdf_text(pdf);
        for (const QString& expected :
             {QStringLiteral("2025年分 所得税青色申告決算書（農業所得用）"), QStringLiteral("帳簿: 農業メイン帳簿"),
              QStringLiteral("損益計算書"), QStringLiteral("販売金額"), QStringLiteral("1,200,000"),
              QStringLiteral("所得金額"), QStringLiteral("68,000"), QStringLiteral("貸借対照表"),
              QStringLiteral("事業主貸"), QStringLiteral("2,530,000"), QStringLiteral("車両運搬具")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in\n") + text));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("㊽\\s+所得金額\\s+68,000"))));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("⑦\\s+計\\s+1,270,000"))));
        QVERIFY(bytes_of(pdf).contains("/FontFile"));
    }

    void unwritable_files_data()
    {
        QTest::addColumn<bool>("pdf");
        QTest::newRow("csv") << false;
        QTest::newRow("pdf") << true;
    }

    void unwritable_files()
    {
        QFETCH(bool, pdf);
        TempBook book;
        add_example_entries(book);
        StatementsFrame frame(nullptr, book.path, 1);
        FakeDialogs fake;
        const QString target = book.file_in_dir(QStringLiteral("無い/決算書.out"));
        fake.answer_file(target);
        (pdf ? frame.pdf_button : frame.csv_button)->click();
        QCOMPARE(fake.calls.size(), 2);
        QCOMPARE(fake.calls.at(1).kind, QStringLiteral("error"));
        QVERIFY2(
            fake.calls.at(1).text.startsWith(QStringLiteral("ファイルの書き込み中にエラーが発生しました: ") + target),
            qPrintable(fake.calls.at(1).text));
        QVERIFY(!QFile::exists(target));
    }

    void red_messages()
    {
        TempBook book;
        book.add_account(1, 160, QStringLiteral("貸付用口座"), QStringLiteral("資産"));
        book.add_entry(1, "2025-03-01", {}, {debit(160, 5000), credit(401, 5000)});
        StatementsFrame frame(nullptr, book.path, 1);
        choose_year(frame, 2025);
        QVERIFY(!frame.warning_label->isHidden());
        QCOMPARE(frame.warning_label->text(),
                 QStringLiteral("貸借対照表の期末の合計が一致しません（資産の部 0円、負債・資本の部 5,000円）。\n"
                                "決算書のどの行にも対応していない勘定科目があります: 160 - 貸付用口座"));
        QCOMPARE(frame.warning_label->palette().color(QPalette::WindowText), QColor(Qt::red));
    }

    void exports_carry_the_warnings_data()
    {
        QTest::addColumn<bool>("unsound");     // an unmapped account and 期末 totals that disagree
        QTest::addColumn<bool>("misc");        // two written-in expenses more than ㉖〜㉙ hold
        QTest::addColumn<QStringList>("said"); // "警告|text", "注記|text": the CSV's rows after the figures
        const QString closing =
            QStringLiteral("警告|貸借対照表の期末の合計が一致しません（資産の部 %1円、負債・資本の部 %2円）。");
        const QString unmapped =
            QStringLiteral("警告|決算書のどの行にも対応していない勘定科目があります: 160 - 貸付用口座");
        const QString note = QStringLiteral("注記|㉖〜㉙に入りきらない科目を㉚ 雑費に含めました: 車両費、会費");
        QTest::newRow("sound") << false << false << QStringList();
        QTest::newRow("unsound") << true << false << QStringList({closing.arg("0", "5,000"), unmapped});
        QTest::newRow("accounts in ㉚") << false << true << QStringList({note});
        QTest::newRow("both") << true << true << QStringList({closing.arg("-1,750", "3,250"), unmapped, note});
    }

    // The CSV and the PDF carry what the screen says in red, and name the accounts that went
    // into ㉚; the rows and columns of the figures stay as they were, and a sound statement
    // gets nothing more.
    void exports_carry_the_warnings()
    {
        QFETCH(bool, unsound);
        QFETCH(bool, misc);
        QFETCH(QStringList, said);
        QStringList tail;           // as the CSV has them: the text quoted where it holds a comma
        QStringList expected_shown; // as the screen shows them
        for (const QString& row : said) {
            const QString text = row.section(u'|', 1);
            expected_shown.append(text);
            tail.append(row.section(u'|', 0, 0) + u',' + (text.contains(u',') ? u'"' + text + u'"' : text)
                        + QStringLiteral(",,"));
        }
        TempBook book;
        book.add_entry(1, "2025-02-01", {}, {debit(101, 5000), credit(401, 5000)});
        if (unsound) {
            book.add_account(1, 160, QStringLiteral("貸付用口座"), QStringLiteral("資産"));
            book.add_entry(1, "2025-03-01", {}, {debit(160, 5000), credit(101, 5000)});
        }
        if (misc) {
            book.add_account(1, 540, QStringLiteral("研修費"), QStringLiteral("費用"));
            book.add_account(1, 541, QStringLiteral("会費"), QStringLiteral("費用"));
            QVERIFY(save_statement_line(book.path, 1, book.account_id(540), QStringLiteral("APF00380")));
            QVERIFY(save_statement_line(book.path, 1, book.account_id(541), QStringLiteral("APF00380")));
            for (const auto& [code, amount] :
                 QList<std::pair<qint64, qint64>>{{519, 500}, {521, 300}, {524, 40}, {526, 600}, {540, 300}, {541, 10}})
                book.add_entry(1, "2025-05-05", {}, {debit(code, amount), credit(101, amount)});
        }
        StatementsFrame frame(nullptr, book.path, 1);
        choose_year(frame, 2025);
        FakeDialogs fake;
        const QString csv = book.file_in_dir(QStringLiteral("決算書.csv"));
        fake.answer_file(csv);
        frame.csv_button->click();
        QCOMPARE(fake.summary().last(),
                 QStringLiteral("info|成功|決算書データが正常にエクスポートされました:\n") + csv);
        const QString pdf = book.file_in_dir(QStringLiteral("決算書.pdf"));
        fake.answer_file(pdf);
        frame.pdf_button->click();
        QCOMPARE(fake.summary().last(), QStringLiteral("info|成功|決算書のPDFが正常に作成されました:\n") + pdf);

        // The screen's texts, the same ones.
        QStringList shown;
        if (!frame.warning_label->isHidden())
            shown += frame.warning_label->text().split(u'\n');
        if (!frame.note_label->isHidden())
            shown.append(frame.note_label->text());
        QCOMPARE(shown, expected_shown);

        // The CSV: the figures as before, ending with the liabilities' 合計, then the tail.
        const QString text = QString::fromUtf8(bytes_of(csv));
        QStringList rows = text.split(QStringLiteral("\r\n"));
        QCOMPARE(rows.takeLast(), QString());
        QCOMPARE(rows.mid(rows.size() - tail.size()), tail);
        rows.resize(rows.size() - tail.size());
        QVERIFY2(rows.last().startsWith(QStringLiteral("期末,合計,BS_LIABILITIES_TOTAL,")), qPrintable(rows.last()));
        for (const QString& row : rows)
            QVERIFY2(row.count(u',') == 3, qPrintable(row));

        // The PDF: on each page, under the figures, the warnings in red and the note.
        const QStringList pages = squeezed_pages(pdf);
        QCOMPARE(pages.size(), 2);
        for (const QString& page : pages) {
            for (const QString& warning : expected_shown) {
                QString squeezed = warning;
                squeezed.remove(QRegularExpression(QStringLiteral("\\s")));
                // The font draws ・ with the glyph of ‧, which the PDF's text map names.
                squeezed.replace(u'・', u'‧');
                QVERIFY2(page.contains(squeezed),
                         qPrintable(warning + QStringLiteral(" at the end of\n") + page.right(300)));
            }
            QVERIFY(!page.contains(QStringLiteral("一致しません")) || unsound);
            QVERIFY(!page.contains(QStringLiteral("含めました")) || misc);
        }
        const QList<int> red = red_pixels(pdf);
        QCOMPARE(red.size(), 2);
        for (const int count : red)
            QVERIFY2(unsound ? count > 50 : count == 0, qPrintable(QString::number(count)));
    }

    void too_large_amounts()
    {
        TempBook book;
        book.add_entry(
            1, "2025-01-01", {},
            {debit(101, std::numeric_limits<qint64>::max()), credit(401, std::numeric_limits<qint64>::max())});
        book.add_entry(1, "2025-01-02", {}, {debit(101, 1), credit(401, 1)});
        FakeDialogs fake;
        StatementsFrame frame(nullptr, book.path, 1);
        choose_year(frame, 2025);
        QVERIFY(!fake.calls.isEmpty());
        for (const QString& call : fake.summary())
            QCOMPARE(call, QStringLiteral("error|エラー|金額が大きすぎて計算できません。"));
        QCOMPARE(frame.income_model->rowCount(), 0);
        QVERIFY(!frame.csv_button->isEnabled());
    }

    void line_opens_its_ledger()
    {
        TempBook book;
        add_example_entries(book);
        StatementsFrame frame(nullptr, book.path, 1);
        choose_year(frame, 2025);
        const QStringList income = model_rows(frame.income_model);
        const int power = int(income.indexOf(QStringLiteral("⑰|動力光熱費|30,000")));
        QDialog* dialog = frame.open_income_row(power);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("⑰ 動力光熱費 の内訳（2025年分）"));
        auto* ledger = static_cast<StatementLedgerDialog*>(dialog);
        QCOMPARE(model_rows(ledger->model), QStringList({"516 - 燃料費|2025-04-01|燃料|30,000|"}));
        delete dialog;
        // The cash line: every line of 現金 in the year, none from 2024 or 2026.
        QDialog* cash = frame.open_balance_cell(0, 1);
        QVERIFY(cash);
        QCOMPARE(model_rows(static_cast<StatementLedgerDialog*>(cash)->model),
                 QStringList({"101 - 現金|2025-02-01|種苗||80,000", "101 - 現金|2025-04-01|燃料||30,000",
                              "101 - 現金|2025-05-01|雇人||120,000"}));
        delete cash;
        QCOMPARE(frame.open_income_row(int(income.indexOf(QStringLiteral("⑩|素畜費|0")))), nullptr);
    }

    void mapping_chosen_from_the_list()
    {
        TempBook book;
        book.add_account(1, 160, QStringLiteral("貸付用口座"), QStringLiteral("資産"));
        book.add_entry(1, "2025-03-01", {}, {debit(160, 5000), credit(401, 5000)});
        StatementsFrame frame(nullptr, book.path, 1);
        choose_year(frame, 2025);
        QVERIFY(!frame.warning_label->isHidden());
        StatementMappingDialog dialog(&frame, book.path, 1);
        int row = 0;
        while (dialog.table->item(row, 1)->text() != QStringLiteral("貸付用口座"))
            ++row;
        auto* lines = qobject_cast<QComboBox*>(dialog.table->cellWidget(row, 3));
        QCOMPARE(lines->currentText(), QStringLiteral("（対応なし）"));
        lines->setCurrentIndex(lines->findText(QStringLiteral("貸借対照表 貸付金")));
        QVERIFY(dialog.changed);
        QCOMPARE(book.value("SELECT line_key FROM statement_lines WHERE account_id = ?", {book.account_id(160)}),
                 QVariant(QStringLiteral("BS_LOANS")));
        frame.refresh_statement();
        QVERIFY(frame.warning_label->isHidden());
        lines->setCurrentIndex(0);
        QCOMPARE(book.count("SELECT COUNT(*) FROM statement_lines WHERE account_id = ?", {book.account_id(160)}), 0);
    }

    // The 青色申告特別控除額 is stored as soon as it is chosen, so the wheel never changes it,
    // focused or not.
    void deduction_kept_from_the_wheel_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::newRow("focus elsewhere") << false;
        QTest::newRow("chooser focused") << true;
    }

    void deduction_kept_from_the_wheel()
    {
        QFETCH(bool, focused);
        TempBook book;
        book.add_entry(1, "2025-03-01", {}, {debit(101, 5000), credit(401, 5000)});
        FakeDialogs fake;
        StatementsFrame frame(nullptr, book.path, 1);
        frame.show();
        QApplication::setActiveWindow(&frame);
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        choose_year(frame, 2025);
        const QString before = frame.deduction_combo->currentText();
        (focused ? frame.deduction_combo : frame.year_combo)->setFocus();

        turn_wheel(frame.deduction_combo, 1);
        turn_wheel(frame.deduction_combo, -1);
        turn_wheel(frame.deduction_combo, -1);

        QCOMPARE(frame.deduction_combo->currentText(), before);
        QCOMPARE(book.count("SELECT COUNT(*) FROM statement_deductions"), 0);
        QVERIFY(fake.calls.isEmpty());
    }

    // The wheel over an account's line chooser scrolls the list of accounts and never changes
    // the line, focused or not: a line changes only when the user picks one.
    void mapping_kept_from_the_wheel_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::newRow("focus elsewhere") << false;
        QTest::newRow("chooser focused") << true;
    }

    void mapping_kept_from_the_wheel()
    {
        QFETCH(bool, focused);
        TempBook book;
        StatementMappingDialog dialog(nullptr, book.path, 1);
        dialog.resize(720, 400); // fewer rows than the chart shows at once
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        int row = 0;
        while (dialog.table->item(row, 1)->text() != QStringLiteral("普通預金"))
            ++row;
        auto* lines = qobject_cast<QComboBox*>(dialog.table->cellWidget(row, 3));
        const QString line_before = lines->currentText();
        const QVariant stored_before =
            book.value("SELECT line_key FROM statement_lines WHERE account_id = ?", {book.account_id(102)});
        QVERIFY(!line_before.isEmpty());
        if (focused)
            lines->setFocus();
        else
            dialog.table->setFocus();

        for (int notch = 0; notch < 3; ++notch)
            turn_wheel(lines, -1);

        QCOMPARE(lines->currentText(), line_before);
        QCOMPARE(book.value("SELECT line_key FROM statement_lines WHERE account_id = ?", {book.account_id(102)}),
                 stored_before);
        QVERIFY(!dialog.changed);
        QVERIFY(dialog.table->verticalScrollBar()->value() > 0);
    }

    void opening_balances_written_as_one_entry()
    {
        TempBook book;
        StatementsFrame frame(nullptr, book.path, 1);
        OpeningBalanceDialog dialog(&frame, book.path, 1, 2025);
        const QMap<QString, QString> typed = {
            {"現金", "400000"}, {"普通預金", "900000"}, {"車両運搬具", "600000"}, {"短期借入金", "300000"}};
        for (int row = 0; row < dialog.table->rowCount(); ++row) {
            const QString name = dialog.table->item(row, 1)->text();
            QVERIFY(name != QStringLiteral("元入金") && name != QStringLiteral("事業主貸"));
            if (typed.contains(name))
                dialog.table->item(row, 2)->setText(typed.value(name));
        }
        FakeDialogs fake;
        qint64 entries_at_message = -1;
        fake.on_next_message(
            [&](const FakeDialogs::Call&) { entries_at_message = book.count("SELECT COUNT(*) FROM journal_entries"); });
        QVERIFY(dialog.save());
        QCOMPARE(fake.summary(), QStringList({"info|成功|期首残高を2024年12月31日付の仕訳として登録しました。"}));
        QCOMPARE(entries_at_message, 1);
        QCOMPARE(book.rows("SELECT je.entry_date, je.description, a.code, jd.type, jd.amount FROM journal_details jd "
                           "JOIN journal_entries je ON je.id = jd.entry_id JOIN accounts a ON a.id = jd.account_id "
                           "ORDER BY jd.id"),
                 QList<QStringList>({{"2024-12-31", "期首残高", "101", "debit", "400000"},
                                     {"2024-12-31", "期首残高", "102", "debit", "900000"},
                                     {"2024-12-31", "期首残高", "152", "debit", "600000"},
                                     {"2024-12-31", "期首残高", "203", "credit", "300000"},
                                     {"2024-12-31", "期首残高", "301", "credit", "1600000"}}));
    }

    // Opened again, the dialog shows what is registered for the year, and 登録 corrects
    // that entry (its old version kept in the history) instead of adding a second one.
    void opening_balances_registered_again_replace_their_entry()
    {
        TempBook book;
        StatementsFrame frame(nullptr, book.path, 1);
        FakeDialogs fake;
        {
            OpeningBalanceDialog first(&frame, book.path, 1, 2025);
            QVERIFY(first.state_label->isHidden());
            type_opening(first, {{"現金", "200000"}, {"短期借入金", "50000"}});
            QVERIFY(first.save());
        }
        const qint64 entry = book.value("SELECT id FROM journal_entries").toLongLong();
        const QString id = QString::number(entry);

        OpeningBalanceDialog again(&frame, book.path, 1, 2025);
        QCOMPARE(opening_cells(again), QStringList({"現金=200000", "短期借入金=50000"}));
        QVERIFY(!again.state_label->isHidden());
        QCOMPARE(again.state_label->text(),
                 QStringLiteral("2024年12月31日付の仕訳「期首残高」に登録されている金額です。"
                                "登録すると、この仕訳を訂正します。"));
        // Registered unchanged: still the one entry, and no version (nothing changed).
        fake.clear();
        QVERIFY(again.save());
        QCOMPARE(fake.summary(), QStringList({"info|成功|2024年12月31日付の仕訳「期首残高」を訂正しました。"}));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), 1);
        QCOMPARE(book.count("SELECT COUNT(*) FROM entry_versions"), 0);

        OpeningBalanceDialog corrected(&frame, book.path, 1, 2025);
        type_opening(corrected, {{"現金", "300000"}, {"短期借入金", ""}});
        QVERIFY(corrected.save());
        QCOMPARE(opening_lines(book),
                 QStringList({id + "|2024-12-31|101|debit|300000", id + "|2024-12-31|301|credit|300000"}));
        QCOMPARE(book.rows("SELECT entry_id, change FROM entry_versions"), QList<QStringList>({{id, "edit"}}));
        const StatementResult statement = read_statement(book.path, 1, 2025);
        QVERIFY(statement.data);
        QCOMPARE(statement.data->assets.front().opening, 300000);
        QVERIFY(statement.data->opening_balanced());

        // The entry is dated in 2024: once 2024 is closed it is refused, and stays as it was.
        QCOMPARE(*close_year(book.path, 1, 2024), YearLockOutcome::Done);
        OpeningBalanceDialog closed(&frame, book.path, 1, 2025);
        QCOMPARE(opening_cells(closed), QStringList({"現金=300000"}));
        type_opening(closed, {{"現金", "100000"}});
        fake.clear();
        QVERIFY(!closed.save());
        QCOMPARE(fake.summary(),
                 QStringList({"error|エラー|期首残高を登録できませんでした: " + closed_year_message(2024)}));
        QCOMPARE(opening_lines(book),
                 QStringList({id + "|2024-12-31|101|debit|300000", id + "|2024-12-31|301|credit|300000"}));
    }

    // A book that holds several 期首残高 entries for a year (written before the dialog
    // replaced its entry): the dialog shows their sum and says so; 登録 asks, then leaves
    // one entry, every other one deleted with its version in the history.
    void several_opening_entries_shown_summed_and_replaced_after_asking()
    {
        TempBook book;
        const qint64 first = book.add_entry(1, "2024-12-31", QStringLiteral("期首残高"),
                                            {{"debit", 101, 200000}, {"credit", 301, 200000}});
        const qint64 second = book.add_entry(1, "2024-12-31", QStringLiteral("期首残高"),
                                             {{"debit", 101, 200000}, {"debit", 102, 70000}, {"credit", 301, 270000}});
        // Another year's opening entry and an entry of another description stay out of it.
        book.add_entry(1, "2023-12-31", QStringLiteral("期首残高"), {{"debit", 101, 5000}, {"credit", 301, 5000}});
        book.add_entry(1, "2024-12-31", QStringLiteral("現金売上"), {{"debit", 101, 1000}, {"credit", 401, 1000}});
        StatementsFrame frame(nullptr, book.path, 1);
        OpeningBalanceDialog dialog(&frame, book.path, 1, 2025);
        QCOMPARE(opening_cells(dialog), QStringList({"現金=400000", "普通預金=70000"}));
        QCOMPARE(
            dialog.state_label->text(),
            QStringLiteral("2024年12月31日付の仕訳「期首残高」が2件登録されています。表示している金額はその合計です。"
                           "登録すると、2件を1件の仕訳に置き換えます。"));
        type_opening(dialog, {{"現金", "200000"}});

        FakeDialogs fake;
        fake.answer_yes_no(false);
        QVERIFY(!dialog.save());
        QCOMPARE(fake.calls.size(), 1);
        QCOMPARE(fake.calls.at(0).kind, QStringLiteral("ask_yes_no"));
        QCOMPARE(fake.calls.at(0).text,
                 QStringLiteral("2024年12月31日付の仕訳「期首残高」が2件登録されています。"
                                "これらを1件の仕訳に置き換えます（置き換える前の仕訳は訂正履歴に残ります）。"
                                "よろしいですか？"));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries WHERE description = '期首残高' "
                            "AND entry_date = '2024-12-31'"),
                 2);
        QCOMPARE(book.count("SELECT COUNT(*) FROM entry_versions"), 0);

        fake.clear();
        fake.answer_yes_no(true);
        QVERIFY(dialog.save());
        QCOMPARE(fake.summary().last(),
                 QStringLiteral("info|成功|2件の仕訳「期首残高」を2024年12月31日付の1件の仕訳に置き換えました。"));
        const QString id = QString::number(first);
        QCOMPARE(book.rows("SELECT je.id, je.entry_date, a.code, jd.type, jd.amount FROM journal_details jd "
                           "JOIN journal_entries je ON je.id = jd.entry_id JOIN accounts a ON a.id = jd.account_id "
                           "WHERE je.description = '期首残高' AND je.entry_date = '2024-12-31' ORDER BY jd.id"),
                 QList<QStringList>({{id, "2024-12-31", "101", "debit", "200000"},
                                     {id, "2024-12-31", "102", "debit", "70000"},
                                     {id, "2024-12-31", "301", "credit", "270000"}}));
        QCOMPARE(book.rows("SELECT entry_id, change FROM entry_versions ORDER BY id"),
                 QList<QStringList>({{id, "edit"}, {QString::number(second), "delete"}}));
        OpeningBalanceDialog after(&frame, book.path, 1, 2025);
        QCOMPARE(opening_cells(after), QStringList({"現金=200000", "普通預金=70000"}));
    }

    // An account the dialog does not list (not on an ordinary line of the 貸借対照表) but
    // that the registered entry holds is shown too, so that 登録 does not drop its line.
    void opening_entry_lines_on_unlisted_accounts_kept()
    {
        TempBook book;
        book.add_account(1, 160, QStringLiteral("仮払金"), QStringLiteral("資産"));
        book.add_entry(1, "2024-12-31", QStringLiteral("期首残高"), {{"debit", 160, 8000}, {"credit", 301, 8000}});
        StatementsFrame frame(nullptr, book.path, 1);
        OpeningBalanceDialog dialog(&frame, book.path, 1, 2025);
        QCOMPARE(opening_cells(dialog), QStringList({"仮払金=8000"}));
        type_opening(dialog, {{"仮払金", "9000"}});
        FakeDialogs fake;
        QVERIFY(dialog.save());
        QCOMPARE(book.rows("SELECT a.code, jd.type, jd.amount FROM journal_details jd "
                           "JOIN accounts a ON a.id = jd.account_id ORDER BY jd.id"),
                 QList<QStringList>({{"160", "debit", "9000"}, {"301", "credit", "9000"}}));
    }

    void missing_accounts_added_from_the_screen()
    {
        TempBook book;
        StatementsFrame frame(nullptr, book.path, 1);
        FakeDialogs fake;
        frame.add_accounts_button->click();
        QCOMPARE(fake.calls.size(), 1);
        QVERIFY(fake.calls.at(0).text.startsWith(QStringLiteral("次の勘定科目を追加しました:\n528 - 素畜費\n")));
        frame.add_accounts_button->click();
        QCOMPARE(fake.summary().last(), QStringLiteral("info|情報|決算書に必要な勘定科目はすべてあります。"));
    }

    // The 月次推移 tab: the year's accounts by month, the table as CSV and the chart as PNG.
    void monthly_tab()
    {
        TempBook book;
        add_example_entries(book);
        StatementsFrame frame(nullptr, book.path, 1);
        frame.resize(1300, 900);
        frame.show();
        choose_year(frame, 2025);
        QCOMPARE(frame.tabs->tabText(1), QStringLiteral("月次推移"));
        frame.tabs->setCurrentIndex(1);
        MonthlyView* view = frame.monthly_view;
        const QStringList rows = model_rows(view->table_model);
        QCOMPARE(rows.first(), QStringLiteral("401 - 農産物売上|0|0|0|0|0|0|1,200,000|0|0|0|0|0|1,200,000"));
        QVERIFY(rows.contains(QStringLiteral("512 - 肥料費|0|0|150,000|0|0|0|0|0|0|0|0|0|150,000")));
        QCOMPARE(rows.last(),
                 QStringLiteral("差引（累計）|0|-80,000|-230,000|-260,000|-380,000|-392,000|748,000|798,000|"
                                "818,000|818,000|818,000|718,000|718,000"));

        FakeDialogs fake;
        const QString csv = book.file_in_dir(QStringLiteral("月次推移.csv"));
        fake.answer_file(csv);
        view->csv_button->click();
        QCOMPARE(fake.summary(),
                 QStringList({QStringLiteral(
                                  "save_file|2025年 月次推移をCSVエクスポート|CSVファイル|*.csv;すべてのファイル|*.*"),
                              QStringLiteral("info|成功|月次推移が正常にエクスポートされました:\n") + csv}));
        QVERIFY(bytes_of(csv).startsWith("\xEF\xBB\xBF科目,1月,2月,3月,4月,5月,6月,7月,8月,9月,10月,11月,12月,合計\r\n"
                                         "401 - 農産物売上,0,0,0,0,0,0,1200000,0,0,0,0,0,1200000\r\n"));

        fake.clear();
        const QString png = book.file_in_dir(QStringLiteral("月次推移.png"));
        fake.answer_file(png);
        view->png_button->click();
        QCOMPARE(fake.summary(),
                 QStringList(
                     {QStringLiteral("save_file|2025年 月次推移のグラフをPNG保存|PNG画像|*.png;すべてのファイル|*.*"),
                      QStringLiteral("info|成功|グラフを保存しました:\n") + png}));
        const QImage image(png);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 960 && image.height() >= 540);
        // Not a blank picture: the bars and the line are painted in more than one colour.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, y));
        QVERIFY(colours.size() > 3);

        // A PNG that cannot be written names the file and leaves nothing under it.
        fake.clear();
        const QString nowhere = book.file_in_dir(QStringLiteral("無い/月次推移.png"));
        fake.answer_file(nowhere);
        view->png_button->click();
        QCOMPARE(fake.calls.size(), 2);
        QVERIFY(fake.calls.at(1).text.contains(QDir::toNativeSeparators(nowhere)));
        QVERIFY(!QFile::exists(nowhere));
    }

    // A long account name on either side of the 貸借対照表 is shown whole: its column is
    // wide enough for it, and its tooltip gives it too.
    void long_names_shown_whole_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("column");
        QTest::newRow("assets") << QStringLiteral("資産") << QStringLiteral("BS_ASSET_BLANK") << 0;
        QTest::newRow("liabilities") << QStringLiteral("負債") << QStringLiteral("BS_LIABILITY_BLANK") << 3;
    }

    void long_names_shown_whole()
    {
        QFETCH(QString, category);
        QFETCH(QString, line);
        QFETCH(int, column);
        TempBook book;
        const QString name = QStringLiteral("農業協同組合出資金（長期保有）");
        book.add_account(1, 160, name, category);
        book.exec("INSERT INTO statement_lines (account_id, line_key) VALUES (?, ?)", {book.account_id(160), line});
        book.add_entry(1, "2025-03-01", {}, {debit(160, 5000), credit(401, 5000)});
        StatementsFrame frame(nullptr, book.path, 1);
        frame.resize(1300, 900);
        frame.show();
        choose_year(frame, 2025);
        QModelIndex found;
        for (int row = 0; row < frame.balance_model->rowCount(); ++row)
            if (frame.balance_model->index(row, column).data().toString() == name)
                found = frame.balance_model->index(row, column);
        QVERIFY(found.isValid());
        QCOMPARE(found.data(Qt::ToolTipRole).toString(), name);
        QVERIFY(frame.balance_view->columnWidth(column)
                > QFontMetrics(frame.balance_view->font()).horizontalAdvance(name));
    }

    // Every figure of both tabs shows whole in a window 1024, 1100 and 1300 px wide (and one
    // narrower still), with large and negative figures and long names: the names give way,
    // or the table scrolls.
    void figures_shown_whole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("tab");
        for (const int width : {800, 1024, 1100, 1300}) {
            QTest::addRow("決算書 %d", width) << width << 0;
            QTest::addRow("月次推移 %d", width) << width << 1;
        }
    }

    void figures_shown_whole()
    {
        QFETCH(int, width);
        QFETCH(int, tab);
        TempBook book;
        add_example_entries(book);
        book.add_account(1, 160, QStringLiteral("農業協同組合出資金（長期保有）"), QStringLiteral("資産"));
        book.exec("INSERT INTO statement_lines (account_id, line_key) VALUES (?, 'BS_ASSET_BLANK')",
                  {book.account_id(160)});
        book.add_entry(1, "2025-01-10", {}, {debit(160, 5000), credit(101, 5000)});
        for (int month = 1; month <= 12; ++month)
            book.add_entry(1, QStringLiteral("2025-%1-15").arg(month, 2, 10, QLatin1Char('0')), {},
                           {debit(102, 12345678), credit(401, 12345678)});
        book.add_entry(1, "2025-12-20", QStringLiteral("生活費"), {debit(312, 1234567), credit(101, 1234567)});
        App window(book.path);
        window.resize(width, 650);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.statements_button->click();
        QVERIFY(window.statements_frame);
        StatementsFrame& frame = *window.statements_frame;
        choose_year(frame, 2025);
        frame.tabs->setCurrentIndex(tab);
        QCoreApplication::processEvents();

        const auto verify_whole = [](const GridTableView* view, const QList<int>& columns) {
            const QStringList cut = cut_cells(*view, columns);
            QVERIFY2(cut.isEmpty(), qPrintable(view->accessibleName() + u'\n' + cut.join(u'\n')));
        };
        if (tab == 0) {
            QCOMPARE(frame.balance_model->index(0, 2).data().toString(), QStringLiteral("-1,069,567"));
            verify_whole(frame.income_view, {0, 2});
            verify_whole(frame.balance_view, {1, 2, 4, 5});
        } else {
            GridTableView* table = frame.monthly_view->table_view;
            QVERIFY(frame.monthly_view->table_model
                        ->match(frame.monthly_view->table_model->index(0, 13), Qt::DisplayRole,
                                QStringLiteral("149,348,136"))
                        .size()
                    == 1);
            verify_whole(table, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
        }
    }

    // The 月次推移 tab in a window 1024 x 650: the table shows at least eight rows above a
    // chart no lower than its least height, the names give way to the figures by losing
    // their codes (whole in the tooltip and the CSV), and the chart's figures read as the
    // table's do, with the unit on each. Dragged, the split holds for the next screen.
    void monthly_tab_at_1024()
    {
        TempBook book;
        add_example_entries(book);
        App window(book.path);
        window.resize(1024, 650);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.statements_button->click();
        QVERIFY(window.statements_frame);
        choose_year(*window.statements_frame, 2025);
        window.statements_frame->tabs->setCurrentIndex(1);
        QCoreApplication::processEvents();
        MonthlyView* view = window.statements_frame->monthly_view;
        GridTableView* table = view->table_view;

        const int rows_shown = table->viewport()->height() / table->body_row_height();
        QVERIFY2(rows_shown >= 8, qPrintable(QString::number(rows_shown)));
        QVERIFY(view->chart_view->height() >= view->chart_view->minimumHeight());

        const QModelIndex first = view->table_model->index(0, 0);
        QCOMPARE(first.data().toString(), QStringLiteral("401 - 農産物売上"));
        QCOMPARE(first.data(Qt::ToolTipRole).toString(), QStringLiteral("401 - 農産物売上"));
        QVERIFY(table->columnWidth(0) < QFontMetrics(table->font()).horizontalAdvance(first.data().toString()));
        QCOMPARE(table->shown_text(first), QStringLiteral("農産物売上"));
        const QModelIndex total = view->table_model->match(first, Qt::DisplayRole, QStringLiteral("収入計")).value(0);
        QVERIFY(total.isValid());
        QCOMPARE(table->shown_text(total), QStringLiteral("収入計"));

        // The chart's figures, at its default height and at its least.
        const auto drag = [view](int by) {
            QSplitterHandle* handle = view->splitter->handle(1);
            const QPoint start = handle->rect().center();
            QTest::mousePress(handle, Qt::LeftButton, {}, start);
            QTest::mouseMove(handle, start + QPoint(0, by));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, by));
            QCoreApplication::processEvents();
        };
        for (const bool lowest : {false, true}) {
            if (lowest) {
                drag(400);
                QCOMPARE(view->chart_view->height(), view->chart_view->minimumHeight());
            }
            QStringList labels;
            for (QGraphicsItem* item : view->chart_view->scene()->items())
                if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
                    labels.append(text->toPlainText());
            const QRegularExpression yen(QStringLiteral("^-?\\d{1,3}(,\\d{3})*円$"));
            QVERIFY2(labels.filter(yen).size() >= 2, qPrintable(labels.join(u'|')));
            QVERIFY2(labels.filter(QRegularExpression(QStringLiteral("\\d{4}円|\\.\\.\\.|…"))).isEmpty(),
                     qPrintable(labels.join(u'|')));
            QVERIFY2(!labels.contains(QStringLiteral("円")), qPrintable(labels.join(u'|')));
        }

        // Dragging the line between table and chart up; the next 決算書 screen splits alike.
        drag(-300);
        const int dragged = view->splitter->sizes().value(0);
        QVERIFY2(dragged < view->table_height(8), qPrintable(QString::number(dragged)));
        window.journal_button->click();
        window.statements_button->click();
        QVERIFY(window.statements_frame);
        window.statements_frame->tabs->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QCOMPARE(window.statements_frame->monthly_view->splitter->sizes().value(0), dragged);
    }

    // The statement is read off the GUI thread with every control of the screen disabled
    // meanwhile; afterwards they are as they were.
    void statement_read_in_the_background()
    {
        TempBook book;
        add_example_entries(book);
        StatementsFrame frame(nullptr, book.path, 1);
        const QList<QWidget*> controls = {frame.year_combo,     frame.deduction_combo,    frame.csv_button,
                                          frame.pdf_button,     frame.print_button,       frame.mapping_button,
                                          frame.opening_button, frame.add_accounts_button};
        QStringList seen;
        connect(&HandlerWaits::instance(), &HandlerWaits::background_changed, &frame, [&](bool running) {
            if (!running)
                return;
            QStringList enabled;
            for (const QWidget* control : controls)
                if (control->isEnabled())
                    enabled.append(control->accessibleName());
            seen.append(QStringLiteral("enabled: %1").arg(enabled.join(u',')));
        });
        choose_year(frame, 2024);
        choose_year(frame, 2025);
        QCOMPARE(seen, QStringList({QStringLiteral("enabled: "), QStringLiteral("enabled: ")}));
        QVERIFY(frame.statement() && frame.statement()->year == 2025);
        for (const QWidget* control : controls)
            QVERIFY2(control->isEnabled(), qPrintable(control->accessibleName()));
        QVERIFY(!HandlerWaits::instance().any());
    }

    // The screen's own dialogs count as waits while they are up, so the window is not
    // rebuilt under them.
    void dialogs_count_as_waits_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("mapping") << QStringLiteral("科目の対応...");
        QTest::newRow("opening balances") << QStringLiteral("期首残高...");
        QTest::newRow("printing") << QStringLiteral("印刷...");
    }

    void dialogs_count_as_waits()
    {
        QFETCH(QString, button);
        TempBook book;
        add_example_entries(book);
        FakeDialogs fake;
        StatementsFrame frame(nullptr, book.path, 1);
        choose_year(frame, 2025);
        frame.show();
        std::optional<bool> waiting;
        QTimer::singleShot(0, &frame, [&] {
            waiting = HandlerWaits::instance().any();
            for (QDialog* dialog : frame.findChildren<QDialog*>())
                if (dialog->isVisible())
                    dialog->reject();
        });
        QPushButton* clicked = nullptr;
        for (QPushButton* candidate : frame.findChildren<QPushButton*>())
            if (candidate->text() == button)
                clicked = candidate;
        QVERIFY(clicked);
        clicked->click();
        QCOMPARE(waiting, std::optional<bool>(true));
        QVERIFY(!HandlerWaits::instance().any());
        QCOMPARE(fake.calls.size(), 0);
    }

    void navigation_opens_the_screen()
    {
        TempBook book;
        App app(book.path);
        app.show();
        QCOMPARE(app.statements_button->text(), QStringLiteral("決算書"));
        app.statements_button->click();
        QVERIFY(app.statements_frame && app.statements_frame->isVisible());
        QCOMPARE(app.statements_frame->book_id, BookId(1));
        app.accounts_button->click();
        QVERIFY(!app.statements_frame || !app.statements_frame->isVisible());
    }

    void files_are_refused_where_they_cannot_be_whole_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("決算書 CSV") << "決算書.csv";
        QTest::newRow("決算書 PDF") << "決算書.pdf";
        QTest::newRow("月次推移 CSV") << "月次推移.csv";
        QTest::newRow("月次推移 PNG") << "月次推移.png";
    }

    // On a full disk and at a link to a device each file is refused, naming the file and
    // the cause, and what was there stays.
    void files_are_refused_where_they_cannot_be_whole()
    {
        QFETCH(QString, file);
        TempBook book;
        add_example_entries(book);
        StatementsFrame frame(nullptr, book.path, 1);
        frame.resize(1300, 900);
        frame.show();
        choose_year(frame, 2025);
        const StatementResult statement = read_statement(book.path, 1, 2025);
        QVERIFY(statement.data);
        const Result<MonthlyData> monthly = read_monthly_data(book.path, 1, 2025);
        QVERIFY(monthly);
        const QString& name = file;
        const std::function<Status(const QString&)> save = [&](const QString& path) {
            if (file == QStringLiteral("決算書.csv"))
                return save_statement_csv(path, *statement.data);
            if (file == QStringLiteral("決算書.pdf"))
                return save_statement_pdf(path, *statement.data, QStringLiteral("農業メイン帳簿"));
            if (file == QStringLiteral("月次推移.csv"))
                return save_monthly_csv(path, *monthly);
            return frame.monthly_view->save_chart_png(path);
        };
        const WholeFileRefusals checked = check_whole_file_refusals(name, save);
        QCOMPARE(checked.faults, QStringList());
        if (!checked.skipped.isEmpty())
            QSKIP(qPrintable(checked.skipped.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestStatementsFrame)
#include "test_statements_frame.moc"
