#include "journal/entry_history.h"
#include "journal/journal_store.h"
#include "journal/ui/entry_history_dialog.h"
#include "journal/ui/history_list_dialog.h"
#include "journal/ui/journal_entry_window.h"
#include "journal/ui/journal_frame.h"
#include "journal/ui/year_close_dialog.h"

#include "support/fake_dialogs.h"
#include "support/temp_book.h"

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

namespace {

JournalEntryInput input(const QString& date, const QString& description, const QString& debit, const QString& amount,
                        std::optional<qint64> id = std::nullopt)
{
    JournalEntryInput entry;
    entry.entry_id = id;
    entry.book_id = 1;
    entry.date = date;
    entry.description = description;
    entry.debit_lines = {{debit, amount}};
    entry.credit_lines = {{QStringLiteral("101"), amount}};
    return entry;
}

qint64 save(const QString& db_path, const JournalEntryInput& entry)
{
    const JournalSaveOutcome saved = save_journal_entry(db_path, entry);
    if (saved.kind != JournalSaveOutcome::Kind::Saved)
        qFatal("save failed: %s", qPrintable(saved.message));
    return saved.entry_id;
}

// The day the database stamped on its latest recorded change: changes are stamped with the
// time they are made, so a test lists "that day" from the stored rows, not from the clock.
QString recorded_day(const TempBook& book)
{
    return book
        .value("SELECT SUBSTR(MAX(changed_at), 1, 10) FROM (SELECT changed_at FROM entry_versions "
               "UNION ALL SELECT changed_at FROM year_lock_events)")
        .toString();
}

} // namespace

