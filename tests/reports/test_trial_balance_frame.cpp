#include "common/ui/date_picker_field.h"
#include "common/ui/grid_table.h"
#include "common/ui/scrollable_frame.h"
#include "common/ui/theme.h"
#include "reports/ui/trial_balance_frame.h"
#include "storage/app_paths.h"
#include "support/fake_dialogs.h"
#include "support/fixed_today.h"
#include "support/model_rows.h"
#include "support/temp_book.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

QStringList table_of(const TrialBalanceFrame& frame)
{
    return model_rows(frame.report_model);
}

// Whether the field is wide enough for its whole text: the text's width plus what the field
// adds around its text (frame, padding, margins), read off the size the field asks for,
// which is the width of seventeen "x" plus that.
bool shows_whole_text(const QLineEdit* edit)
{
    const QFontMetrics metrics = edit->fontMetrics();
    const int around_text = edit->sizeHint().width() - metrics.horizontalAdvance(u'x') * 17;
    return edit->width() >= metrics.horizontalAdvance(edit->text()) + around_text;
}

void generate(TrialBalanceFrame& frame, const QString& end_date)
{
    frame.end_date_entry->set_text(end_date);
    QTest::mouseClick(frame.show_button, Qt::LeftButton);
}

const QColor STRIPE(QStringLiteral("#F0F8FF"));
const QColor SUBTOTAL(QStringLiteral("#E0E0E0"));
const QColor TOTAL(QStringLiteral("#B0C4DE"));

} // namespace

class TestTrialBalanceFrame : public QObject {
    Q_OBJECT

    // Defaults that start on today are checked against this day, not the machine's.
    FixedToday fixed_today{QDate(2026, 2, 14)};

private slots:
    // The program's own style sheet is in force, as it is for the user.
    void initTestCase() { theme::apply(*qApp); }

    void settings_look()
    {
        TempBook book;
        TrialBalanceFrame frame(nullptr, DB_PATH, 1);
        frame.resize(1000, 600);
        frame.show();
        QCoreApplication::processEvents();

        // The dates show at 16 px in the program's own font family, in the text the user reads.
        for (const DatePickerField* field : {frame.start_date_entry, frame.end_date_entry}) {
            QCOMPARE(field->line_edit()->font().family(), QApplication::font().family());
            QCOMPARE(field->line_edit()->font().pixelSize(), 16);
        }
        QCOMPARE(frame.result_frame->caption_label()->font().family(), QApplication::font().family());
        QCOMPARE(frame.result_frame->caption_label()->font().pixelSize(), 18);

        // At the narrowest the screen goes, the dates still show whole.
        frame.resize(100, 600);
        QCoreApplication::processEvents();
        for (const DatePickerField* field : {frame.start_date_entry, frame.end_date_entry})
            QVERIFY(shows_whole_text(field->line_edit()));
    }

    void starts_empty()
    {
        TempBook book;
        TrialBalanceFrame frame(nullptr, DB_PATH, 1);
        QCOMPARE(frame.result_frame->caption(), QStringLiteral("合計残高試算表"));
        QVERIFY(frame.report_view->isHidden());
        QCOMPARE(frame.show_button->text(), QStringLiteral("作成"));
        QCOMPARE(frame.end_date_entry->text(), DatePickerField::format(today()));
    }

