#include "journal/ui/journal_entry_window.h"
#include "journal/ui/journal_frame.h"
#include "journal/ui/journal_search_bar.h"

#include "common/ui/date_picker_field.h"
#include "common/ui/scrollable_frame.h"
#include "journal/journal_store.h"
#include "storage/app_paths.h"
#include "support/fake_dialogs.h"
#include "support/temp_book.h"

#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTest>

namespace {

// `count` entries of book 1 saved as the editor saves them, numbered 1..count, dated
// one day apart from 2024-01-01, the n-th with the amount n * 100 and every third with
// the partner "JA東京" ("直売所" otherwise).
void save_entries(int count)
{
    QList<JournalEntryInput> inputs;
    for (int n = 1; n <= count; ++n) {
        JournalEntryInput input;
        input.book_id = 1;
        input.date = QDate(2024, 1, 1).addDays(n - 1).toString(Qt::ISODate);
        input.description = QStringLiteral("仕訳 %1").arg(n);
        input.partner = n % 3 == 0 ? QStringLiteral("JA東京") : QStringLiteral("直売所");
        input.debit_lines = {{QStringLiteral("101"), QString::number(n * 100)}};
        input.credit_lines = {{QStringLiteral("401"), QString::number(n * 100)}};
        inputs.append(input);
    }
    QCOMPARE(save_journal_entries(DB_PATH, inputs).entry_ids.size(), count);
}

QList<QWidget*> entry_rows(const JournalFrame& frame)
{
    return frame.journal_list_frame->content()->findChildren<QWidget*>(QStringLiteral("entry_row"));
}

// "description|number|partner" of each row shown, top to bottom.
QStringList shown_rows(const JournalFrame& frame)
{
    QStringList rows;
    for (QWidget* row : entry_rows(frame)) {
        const auto text = [row](const char* name) { return row->findChild<QLabel*>(QLatin1String(name))->text(); };
        rows.append(text("description_label") + u'|' + text("voucher_label") + u'|' + text("partner_label"));
    }
    return rows;
}

QString state_of(const JournalFrame& frame)
{
    return QStringLiteral("%1|%2|%3")
        .arg(frame.page_label->text(), frame.search_bar->count_label->text())
        .arg(entry_rows(frame).size());
}

} // namespace

class TestJournalSearchFrame : public QObject {
    Q_OBJECT

private slots:
    void rows_show_number_and_partner()
    {
        TempBook book;
        save_entries(3);
        JournalFrame frame(nullptr, DB_PATH, 1);
        QCOMPARE(shown_rows(frame), (QStringList{"仕訳 3|No.3|JA東京", "仕訳 2|No.2|直売所", "仕訳 1|No.1|直売所"}));
    }

    // A search lists only what it finds, paged, with the count; clearing goes back to the
    // whole journal on its first page.
    void search_pages_and_clear()
    {
        TempBook book;
        save_entries(180);
        FakeDialogs fake;
        JournalFrame frame(nullptr, DB_PATH, 1);
        QCOMPARE(state_of(frame), QStringLiteral("1 / 4 ページ||50"));
        QVERIFY(!frame.search_bar->export_button->isEnabled());

        frame.search_bar->partner_entry->setText(QStringLiteral("JA"));
        QTest::mouseClick(frame.search_bar->search_button, Qt::LeftButton);
        QCOMPARE(state_of(frame), QStringLiteral("1 / 2 ページ|該当 60 件|50"));
        QCOMPARE(shown_rows(frame).first(), QStringLiteral("仕訳 180|No.180|JA東京"));
        frame.next_button->click();
        QCOMPARE(state_of(frame), QStringLiteral("2 / 2 ページ|該当 60 件|10"));
        QCOMPARE(shown_rows(frame).last(), QStringLiteral("仕訳 3|No.3|JA東京"));

        // A second search starts on its own first page.
        frame.search_bar->amount_from->setText(QStringLiteral("3000"));
        frame.search_bar->amount_to->setText(QStringLiteral("3000"));
        QTest::keyClick(frame.search_bar->amount_to, Qt::Key_Return);
        QCOMPARE(state_of(frame), QStringLiteral("1 / 1 ページ|該当 1 件|1"));
        QCOMPARE(shown_rows(frame), QStringList{"仕訳 30|No.30|JA東京"});

        frame.next_button->click(); // nothing further
        QTest::mouseClick(frame.search_bar->clear_button, Qt::LeftButton);
        QCOMPARE(state_of(frame), QStringLiteral("1 / 4 ページ||50"));
        QCOMPARE(frame.search_bar->partner_entry->text(), QString());
        QCOMPARE(frame.search_bar->amount_from->text(), QString());
        QVERIFY(!frame.search_bar->export_button->isEnabled());
        QCOMPARE(fake.summary(), QStringList{});
    }

