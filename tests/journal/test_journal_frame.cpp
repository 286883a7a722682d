#include "journal/ui/journal_entry_window.h"
#include "journal/ui/journal_frame.h"

#include "common/ui/date_picker_field.h"
#include "common/ui/scrollable_frame.h"
#include "storage/app_paths.h"
#include "support/console_capture.h"
#include "support/fake_dialogs.h"
#include "support/temp_book.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// `count` entries on one date, each with one debit and one credit line; ids ascend.
void add_entries(const TempBook& book, int count, const QString& date = QStringLiteral("2024-01-01"))
{
    SQLite::Database db = book.open();
    SQLite::Transaction transaction(db);
    SQLite::Statement entry(db, "INSERT INTO journal_entries (book_id, entry_date, description) VALUES (1, ?, ?)");
    SQLite::Statement line(db, "INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, ?, ?, ?)");
    for (int i = 0; i < count; ++i) {
        entry.reset();
        entry.bind(1, date.toStdString());
        entry.bind(2, QStringLiteral("仕訳 %1").arg(i + 1).toStdString());
        entry.exec();
        const int64_t id = db.getLastInsertRowid();
        for (const auto& [account, type] : {std::pair{1, "debit"}, std::pair{20, "credit"}}) {
            line.reset();
            line.bind(1, id);
            line.bind(2, account);
            line.bind(3, type);
            line.bind(4, int64_t(1000 + i));
            line.exec();
        }
    }
    transaction.commit();
}

QList<QWidget*> entry_rows(const JournalFrame& frame)
{
    return frame.journal_list_frame->content()->findChildren<QWidget*>(QStringLiteral("entry_row"));
}

QString label_text(QWidget* row, const char* name)
{
    return row->findChild<QLabel*>(QLatin1String(name))->text();
}

QPushButton* row_button(QWidget* row, const char* name)
{
    return row->findChild<QPushButton*>(QLatin1String(name));
}

// "page label|prev enabled|next enabled|rows"
QString paging_state(const JournalFrame& frame)
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(frame.page_label->text())
        .arg(frame.prev_button->isEnabled())
        .arg(frame.next_button->isEnabled())
        .arg(entry_rows(frame).size());
}

} // namespace

class TestJournalFrame : public QObject {
    Q_OBJECT

private slots:
    void without_a_book()
    {
        TempBook book;
        add_entries(book, 3);
        JournalFrame frame(nullptr, DB_PATH, std::nullopt);
        QVERIFY(!frame.new_entry_button->isEnabled());
        QVERIFY(!frame.export_button->isEnabled());
        QCOMPARE(paging_state(frame), QStringLiteral("1 / 1 ページ|0|0|0"));
        QVERIFY(frame.accounts.isEmpty());
        QCOMPARE(frame.journal_list_frame->caption(), QStringLiteral("仕訳リスト"));
    }

    void paging_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QStringList>("pages"); // paging_state() on each page, then back on the first