    void shows_the_worked_example()
    {
        TempBook book;
        book.add_entry(1, "2024-03-31", QStringLiteral("売上"), {{"debit", 101, 1000}, {"credit", 401, 1000}});
        FakeDialogs fake;
        TrialBalanceFrame frame(nullptr, DB_PATH, 1);
        frame.resize(900, 600);
        frame.show();
        QAbstractItemModelTester tester(frame.report_model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The start field plays no part, whatever it holds.
        frame.start_date_entry->set_text("2024-04-01");
        generate(frame, "2024-03-31");

        QVERIFY(fake.calls.isEmpty());
        QCOMPARE(frame.result_frame->caption(), QStringLiteral("2024-03-31 時点の残高試算表"));
        QVERIFY(frame.report_view->isVisible());
        const GridTableModel* model = frame.report_model;
        QStringList headers;
        for (int column = 0; column < 3; ++column)
            headers.append(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        QCOMPARE(headers, QStringList({"借方残高", "勘定科目", "貸方残高"}));
        QCOMPARE(table_of(frame), QStringList({
                                      "【資産の部】||",
                                      "1,000|現金|",
                                      "1,000|資産小計|0",
                                      "【収益の部】||",
                                      "|農産物売上|1,000",
                                      "0|収益小計|1,000",
                                      "1,000|合計|1,000",
                                  }));
        QCOMPARE(frame.report_view->column_weights(), QList<int>({2, 4, 2}));

        // Category headers: one bold cell over the three columns, on the frame, taller than a body row.
        const int body_height = frame.report_view->body_row_height();
        for (int row : {0, 3}) {
            QCOMPARE(frame.report_view->columnSpan(row, 0), 3);
            QVERIFY(model->cell(row, 0).bold);
            QVERIFY(!model->cell(row, 0).background.isValid());
            QCOMPARE(model->cell(row, 0).alignment, Qt::AlignLeft | Qt::AlignVCenter);
            QVERIFY(frame.report_view->rowHeight(row) > body_height);
        }
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(model->cell(1, column).background, STRIPE);
            QVERIFY(!model->cell(1, column).bold);
            QCOMPARE(model->cell(2, column).background, SUBTOTAL);
            QVERIFY(model->cell(2, column).bold);
            QCOMPARE(model->cell(6, column).background, TOTAL);
            QVERIFY(model->cell(6, column).bold);
            QCOMPARE(model->cell(6, column).foreground, QColor(Qt::black));
        }
        QCOMPARE(model->cell(1, 0).alignment, Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(model->cell(1, 1).alignment, Qt::AlignCenter);
        QCOMPARE(model->cell(1, 2).alignment, Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(frame.report_view->rowHeight(1), body_height);
        QVERIFY(frame.report_view->rowHeight(6) > body_height);
    }

    // The report's cells take the focus and the selection, and Ctrl+C copies them as shown;
    // a category header is one cell over the row.
    void cells_are_copied()
    {
        TempBook book;
        book.add_entry(1, "2024-03-31", QStringLiteral("売上"), {{"debit", 101, 1000}, {"credit", 401, 1000}});
        TrialBalanceFrame frame(nullptr, DB_PATH, 1);
        frame.resize(900, 600);
        frame.show();
        generate(frame, "2024-03-31");
        GridTableView* view = frame.report_view;
        const auto at = [view](int row, int column) {
            return view->visualRect(view->model()->index(row, column)).center();
        };
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(0, 0));
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(frame.focusWidget(), view);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("【資産の部】\t\t\n1,000\t現金\t\n1,000\t資産小計\t0"));
    }

    void stripes_restart_in_every_group()
    {
        TempBook book;
        book.add_entry(1, "2024-01-01", QStringLiteral("元入"),
                       {{"debit", 101, 1000}, {"debit", 102, 2000}, {"debit", 103, 3000}, {"credit", 301, 6000}});
        FakeDialogs fake;
        TrialBalanceFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        generate(frame, "2024-01-01");
        QCOMPARE(table_of(frame), QStringList({
                                      "【資産の部】||",
                                      "1,000|現金|",
                                      "2,000|普通預金|",
                                      "3,000|定期預金|",
                                      "6,000|資産小計|0",
                                      "【純資産の部】||",
                                      "|元入金|6,000",
                                      "0|純資産小計|6,000",
                                      "6,000|合計|6,000",
                                  }));
        QCOMPARE(frame.report_model->cell(1, 1).background, STRIPE);
        QVERIFY(!frame.report_model->cell(2, 1).background.isValid());
        QCOMPARE(frame.report_model->cell(3, 1).background, STRIPE);
        QCOMPARE(frame.report_model->cell(6, 1).background, STRIPE);
    }

    void totals_turn_red_when_they_disagree_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QColor>("colour");

        QTest::newRow("every account in a known category")
            << "負債" << QStringList{"【資産の部】||",   "1,500|現金|",       "1,500|資産小計|0", "【負債の部】||",
                                     "|仮受金|-1,200",   "0|負債小計|-1,200", "【収益の部】||",   "|農産物売上|2,700",
                                     "0|収益小計|2,700", "1,500|合計|1,500"}
            << QColor(Qt::black);
        QTest::newRow("an account in an unknown category")
            << "仮勘定" << QStringList{"【資産の部】||",    "1,500|現金|",      "1,500|資産小計|0", "【収益の部】||",
                                       "|農産物売上|2,700", "0|収益小計|2,700", "1,500|合計|2,700"}
            << QColor(Qt::red);
    }