class TestEntryHistoryWindows : public QObject {
    Q_OBJECT

private slots:
    // Versions side by side, oldest first; what differs from the column on the left is marked.
    void entry_history_marks_changes()
    {
        TempBook book;
        const qint64 id = save(book.path, input("2025-05-01", QStringLiteral("肥料"), "512", "1000"));
        save(book.path, input("2025-05-01", QStringLiteral("肥料"), "512", "1200", id));
        save(book.path, input("2025-05-01", QStringLiteral("種"), "511", "1200", id));
        EntryHistoryDialog dialog(nullptr, book.path, id);
        QTableWidget* table = dialog.table;
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("現在"));
        QVERIFY(dialog.input_time_label->text().contains(
            book.value("SELECT created_at FROM journal_entries WHERE id = ?", {id}).toString()));
        QVERIFY(dialog.input_time_label->text().contains(QStringLiteral("訂正・削除: 2回")));
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("訂正前の内容"));
        QCOMPARE(table->item(5, 0)->text(), QStringLiteral("512 肥料費 1,000"));
        QCOMPARE(table->item(5, 1)->text(), QStringLiteral("512 肥料費 1,200"));
        QCOMPARE(table->item(3, 2)->text(), QStringLiteral("種"));
        const auto marked = [&](int row, int column) { return table->item(row, column)->data(Qt::UserRole).toBool(); };
        // Rows: 状態, 変更日時, 日付, 摘要, 取引先, 借方, 貸方.
        QCOMPARE((QList<bool>{marked(2, 1), marked(3, 1), marked(5, 1), marked(6, 1)}),
                 (QList<bool>{false, false, true, true}));
        QCOMPARE((QList<bool>{marked(2, 2), marked(3, 2), marked(5, 2), marked(6, 2)}),
                 (QList<bool>{false, true, true, false}));
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void history_list_checks_the_period_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        QTest::newRow("start not a date") << "2025-13-01"
                                          << "2025-12-31"
                                          << "warning|入力エラー|開始日はYYYY-MM-DDの形式で入力してください。";
        QTest::newRow("end not a date") << "2025-01-01"
                                        << "2025/12/31"
                                        << "warning|入力エラー|終了日はYYYY-MM-DDの形式で入力してください。";
        QTest::newRow("reversed") << "2025-12-31"
                                  << "2025-01-01"
                                  << "warning|入力エラー|開始日が終了日より後になっています。";
    }

    void history_list_checks_the_period()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        TempBook book;
        const qint64 id = save(book.path, input("2025-05-01", QStringLiteral("肥料"), "512", "1000"));
        QVERIFY(delete_journal_entry(book.path, 1, id));
        HistoryListDialog dialog(nullptr, book.path, 1);
        QCOMPARE(dialog.table->rowCount(), 1); // this year so far
        FakeDialogs fake;
        dialog.from_edit->setText(from);
        dialog.to_edit->setText(to);
        dialog.show_button->click();
        QCOMPARE(fake.summary(), QStringList{message});
        QCOMPARE(dialog.table->rowCount(), 1);
    }

    void history_list_shows_and_exports()
    {
        TempBook book;
        const qint64 id = save(book.path, input("2025-05-01", QStringLiteral("肥料"), "512", "1000"));
        book.exec("UPDATE entry_info SET voucher_no = 42 WHERE entry_id = ?", {id});
        save(book.path, input("2025-05-01", QStringLiteral("肥料"), "512", "1100", id));
        QVERIFY(close_year(book.path, 1, 2024));
        HistoryListDialog dialog(nullptr, book.path, 1);
        dialog.from_edit->setText(recorded_day(book));
        dialog.to_edit->setText(recorded_day(book));
        dialog.show_button->click();
        QCOMPARE(dialog.table->rowCount(), 2);
        QCOMPARE(dialog.count_label->text(), QStringLiteral("2件"));
        QCOMPARE(dialog.table->item(0, 1)->text(), QStringLiteral("訂正"));
        QCOMPARE(dialog.table->item(0, 2)->text(), QString::number(id));
        QCOMPARE(dialog.table->horizontalHeaderItem(6)->text(), QStringLiteral("伝票番号"));
        QCOMPARE(dialog.table->item(0, 6)->text(), QStringLiteral("42"));
        QCOMPARE(dialog.table->item(1, 1)->text(), QStringLiteral("締め"));
        QCOMPARE(dialog.table->item(1, 6)->text(), QString()); // a closing has no voucher
        QCOMPARE(dialog.table->editTriggers(), QAbstractItemView::NoEditTriggers);

        const QString target = book.file_in_dir(QStringLiteral("履歴.csv"));
        FakeDialogs fake;
        fake.answer_file(target);
        dialog.export_button->click();
        QCOMPARE(fake.summary().last(),
                 QStringLiteral("info|成功|訂正・削除の履歴が正常にエクスポートされました:\n%1").arg(target));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4); // header, two rows, and the empty text after the last CR LF
        QVERIFY(lines.at(1).endsWith(
            QStringLiteral(",訂正,%1,2025-05-01,肥料,(借) 肥料費 1000 (貸) 現金 1000,42").arg(id)));
    }

    void year_close_dialog_closes_and_reopens()
    {
        TempBook book;
        YearCloseDialog dialog(nullptr, book.path, 1);
        QCOMPARE(dialog.closed_label->text(), QStringLiteral("締めた年: なし"));
        dialog.year_box->setValue(2024);
        FakeDialogs fake;
        fake.answer_yes_no(false);
        dialog.close_button->click();
        QVERIFY(load_closed_years(book.path, 1)->isEmpty());
        fake.answer_yes_no(true);
        dialog.close_button->click();
        QCOMPARE(*load_closed_years(book.path, 1), QList<int>{2024});
        QCOMPARE(dialog.closed_label->text(), QStringLiteral("締めた年: 2024年"));
        fake.answer_yes_no(true);
        dialog.reopen_button->click();
        QVERIFY(load_closed_years(book.path, 1)->isEmpty());
        QCOMPARE(
            fake.summary(),
            (QStringList{"ask_yes_no|年度の締め|2024年を締めますか？\n締めた後は、この年の日付の仕訳を作成・訂正・"
                         "削除できなくなります。",
                         "ask_yes_no|年度の締め|2024年を締めますか？\n締めた後は、この年の日付の仕訳を作成・訂正・"
                         "削除できなくなります。",
                         "info|成功|2024年を締めました。",
                         "ask_yes_no|締めの解除|2024年の締めを解除しますか？\n解除は訂正・削除の履歴に記録されます。",
                         "info|成功|2024年の締めを解除しました。"}));
    }

    // Through the journal screen and the editor: a closed year refuses the write with the
    // "入力エラー" message and the entry stays as it was.
    void journal_screen_refuses_a_closed_year()
    {
        TempBook book;
        const qint64 id = save(book.path, input("2024-05-01", QStringLiteral("肥料"), "512", "1000"));
        QVERIFY(close_year(book.path, 1, 2024));
        const QString refused = QStringLiteral("error|入力エラー|") + closed_year_message(2024);
        JournalFrame frame(nullptr, book.path, 1);

        FakeDialogs fake;
        fake.answer_yes_no(true);
        frame.delete_journal_entry(id);
        QCOMPARE(fake.summary().last(), refused);
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), 1);

        frame.open_journal_entry_window(id);
        QVERIFY(frame.entry_window);
        QVERIFY(frame.entry_window->history_button);
        frame.entry_window->desc_entry->setText(QStringLiteral("書き換え"));
        frame.entry_window->save_button->click();
        QCOMPARE(fake.summary().last(), refused);
        QCOMPARE(book.value("SELECT description FROM journal_entries WHERE id = ?", {id}).toString(),
                 QStringLiteral("肥料"));
        QCOMPARE(book.count("SELECT COUNT(*) FROM entry_versions"), 0);
    }
};

QTEST_MAIN(TestEntryHistoryWindows)
#include "test_entry_history_windows.moc"