    void bad_input_warns_and_keeps_the_list_data()
    {
        QTest::addColumn<QString>("date_from");
        QTest::addColumn<QString>("amount_to");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a date") << "2024-02-30"
                                    << ""
                                    << "warning|入力エラー|日付（開始）はYYYY-MM-DDの形式で入力してください。";
        QTest::newRow("beyond 64 bits") << ""
                                        << "99999999999999999999"
                                        << "warning|入力エラー|金額（上限）が大きすぎます。";
    }

    void bad_input_warns_and_keeps_the_list()
    {
        QFETCH(QString, date_from);
        QFETCH(QString, amount_to);
        QFETCH(QString, message);
        TempBook book;
        save_entries(60);
        FakeDialogs fake;
        JournalFrame frame(nullptr, DB_PATH, 1);
        frame.next_button->click();
        frame.search_bar->date_from->set_text(date_from);
        frame.search_bar->amount_to->setText(amount_to);
        QTest::mouseClick(frame.search_bar->search_button, Qt::LeftButton);
        QCOMPARE(fake.summary(), QStringList{message});
        QCOMPARE(fake.calls.at(0).owner, &frame);
        QCOMPARE(state_of(frame), QStringLiteral("2 / 2 ページ||10"));
        QVERIFY(!frame.search);
    }

    void account_choices_and_search_csv()
    {
        TempBook book;
        save_entries(6);
        FakeDialogs fake;
        JournalFrame frame(nullptr, DB_PATH, 1);
        QComboBox* accounts = frame.search_bar->account_combo;
        QCOMPARE(accounts->itemText(0), QString());
        QCOMPARE(accounts->count(), frame.accounts.size() + 1);
        accounts->setCurrentIndex(accounts->findText(QStringLiteral("101 - 現金")));
        frame.search_bar->date_to->set_text(QStringLiteral("2024-01-03"));
        QTest::mouseClick(frame.search_bar->search_button, Qt::LeftButton);
        QCOMPARE(state_of(frame), QStringLiteral("1 / 1 ページ|該当 3 件|3"));

        const QString path = book.file_in_dir(QStringLiteral("search.csv"));
        fake.answer_file(path);
        QTest::mouseClick(frame.search_bar->export_button, Qt::LeftButton);
        QCOMPARE(fake.summary(),
                 (QStringList{"save_file|検索結果をCSVエクスポート|CSVファイル|*.csv;すべてのファイル|*.*",
                              "info|成功|検索結果が正常にエクスポートされました:\n" + path}));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count("\r\n"), 1 + 3 * 2);
    }

    void editor_shows_number_and_offers_partners()
    {
        TempBook book;
        save_entries(4);
        JournalFrame frame(nullptr, DB_PATH, 1);
        const qint64 third = book.value("SELECT entry_id FROM entry_info WHERE voucher_no = 3").toLongLong();
        frame.open_journal_entry_window(third);
        JournalEntryWindow* editor = frame.entry_window;
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("仕訳編集（伝票番号 3）"));
        QCOMPARE(editor->partner_entry->text(), QStringLiteral("JA東京"));
        auto* offered = qobject_cast<QStringListModel*>(editor->partner_entry->completer()->model());
        QVERIFY(offered);
        QCOMPARE(offered->stringList(), (QStringList{"JA東京", "直売所"}));

        FakeDialogs fake;
        editor->partner_entry->setText(QStringLiteral("  肥料店 "));
        editor->save_button->click();
        QCOMPARE(fake.summary(), QStringList{"info|成功|仕訳が正常に更新されました。"});
        QCOMPARE(book.rows("SELECT voucher_no, partner FROM entry_info WHERE entry_id = ?", {third}),
                 (QList<QStringList>{{"3", "肥料店"}}));
        QCOMPARE(shown_rows(frame).at(1), QStringLiteral("仕訳 3|No.3|肥料店"));

        // The closed editor goes once deferred deletions run; a new one opens then.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frame.entry_window);
        frame.open_journal_entry_window();
        QCOMPARE(frame.entry_window->windowTitle(), QStringLiteral("新規仕訳入力"));
        frame.entry_window->close();
    }
};

QTEST_MAIN(TestJournalSearchFrame)
#include "test_journal_search_frame.moc"