    void totals_turn_red_when_they_disagree()
    {
        QFETCH(QString, category);
        QFETCH(QStringList, table);
        QFETCH(QColor, colour);

        TempBook book;
        book.add_account(1, 901, QStringLiteral("仮受金"), category);
        book.add_entry(1, "2024-01-01", QStringLiteral("売上"), {{"debit", 101, 2700}, {"credit", 401, 2700}});
        book.add_entry(1, "2024-01-02", QStringLiteral("戻し"), {{"debit", 901, 1200}, {"credit", 101, 1200}});
        FakeDialogs fake;
        TrialBalanceFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        generate(frame, "2024-12-31");
        QCOMPARE(table_of(frame), table);
        const int total = frame.report_model->rowCount() - 1;
        for (int column = 0; column < 3; ++column)
            QCOMPARE(frame.report_model->cell(total, column).foreground, colour);
    }

    void only_the_total_row_without_balances()
    {
        TempBook book;
        book.add_entry(1, "2024-06-01", QStringLiteral("翌月"), {{"debit", 101, 10}, {"credit", 401, 10}});
        FakeDialogs fake;
        TrialBalanceFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        generate(frame, "2024-05-31");
        QVERIFY(fake.calls.isEmpty());
        QCOMPARE(table_of(frame), QStringList{"0|合計|0"});
        QCOMPARE(frame.report_model->cell(0, 1).foreground, QColor(Qt::black));
        QCOMPARE(frame.result_frame->caption(), QStringLiteral("2024-05-31 時点の残高試算表"));
    }

    void failures_keep_the_caption_data()
    {
        QTest::addColumn<QString>("end_date");
        QTest::addColumn<bool>("break_database");
        QTest::addColumn<QString>("box");

        const QString bad_date = "warning|入力エラー|日付はYYYY-MM-DDの形式で入力してください。";
        QTest::newRow("empty end date") << "" << false << bad_date;
        QTest::newRow("no such day") << "2024-02-30" << false << bad_date;
        QTest::newRow("not a date") << "月末" << false << bad_date;
        QTest::newRow("unreadable lines") << "2024-12-31" << true
                                          << "error|データベースエラー|試算表の作成に失敗しました: no such table: "
                                             "journal_details";
    }

    void failures_keep_the_caption()
    {
        QFETCH(QString, end_date);
        QFETCH(bool, break_database);
        QFETCH(QString, box);

        TempBook book;
        book.add_entry(1, "2024-01-01", QStringLiteral("売上"), {{"debit", 101, 10}, {"credit", 401, 10}});
        FakeDialogs fake;
        TrialBalanceFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        generate(frame, "2024-01-31");
        QVERIFY(frame.report_view->isVisible());

        if (break_database)
            book.exec("DROP TABLE journal_details");
        generate(frame, end_date);
        QCOMPARE(fake.summary(), QStringList{box});
        QCOMPARE(fake.calls.first().owner, &frame);
        QVERIFY(frame.report_view->isHidden());
        QCOMPARE(frame.report_model->rowCount(), 0);
        QCOMPARE(frame.result_frame->caption(), QStringLiteral("2024-01-31 時点の残高試算表"));
        QCOMPARE(frame.end_date_entry->text(), end_date);
    }
};

QTEST_MAIN(TestTrialBalanceFrame)
#include "test_trial_balance_frame.moc"