        QTest::newRow("empty journal") << 0 << QStringList({"1 / 1 ページ|0|0|0"});
        QTest::newRow("fifty") << 50 << QStringList({"1 / 1 ページ|0|0|50"});
        QTest::newRow("fifty-one") << 51 << QStringList({"1 / 2 ページ|0|1|50", "2 / 2 ページ|1|0|1"});
        QTest::newRow("hundred and one") << 101
                                         << QStringList(
                                                {"1 / 3 ページ|0|1|50", "2 / 3 ページ|1|1|50", "3 / 3 ページ|1|0|1"});
    }

    void paging()
    {
        QFETCH(int, entries);
        QFETCH(QStringList, pages);
        TempBook book;
        add_entries(book, entries);
        JournalFrame frame(nullptr, DB_PATH, 1);
        QCOMPARE(frame.items_per_page, 50);
        QCOMPARE(paging_state(frame), pages.first());
        for (int i = 1; i < pages.size(); ++i) {
            frame.next_button->click();
            QCOMPARE(paging_state(frame), pages.at(i));
        }
        // At the last page "次へ >" does nothing; back to the first page.
        frame.next_page();
        QCOMPARE(frame.current_page, qint64(pages.size()));
        for (int i = int(pages.size()) - 2; i >= 0; --i) {
            frame.prev_button->click();
            QCOMPARE(paging_state(frame), pages.at(i));
        }
        frame.prev_page();
        QCOMPARE(frame.current_page, qint64(1));
        if (entries == 51) {
            frame.next_button->click();
            QCOMPARE(label_text(entry_rows(frame).at(0), "description_label"), QStringLiteral("仕訳 1"));
        }
    }

    void a_new_page_starts_at_its_top()
    {
        TempBook book;
        add_entries(book, 120);
        JournalFrame frame(nullptr, DB_PATH, 1);
        frame.resize(900, 500);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QScrollBar* bar = frame.journal_list_frame->findChild<QScrollArea*>()->verticalScrollBar();
        QVERIFY(bar);
        for (QPushButton* button : {frame.next_button, frame.next_button, frame.prev_button}) {
            QCoreApplication::processEvents();
            bar->setValue(bar->maximum());
            QVERIFY2(frame.journal_list_frame->scroll_position() > 0, qPrintable(QString::number(bar->maximum())));
            button->click();
            QCoreApplication::processEvents();
            QCOMPARE(frame.journal_list_frame->scroll_position(), 0);
        }
    }

    void entry_rows_show_the_page()
    {
        TempBook book;
        const qint64 first = book.add_entry(1, "2024-03-01", QStringLiteral("種苗と肥料"),
                                            {{"debit", 511, 12000}, {"debit", 512, 8500}, {"credit", 101, 20500}});
        const qint64 second = book.add_entry(1, "2024-03-01", QStringLiteral("<b>後から</b>"), {{"debit", 526, 70}});
        const qint64 newest = book.add_entry(1, "2024-03-02", std::nullopt, {{"credit", 405, 1234567}});
        book.add_entry(1, "2024-03-03", QStringLiteral("明細なし"), {});
        JournalFrame frame(nullptr, DB_PATH, 1);

        const QList<QWidget*> rows = entry_rows(frame);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0)->property("entry_id").toLongLong(), newest);
        QCOMPARE(rows.at(1)->property("entry_id").toLongLong(), second);
        QCOMPARE(rows.at(2)->property("entry_id").toLongLong(), first);

        QCOMPARE(label_text(rows.at(0), "date_label"), QStringLiteral("2024-03-02"));
        QCOMPARE(label_text(rows.at(0), "description_label"), QString());
        QCOMPARE(label_text(rows.at(0), "details_label"), QStringLiteral("\n(貸) 雑収入 1,234,567"));
        QCOMPARE(label_text(rows.at(1), "description_label"), QStringLiteral("<b>後から</b>"));
        QCOMPARE(rows.at(1)->findChild<QLabel*>("description_label")->textFormat(), Qt::PlainText);
        QCOMPARE(label_text(rows.at(1), "details_label"), QStringLiteral("(借) 消耗品費 70\n"));
        QCOMPARE(label_text(rows.at(2), "details_label"),
                 QStringLiteral("(借) 種苗費 12,000 / 肥料費 8,500\n(貸) 現金 20,500"));

        QLabel* details = rows.at(2)->findChild<QLabel*>("details_label");
        QCOMPARE(details->font().pixelSize(), 14);
        QCOMPARE(details->palette().color(QPalette::WindowText), QColor(0x99, 0x99, 0x99));
        QLabel* description = rows.at(2)->findChild<QLabel*>("description_label");
        QCOMPARE(description->font().pixelSize(), 16);
        QVERIFY(description->font().bold());
        QCOMPARE(row_button(rows.at(2), "edit_button")->text(), QStringLiteral("編集"));
        QCOMPARE(row_button(rows.at(2), "delete_button")->property("role").toString(), QStringLiteral("destructive"));
        // The entry without lines counts for the pages all the same.
        QCOMPARE(frame.page_label->text(), QStringLiteral("1 / 1 ページ"));
    }

    void entries_without_lines_can_leave_a_page_empty()
    {
        TempBook book;
        book.add_entry(1, "2023-12-31", QStringLiteral("明細なし"), {});
        add_entries(book, 50);
        JournalFrame frame(nullptr, DB_PATH, 1);
        frame.next_button->click();
        QCOMPARE(paging_state(frame), QStringLiteral("2 / 2 ページ|1|0|0"));
    }

    void deleting_the_only_entry_of_the_last_page()
    {
        TempBook book;
        add_entries(book, 101);
        JournalFrame frame(nullptr, DB_PATH, 1);
        frame.next_button->click();
        frame.next_button->click();
        QCOMPARE(paging_state(frame), QStringLiteral("3 / 3 ページ|1|0|1"));
        QWidget* row = entry_rows(frame).at(0);
        const qint64 oldest = row->property("entry_id").toLongLong();

        FakeDialogs fake;
        fake.answer_yes_no(false);
        row_button(row, "delete_button")->click();
        QCOMPARE(fake.summary(), QStringList({"ask_yes_no|仕訳の削除|この仕訳を削除してもよろしいですか？"}));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), 101);
        QCOMPARE(paging_state(frame), QStringLiteral("3 / 3 ページ|1|0|1"));

        fake.clear();
        fake.answer_yes_no(true);
        row_button(entry_rows(frame).at(0), "delete_button")->click();
        QCOMPARE(fake.summary(), QStringList({"ask_yes_no|仕訳の削除|この仕訳を削除してもよろしいですか？",
                                              "info|成功|仕訳が正常に削除されました。"}));
        QCOMPARE(fake.calls.at(0).owner, &frame);
        QVERIFY(!fake.calls.at(0).warning_icon);
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries WHERE id = ?", {oldest}), 0);
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details WHERE entry_id = ?", {oldest}), 0);
        QCOMPARE(paging_state(frame), QStringLiteral("2 / 2 ページ|1|0|50"));
    }

    void failed_deletion_keeps_the_entry_and_the_list()
    {
        TempBook book;
        add_entries(book, 2);
        JournalFrame frame(nullptr, DB_PATH, 1);
        book.exec("CREATE TRIGGER keep_lines BEFORE DELETE ON journal_details BEGIN SELECT RAISE(ABORT, 'kept'); END");
        QWidget* row = entry_rows(frame).at(0);

        FakeDialogs fake;
        fake.answer_yes_no(true);
        row_button(row, "delete_button")->click();
        QCOMPARE(fake.summary(), QStringList({"ask_yes_no|仕訳の削除|この仕訳を削除してもよろしいですか？",
                                              "error|データベースエラー|削除に失敗しました: kept"}));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details"), 4);
        QCOMPARE(entry_rows(frame).first(), row);
    }

    void one_editor_at_a_time()
    {
        TempBook book;
        add_entries(book, 1);
        JournalFrame frame(nullptr, DB_PATH, 1);
        QCOMPARE(frame.accounts.size(), 47);
        QCOMPARE(frame.accounts.first(), QStringLiteral("101 - 現金"));

        frame.new_entry_button->click();
        QPointer<JournalEntryWindow> first = frame.entry_window;
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->windowModality(), Qt::ApplicationModal);
        QCOMPARE(first->windowTitle(), QStringLiteral("新規仕訳入力"));
        QCOMPARE(first->account_list, frame.accounts);

        row_button(entry_rows(frame).at(0), "edit_button")->click();
        QCOMPARE(frame.entry_window.data(), first.data());
        QCOMPARE(frame.findChildren<JournalEntryWindow*>().size(), 1);
        QCOMPARE(first->windowTitle(), QStringLiteral("新規仕訳入力"));

        first->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        row_button(entry_rows(frame).at(0), "edit_button")->click();
        QVERIFY(frame.entry_window);
        QCOMPARE(frame.entry_window->windowTitle(), QStringLiteral("仕訳編集"));
    }

    // "複写" opens a new-entry editor with the entry's description and lines dated today;
    // saving adds an entry and leaves the original as it was.
    void copy_opens_a_new_entry_dated_today()
    {
        TempBook book;
        const qint64 original = book.add_entry(1, "2023-05-01", QStringLiteral("JA精算"),
                                               {{"debit", 102, 9000}, {"debit", 520, 1000}, {"credit", 401, 10000}});
        JournalFrame frame(nullptr, DB_PATH, 1);
        QPushButton* copy = row_button(entry_rows(frame).at(0), "copy_button");
        QVERIFY(copy);
        QCOMPARE(copy->text(), QStringLiteral("複写"));
        copy->click();
        JournalEntryWindow* window = frame.entry_window;
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("仕訳の複写"));
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        QVERIFY(!window->entry_id);
        QCOMPARE(window->date_entry->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(window->desc_entry->text(), QStringLiteral("JA精算"));
        QStringList lines;
        for (const auto& row : window->debit_rows)
            lines << "借 " + row->get_data().account_str + " " + row->get_data().amount_str;
        for (const auto& row : window->credit_rows)
            lines << "貸 " + row->get_data().account_str + " " + row->get_data().amount_str;
        QCOMPARE(lines,
                 QStringList({"借 102 - 普通預金 9000", "借 520 - 荷造運賃手数料 1000", "貸 401 - 農産物売上 10000"}));

        FakeDialogs fake;
        window->save_button->click();
        QCOMPARE(fake.summary(), QStringList({"info|成功|仕訳が正常に保存されました。"}));
        QCOMPARE(book.rows("SELECT id, entry_date, description FROM journal_entries ORDER BY id"),
                 QList<QStringList>({{QString::number(original), "2023-05-01", "JA精算"},
                                     {QString::number(original + 1),
                                      QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), "JA精算"}}));
        QCOMPARE(book.rows("SELECT type, account_id, amount FROM journal_details WHERE entry_id = ? ORDER BY id",
                           {original + 1}),
                 book.rows("SELECT type, account_id, amount FROM journal_details WHERE entry_id = ? ORDER BY id",
                           {original}));
        QCOMPARE(entry_rows(frame).size(), 2);
    }

    void saving_refreshes_the_page_shown()
    {
        TempBook book;
        add_entries(book, 51);
        JournalFrame frame(nullptr, DB_PATH, 1);
        frame.next_button->click();
        row_button(entry_rows(frame).at(0), "edit_button")->click();
        JournalEntryWindow* window = frame.entry_window;
        QVERIFY(window);

        FakeDialogs fake;
        window->desc_entry->setText(QStringLiteral("書き換えた摘要"));
        window->save_button->click();
        QCOMPARE(fake.summary(), QStringList({"info|成功|仕訳が正常に更新されました。"}));
        QCOMPARE(paging_state(frame), QStringLiteral("2 / 2 ページ|1|0|1"));
        QCOMPARE(label_text(entry_rows(frame).at(0), "description_label"), QStringLiteral("書き換えた摘要"));
    }

    void database_failures_go_to_the_console()
    {
        TempBook book;
        add_entries(book, 1);
        {
            // The count works, the page query does not: the label shows the count.
            book.exec("ALTER TABLE journal_details RENAME TO elsewhere");
            ConsoleCapture console;
            JournalFrame frame(nullptr, DB_PATH, 1);
            QCOMPARE(console.lines(), QStringList({"DBエラー: no such table: journal_details"}));
            QCOMPARE(frame.accounts.size(), 47);
            QCOMPARE(paging_state(frame), QStringLiteral("1 / 1 ページ|0|0|0"));
        }
        {
            ConsoleCapture console;
            JournalFrame frame(nullptr, book.file_in_dir("missing.db"), 1);
            QCOMPARE(console.lines(),
                     QStringList({"DBエラー: unable to open database file", "DBエラー: unable to open database file"}));
            QVERIFY(frame.accounts.isEmpty());
            QCOMPARE(paging_state(frame), QStringLiteral("1 / 1 ページ|0|0|0"));
        }
    }
};

QTEST_MAIN(TestJournalFrame)
#include "test_journal_frame.moc"
