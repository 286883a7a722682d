#include "common/ui/date_picker_field.h"
#include "common/ui/grid_table.h"
#include "common/ui/scrollable_frame.h"
#include "common/ui/theme.h"
#include "reports/ui/ledger_frame.h"
#include "storage/app_paths.h"
#include "support/console_capture.h"
#include "support/fake_dialogs.h"
#include "support/grid_fit.h"
#include "support/model_rows.h"
#include "support/temp_book.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

QStringList table_of(const LedgerFrame& frame)
{
    return model_rows(frame.ledger_model);
}

void set_inputs(LedgerFrame& frame, const QString& account, const QString& start, const QString& end)
{
    frame.account_combo->setEditText(account);
    frame.start_date_entry->set_text(start);
    frame.end_date_entry->set_text(end);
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

void press(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// The worked example: 現金 holds 30,000 before April, then two entries in April.
void write_worked_example(const TempBook& book)
{
    book.add_entry(1, "2024-03-31", QStringLiteral("前期売上"), {{"debit", 101, 50000}, {"credit", 401, 50000}});
    book.add_entry(1, "2024-03-31", QStringLiteral("前期支払"), {{"credit", 101, 20000}, {"debit", 501, 20000}});
    book.add_entry(1, "2024-04-05", QStringLiteral("D1"), {{"debit", 101, 10000}, {"credit", 401, 10000}});
    book.add_entry(1, "2024-04-20", QStringLiteral("D2"),
                   {{"credit", 101, 45000}, {"debit", 501, 30000}, {"debit", 512, 15000}});
}

} // namespace

class TestLedgerFrame : public QObject {
    Q_OBJECT

private slots:
    // The program's own style sheet is in force, as it is for the user.
    void initTestCase() { theme::apply(*qApp); }

    void settings_look()
    {
        TempBook book;
        LedgerFrame frame(nullptr, DB_PATH, 1);
        frame.resize(1000, 600);
        frame.show();
        QCoreApplication::processEvents();

        // The dates show in Arial at 16 px, in the text the user reads.
        for (const DatePickerField* field : {frame.start_date_entry, frame.end_date_entry}) {
            QCOMPARE(field->line_edit()->font().family(), QStringLiteral("Arial"));
            QCOMPARE(field->line_edit()->font().pixelSize(), 16);
        }
        QCOMPARE(frame.account_combo->width(), 200);
        QCOMPARE(frame.account_combo->accessibleName(), QStringLiteral("勘定科目:"));
        QCOMPARE(frame.account_combo->lineEdit()->accessibleName(), QStringLiteral("勘定科目:"));

        // Below the inputs, "CSVエクスポート" 10 px from the settings frame's right edge and "表示"
        // 10 px to the left of it.
        const auto rect_of = [&frame](const QWidget* widget) {
            return QRect(widget->mapTo(&frame, QPoint(0, 0)), widget->size());
        };
        const QRect settings = rect_of(frame.export_csv_button->parentWidget()->parentWidget());
        const QRect show = rect_of(frame.show_button);
        const QRect export_csv = rect_of(frame.export_csv_button);
        QCOMPARE(export_csv.right(), settings.right() - 10);
        QCOMPARE(show.right() + 1 + 10, export_csv.left());
        QCOMPARE(show.top(), export_csv.top());
        QVERIFY(show.top() > rect_of(frame.end_date_entry).bottom());
        QCOMPARE(export_csv.bottom(), settings.bottom() - 10);

        // At the narrowest the screen goes, the dates still show whole.
        frame.resize(100, 600);
        QCoreApplication::processEvents();
        for (const DatePickerField* field : {frame.start_date_entry, frame.end_date_entry})
            QVERIFY(shows_whole_text(field->line_edit()));
    }

    void settings_follow_the_account_list()
    {
        TempBook book;
        LedgerFrame frame(nullptr, DB_PATH, 1);
        QCOMPARE(frame.account_combo->count(), 47);
        QCOMPARE(frame.account_combo->itemText(0), QStringLiteral("101 - 現金"));
        QCOMPARE(frame.account_combo->itemText(46), QStringLiteral("527 - 雑費"));
        QCOMPARE(frame.account_combo->currentText(), QStringLiteral("101 - 現金"));
        QVERIFY(frame.account_combo->isEditable());
        QVERIFY(frame.account_combo->isEnabled());
        QVERIFY(frame.show_button->isEnabled());
        QVERIFY(frame.export_csv_button->isEnabled());
        QCOMPARE(frame.start_date_entry->text(), DatePickerField::format(QDate::currentDate()));
        QCOMPARE(frame.result_frame->caption(), QStringLiteral("取引履歴"));
        QVERIFY(frame.ledger_view->isHidden());
    }

    void without_accounts_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("console");

        QTest::newRow("book without accounts") << "empty book" << QStringList{};
        QTest::newRow("no book") << "no book" << QStringList{};
        QTest::newRow("unreadable database") << "broken" << QStringList{"DBエラー: no such table: accounts"};
    }

    void without_accounts()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, console);

        TempBook book;
        BookId book_id = 1;
        if (setup == "empty book")
            book_id = book.add_empty_book(QStringLiteral("空の帳簿"));
        else if (setup == "no book")
            book_id = std::nullopt;
        else
            book.exec("DROP TABLE accounts");

        ConsoleCapture capture;
        FakeDialogs fake;
        LedgerFrame frame(nullptr, DB_PATH, book_id);
        frame.show();
        QCOMPARE(capture.lines(), console);
        QCOMPARE(frame.account_combo->count(), 0);
        QCOMPARE(frame.account_combo->currentText(), QStringLiteral("勘定科目なし"));
        QVERIFY(!frame.account_combo->isEnabled());
        QVERIFY(!frame.show_button->isEnabled());
        QVERIFY(!frame.export_csv_button->isEnabled());
        press(frame.show_button);
        press(frame.export_csv_button);
        QVERIFY(fake.calls.isEmpty());
    }

    void shows_the_worked_example()
    {
        TempBook book;
        write_worked_example(book);
        FakeDialogs fake;
        LedgerFrame frame(nullptr, DB_PATH, 1);
        frame.resize(900, 600);
        frame.show();
        QAbstractItemModelTester tester(frame.ledger_model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        set_inputs(frame, QStringLiteral("101 - 現金"), "2024-04-01", "2024-04-30");
        press(frame.show_button);

        QVERIFY(fake.calls.isEmpty());
        QVERIFY(frame.ledger_view->isVisible());
        const GridTableModel* model = frame.ledger_model;
        QStringList headers;
        for (int column = 0; column < model->columnCount(); ++column)
            headers.append(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        QCOMPARE(headers, QStringList({"日付", "摘要", "借方", "貸方", "残高", "伝票番号", "取引先"}));
        QCOMPARE(table_of(frame), QStringList({
                                      "|前期繰越||| 30,000||",
                                      "2024-04-05|D1 (農産物売上)| 10,000|| 40,000||",
                                      "2024-04-20|D2 (複合仕訳)|| 45,000|-5,000||",
                                  }));
        QCOMPARE(frame.ledger_view->column_weights(), QList<int>({2, 5, 2, 2, 2, 1, 2}));

        // The brought-forward row takes the stripe, then the lines alternate from transparent.
        const QColor stripe(QStringLiteral("#F0F8FF"));
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(model->cell(0, column).background, stripe);
            QVERIFY(!model->cell(1, column).background.isValid());
            QCOMPARE(model->cell(2, column).background, stripe);
        }
        QCOMPARE(model->cell(1, 0).alignment, Qt::AlignCenter);
        QCOMPARE(model->cell(1, 1).alignment, Qt::AlignCenter);
        for (int column = 2; column < 5; ++column)
            QCOMPARE(model->cell(1, column).alignment, Qt::AlignRight | Qt::AlignVCenter);
    }

    // The ledger's cells take the focus and the selection, and Ctrl+C copies them as shown.
    void cells_are_copied()
    {
        TempBook book;
        write_worked_example(book);
        LedgerFrame frame(nullptr, DB_PATH, 1);
        frame.resize(900, 600);
        frame.show();
        set_inputs(frame, QStringLiteral("101 - 現金"), "2024-04-01", "2024-04-30");
        press(frame.show_button);
        GridTableView* view = frame.ledger_view;
        const auto at = [view](int row, int column) {
            return view->visualRect(view->model()->index(row, column)).center();
        };
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(1, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(2, 4));
        QCOMPARE(frame.focusWidget(), view);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("D1 (農産物売上)\t 10,000\t\t 40,000\nD2 (複合仕訳)\t\t 45,000\t-5,000"));
    }

    // The 伝票番号 heading and a seven-digit number show whole however narrow the screen,
    // though the column's weight is the smallest.
    void voucher_numbers_shown_whole_data()
    {
        QTest::addColumn<int>("width");
        for (const int width : {600, 800, 1024, 1300})
            QTest::addRow("%d", width) << width;
    }

    void voucher_numbers_shown_whole()
    {
        QFETCH(int, width);
        TempBook book;
        write_worked_example(book);
        book.exec("INSERT INTO entry_info (entry_id, book_id, voucher_no) "
                  "SELECT id, book_id, 9999990 + id FROM journal_entries");
        LedgerFrame frame(nullptr, DB_PATH, 1);
        frame.resize(width, 600);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        set_inputs(frame, QStringLiteral("101 - 現金"), "2024-04-01", "2024-04-30");
        press(frame.show_button);
        QCoreApplication::processEvents();
        const GridTableView* view = frame.ledger_view;
        QCOMPARE(view->model()->index(2, 5).data().toString(), QStringLiteral("9999994"));
        QVERIFY2(
            view->columnWidth(5) >= view->horizontalHeader()->sectionSizeHint(5),
            qPrintable(
                QStringLiteral("%1 < %2").arg(view->columnWidth(5)).arg(view->horizontalHeader()->sectionSizeHint(5))));
        const QStringList cut = cut_cells(*view, {5});
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    void empty_dates_mean_every_line()
    {
        TempBook book;
        write_worked_example(book);
        // A credit-balance account: the first line takes it below zero, the second back to zero.
        book.add_entry(1, "2024-05-01", QStringLiteral("返済"), {{"debit", 201, 1200}, {"credit", 101, 1200}});
        book.add_entry(1, "2024-05-02", QStringLiteral("仕入"), {{"credit", 201, 1200}, {"debit", 514, 1200}});
        FakeDialogs fake;
        LedgerFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        set_inputs(frame, QStringLiteral("201"), "", " ");
        press(frame.show_button);
        QVERIFY(fake.calls.isEmpty());
        QCOMPARE(table_of(frame), QStringList({
                                      "|前期繰越||| 0||",
                                      "2024-05-01|返済 (現金)| 1,200||-1,200||",
                                      "2024-05-02|仕入 (諸材料費)|| 1,200| 0||",
                                  }));
        // What the user typed stays as typed.
        QCOMPARE(frame.account_combo->currentText(), QStringLiteral("201"));
        QCOMPARE(frame.end_date_entry->text(), QStringLiteral(" "));
    }

    // A code typed into the account box stands for the account with exactly that code; the
    // box never completes it into a longer code's label.
    void typed_codes_are_taken_as_typed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("rows");

        const QString not_found = "error|エラー|勘定情報の取得に失敗しました。";
        QTest::newRow("prefix of 201 only") << "20" << not_found << 0;
        QTest::newRow("prefix of many") << "1" << not_found << 0;
        QTest::newRow("whole code") << "101"
                                    << "" << 5;
        QTest::newRow("full-width code") << "１０１"
                                         << "" << 5;
    }

    void typed_codes_are_taken_as_typed()
    {
        QFETCH(QString, typed);
        QFETCH(QString, box);
        QFETCH(int, rows);

        TempBook book;
        write_worked_example(book);
        FakeDialogs fake;
        LedgerFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        set_inputs(frame, "", "", "");
        QLineEdit* edit = frame.account_combo->lineEdit();
        edit->setFocus();
        for (const QChar c : typed) {
            if (c.unicode() < 0x80)
                QTest::keyClick(edit, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QCOMPARE(frame.account_combo->currentText(), typed);
        press(frame.show_button);
        QCOMPARE(fake.summary().join(u'\n'), box);
        QCOMPARE(frame.ledger_model->rowCount(), rows);
    }

    void failures_leave_the_result_empty_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("box");

        const QString no_account = "warning|入力エラー|勘定科目を選択してください。";
        const QString bad_date = "warning|入力エラー|日付はYYYY-MM-DDの形式で入力してください。";
        const QString not_found = "error|エラー|勘定情報の取得に失敗しました。";
        QTest::newRow("no account typed") << ""
                                          << "2024-01-01"
                                          << "" << no_account;
        QTest::newRow("placeholder typed") << "勘定科目なし"
                                           << "2024-01-01"
                                           << "" << no_account;
        QTest::newRow("start not a date") << "101 - 現金"
                                          << "2024-02-30"
                                          << "" << bad_date;
        QTest::newRow("start half typed") << "101 - 現金"
                                          << "2024-0"
                                          << "" << bad_date;
        QTest::newRow("unknown code") << "999 - 雑費"
                                      << "2024-01-01"
                                      << "" << not_found;
        QTest::newRow("no code") << "現金"
                                 << "2024-01-01"
                                 << "" << not_found;
        QTest::newRow("code out of range") << "99999999999999999999"
                                           << "2024-01-01"
                                           << "" << not_found;
        QTest::newRow("account deleted after the screen was built") << "501 - 雇人費"
                                                                    << "2024-01-01"
                                                                    << "delete 501" << not_found;
        QTest::newRow("unreadable lines") << "101 - 現金"
                                          << "2024-01-01"
                                          << "drop lines"
                                          << "error|データベースエラー|元帳データの取得に失敗しました: no such table: "
                                             "journal_details";
        QTest::newRow("running balance out of range") << "101 - 現金"
                                                      << "2024-01-01"
                                                      << "huge"
                                                      << "error|エラー|金額が大きすぎて計算できません。";
    }

    void failures_leave_the_result_empty()
    {
        QFETCH(QString, account);
        QFETCH(QString, start);
        QFETCH(QString, setup);
        QFETCH(QString, box);

        TempBook book;
        write_worked_example(book);
        FakeDialogs fake;
        LedgerFrame frame(nullptr, DB_PATH, 1);
        frame.show();
        set_inputs(frame, QStringLiteral("101 - 現金"), "", "");
        press(frame.show_button);
        QCOMPARE(frame.ledger_model->rowCount(), 5);

        if (setup == "delete 501")
            book.exec("DELETE FROM accounts WHERE code = 501");
        else if (setup == "drop lines")
            book.exec("DROP TABLE journal_details");
        else if (setup == "huge")
            book.add_entry(1, "2024-12-31", QStringLiteral("過大"),
                           {{"debit", 101, std::numeric_limits<qint64>::max()},
                            {"debit", 101, std::numeric_limits<qint64>::max()}});
        set_inputs(frame, account, start, "");
        press(frame.show_button);

        QCOMPARE(fake.summary(), QStringList{box});
        QCOMPARE(fake.calls.first().owner, &frame);
        QVERIFY(frame.ledger_view->isHidden());
        QCOMPARE(frame.ledger_model->rowCount(), 0);
        QCOMPARE(frame.account_combo->currentText(), account);
        QCOMPARE(frame.start_date_entry->text(), start);
    }

    void a_large_ledger_is_a_model_not_widgets()
    {
        TempBook book;
        {
            SQLite::Database db = book.open();
            SQLite::Transaction transaction(db);
            SQLite::Statement entry(db, "INSERT INTO journal_entries (book_id, entry_date, description) "
                                        "VALUES (1, '2024-07-01', '日計')");
            SQLite::Statement line(db, "INSERT INTO journal_details (entry_id, account_id, type, amount) "
                                       "VALUES (?, ?, ?, 1)");
            for (int i = 0; i < 300; ++i) {
                entry.exec();
                entry.reset();
                const qint64 id = db.getLastInsertRowid();
                for (const auto& [account, type] : {std::pair{1, "debit"}, std::pair{20, "credit"}}) {
                    line.bind(1, static_cast<int64_t>(id));
                    line.bind(2, account);
                    line.bind(3, type);
                    line.exec();
                    line.reset();
                }
            }
            transaction.commit();
        }
        FakeDialogs fake;
        LedgerFrame frame(nullptr, DB_PATH, 1);
        frame.resize(900, 600);
        frame.show();
        const int widgets_before = int(frame.findChildren<QWidget*>().size());
        set_inputs(frame, QStringLiteral("101"), "", "");
        press(frame.show_button);
        QCOMPARE(frame.ledger_model->rowCount(), 301);
        QCOMPARE(frame.ledger_model->index(300, 4).data().toString(), QStringLiteral(" 300"));
        QCOMPARE(int(frame.findChildren<QWidget*>().size()), widgets_before);
    }
};

QTEST_MAIN(TestLedgerFrame)
#include "test_ledger_frame.moc"
