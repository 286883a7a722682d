#include "journal/ui/journal_entry_window.h"

#include "accounts/account_store.h"
#include "common/ui/date_picker_field.h"
#include "common/ui/scrollable_frame.h"
#include "storage/app_paths.h"
#include "support/fake_dialogs.h"
#include "support/temp_book.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using Row = JournalEntryWindow::JournalEntryRow;

namespace {

// An editor as the journal screen opens it, shown, counting the save callbacks.
struct Editor {
    explicit Editor(std::optional<qint64> entry_id = std::nullopt)
    {
        window = new JournalEntryWindow(
            nullptr, DB_PATH, load_account_labels(DB_PATH, 1).value(), 1, [this] { ++refreshes; }, entry_id);
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    }
    ~Editor() { delete window.data(); }

    bool closed()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }

    QPointer<JournalEntryWindow> window;
    int refreshes = 0;
};

// Types the text key by key; characters beyond Latin-1 (Japanese, full-width digits)
// arrive as key events that carry their text.
void type_into(QWidget* field, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(field, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void fill_row(Row* row, const QString& account, const QString& amount)
{
    type_into(row->account_combo->lineEdit(), account);
    type_into(row->amount_entry, amount);
}

Row* debit_row(const Editor& editor, int i)
{
    return editor.window->debit_rows.at(i).get();
}

Row* credit_row(const Editor& editor, int i)
{
    return editor.window->credit_rows.at(i).get();
}

QStringList row_texts(const std::vector<std::unique_ptr<Row>>& rows)
{
    QStringList texts;
    for (const auto& row : rows) {
        const Row::Data data = row->get_data();
        texts.append(data.account_str + u'|' + data.amount_str);
    }
    return texts;
}

QString balance(const Editor& editor)
{
    const QLabel* label = editor.window->balance_status_label;
    const QString colour = label->styleSheet().contains(QLatin1String("green")) ? QStringLiteral("green")
                           : label->styleSheet().contains(QLatin1String("red")) ? QStringLiteral("red")
                                                                                : QStringLiteral("none");
    return label->text() + u'|' + colour;
}

} // namespace

class TestJournalEntryWindow : public QObject {
    Q_OBJECT

private slots:
    // The editor behaves as a dialog over the main window: centred on it, focus in the date
    // field, and Esc from any field closes it as the window's close button does: nothing
    // stored, no callback.
    void opens_as_a_dialog_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("date") << "date";
        QTest::newRow("description") << "description";
        QTest::newRow("account") << "account";
        QTest::newRow("amount") << "amount";
        QTest::newRow("row's remove button") << "remove";
        QTest::newRow("save button") << "save";
    }

    void opens_as_a_dialog()
    {
        QFETCH(QString, field);
        TempBook book;
        FakeDialogs fake;
        QWidget main_window;
        // Inside the offscreen screen (800 x 600), so that nothing pushes the editor back onto it.
        main_window.setGeometry(100, 40, 680, 540);
        main_window.show();
        auto* host = new QWidget(&main_window);
        int saves = 0;
        QPointer<JournalEntryWindow> window =
            new JournalEntryWindow(host, DB_PATH, load_account_labels(DB_PATH, 1).value(), 1, [&saves] { ++saves; });
        window->resize(600, 500);
        window->show();
        QCOMPARE(window->frameGeometry().center(), main_window.frameGeometry().center());
        QCOMPARE(window->focusWidget(), window->date_entry->line_edit());

        Row* row = window->debit_rows.front().get();
        const QHash<QString, QWidget*> fields = {{"date", window->date_entry->line_edit()},
                                                 {"description", window->desc_entry},
                                                 {"account", row->account_combo->lineEdit()},
                                                 {"amount", row->amount_entry},
                                                 {"remove", row->remove_button},
                                                 {"save", window->save_button}};
        window->desc_entry->setText(QStringLiteral("未保存"));
        fields.value(field)->setFocus();
        QTest::keyClick(fields.value(field), Qt::Key_Escape);
        QVERIFY(!window || !window->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
        QVERIFY(fake.calls.isEmpty());
        QCOMPARE(saves, 0);
        QCOMPARE(book.rows("SELECT COUNT(*) FROM journal_entries"), QList<QStringList>{{"0"}});
    }

    // A large editor over a main window near the screen's edge still opens wholly on the screen.
    void stays_on_the_screen()
    {
        TempBook book;
        QWidget main_window;
        main_window.setGeometry(-300, -200, 400, 300);
        main_window.show();
        QPointer<JournalEntryWindow> window =
            new JournalEntryWindow(&main_window, DB_PATH, load_account_labels(DB_PATH, 1).value(), 1, [] {});
        window->resize(500, 400);
        window->show();
        QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
        delete window.data();
    }

    void new_editor()
    {
        TempBook book;
        Editor editor;
        JournalEntryWindow* window = editor.window;
        QCOMPARE(window->windowTitle(), QStringLiteral("新規仕訳入力"));
        QCOMPARE(window->label->text(), QStringLiteral("新しい仕訳を入力してください"));
        QCOMPARE(window->size(), QSize(800, 700));
        QCOMPARE(window->date_entry->date(), QDate::currentDate());
        QCOMPARE(window->desc_entry->text(), QString());
        QCOMPARE(row_texts(window->debit_rows), QStringList({"|"}));
        QCOMPARE(row_texts(window->credit_rows), QStringList({"|"}));
        QCOMPARE(balance(editor), QStringLiteral("貸借一致: 0|green"));

        Row* row = debit_row(editor, 0);
        QCOMPARE(row->account_combo->count(), 47);
        QCOMPARE(row->account_combo->itemText(0), QStringLiteral("101 - 現金"));
        QVERIFY(row->account_combo->isEditable());
        QCOMPARE(row->amount_entry->placeholderText(), QStringLiteral("金額"));
        QCOMPARE(window->date_entry->line_edit()->accessibleName(), QStringLiteral("日付:"));
        QCOMPARE(window->desc_entry->accessibleName(), QStringLiteral("摘要:"));
    }

    void balance_line_data()
    {
        QTest::addColumn<QStringList>("debits");
        QTest::addColumn<QStringList>("credits");
        QTest::addColumn<QString>("shown");

        QTest::newRow("debit surplus") << QStringList{"500"} << QStringList{""}
                                       << QStringLiteral("貸借不一致 - 差額:  500|red");
        QTest::newRow("credit surplus") << QStringList{""} << QStringList{"500"}
                                        << QStringLiteral("貸借不一致 - 差額: -500|red");
        QTest::newRow("equal") << QStringList{"500"} << QStringList{"500"} << QStringLiteral("貸借一致: 500|green");
        QTest::newRow("several rows, grouped")
            << QStringList{"12000", "8500"} << QStringList{"20500"} << QStringLiteral("貸借一致: 20,500|green");
        QTest::newRow("letters are skipped")
            << QStringList{"abc", "7"} << QStringList{"7"} << QStringLiteral("貸借一致: 7|green");
        QTest::newRow("negative amounts count")
            << QStringList{"-500"} << QStringList{"-500"} << QStringLiteral("貸借一致: -500|green");
        QTest::newRow("integer text of every form")
            << QStringList{"１２_０００", " +3 "} << QStringList{"12003"} << QStringLiteral("貸借一致: 12,003|green");
        QTest::newRow("difference grouped")
            << QStringList{"1000000"} << QStringList{"1"} << QStringLiteral("貸借不一致 - 差額:  999,999|red");
        QTest::newRow("totals beyond 64 bits") << QStringList{"9223372036854775807", "1"} << QStringList{""}
                                               << QStringLiteral("合計金額が大きすぎます。|red");
        QTest::newRow("one amount beyond 64 bits")
            << QStringList{"99999999999999999999"} << QStringList{"99999999999999999999"}
            << QStringLiteral("合計金額が大きすぎます。|red");
        QTest::newRow("difference beyond 64 bits") << QStringList{"9223372036854775807"} << QStringList{"-1"}
                                                   << QStringLiteral("合計金額が大きすぎます。|red");
    }

    void balance_line()
    {
        QFETCH(QStringList, debits);
        QFETCH(QStringList, credits);
        TempBook book;
        Editor editor;
        for (qsizetype i = 1; i < debits.size(); ++i)
            editor.window->add_debit_button->click();
        for (qsizetype i = 1; i < credits.size(); ++i)
            editor.window->add_credit_button->click();
        for (qsizetype i = 0; i < debits.size(); ++i)
            type_into(debit_row(editor, int(i))->amount_entry, debits.at(i));
        for (qsizetype i = 0; i < credits.size(); ++i)
            type_into(credit_row(editor, int(i))->amount_entry, credits.at(i));
        QTEST(balance(editor), "shown");
    }

    void rows_are_added_and_removed()
    {
        TempBook book;
        Editor editor;
        editor.window->add_debit_button->click();
        editor.window->add_debit_button->click();
        fill_row(debit_row(editor, 0), "101", "1");
        fill_row(debit_row(editor, 1), "102", "20");
        fill_row(debit_row(editor, 2), "103", "300");
        fill_row(credit_row(editor, 0), "401", "321");
        QCOMPARE(balance(editor), QStringLiteral("貸借一致: 321|green"));

        debit_row(editor, 1)->remove_button->click();
        QCOMPARE(row_texts(editor.window->debit_rows), QStringList({"101|1", "103|300"}));
        QCOMPARE(balance(editor), QStringLiteral("貸借不一致 - 差額: -20|red"));

        // The line numbers of the messages are positions at the time of the save.
        FakeDialogs fake;
        editor.window->desc_entry->setText(QStringLiteral("摘要"));
        debit_row(editor, 1)->amount_entry->setText("x");
        editor.window->save_button->click();
        QCOMPARE(fake.summary(), QStringList({"error|入力エラー|借方の2行目：金額は半角数字で入力してください。"}));

        fake.clear();
        while (!editor.window->credit_rows.empty())
            credit_row(editor, 0)->remove_button->click();
        debit_row(editor, 1)->amount_entry->setText("300");
        editor.window->save_button->click();
        QCOMPARE(fake.summary(),
                 QStringList({"error|入力エラー|借方と貸方にそれぞれ少なくとも1つの明細を入力してください。"}));
        QCOMPARE(balance(editor), QStringLiteral("貸借不一致 - 差額:  301|red"));
        QVERIFY(!editor.closed());
    }

    // Typing part of a name or a code lists the matching accounts; choosing one from the
    // list puts its label in the row.
    void account_lookup_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("name part") << QStringLiteral("肥") << QStringList{"122 - 肥料・資材等貯蔵品", "512 - 肥料費"}
                                   << "122 - 肥料・資材等貯蔵品";
        QTest::newRow("code") << QStringLiteral("512") << QStringList{"512 - 肥料費"} << "512 - 肥料費";
        QTest::newRow("full-width code") << QStringLiteral("５１２") << QStringList{"512 - 肥料費"} << "512 - 肥料費";
    }

    void account_lookup()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        QFETCH(QString, chosen);
        TempBook book;
        Editor editor;
        QVERIFY(QTest::qWaitForWindowExposed(editor.window));
        Row* row = debit_row(editor, 0);
        row->account_combo->lineEdit()->setFocus();
        type_into(row->account_combo->lineEdit(), typed);
        QCompleter* completer = row->account_combo->findChild<QCompleter*>();
        QVERIFY(completer);
        QVERIFY(completer->popup()->isVisible());
        QStringList shown;
        for (int i = 0; i < completer->popup()->model()->rowCount(); ++i)
            shown << completer->popup()->model()->index(i, 0).data().toString();
        QCOMPARE(shown, listed);
        QCOMPARE(row->get_data().account_str, typed); // nothing replaced while typing

        QTest::keyClick(completer->popup(), Qt::Key_Down);
        QTest::keyClick(completer->popup(), Qt::Key_Return);
        QVERIFY(!completer->popup()->isVisible());
        QCOMPARE(row->get_data().account_str, chosen);
    }

    void tab_follows_the_form()
    {
        TempBook book;
        Editor editor;
        QVERIFY(QTest::qWaitForWindowActive(editor.window));
        editor.window->add_debit_button->click(); // a row added later joins the order in place
        QCoreApplication::processEvents();
        const auto focused_after_tab = [](QWidget* from) {
            from->setFocus();
            QTest::keyClick(from, Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            // An editable combo box takes focus through its text field.
            if (now && qobject_cast<QComboBox*>(now->parentWidget()))
                now = now->parentWidget();
            return now;
        };
        JournalEntryWindow* w = editor.window;
        QCOMPARE(focused_after_tab(w->desc_entry), static_cast<QWidget*>(w->partner_entry));
        QCOMPARE(focused_after_tab(w->partner_entry), static_cast<QWidget*>(debit_row(editor, 0)->account_combo));
        QCOMPARE(focused_after_tab(debit_row(editor, 0)->account_combo->lineEdit()),
                 static_cast<QWidget*>(debit_row(editor, 0)->amount_entry));
        QCOMPARE(focused_after_tab(debit_row(editor, 0)->remove_button),
                 static_cast<QWidget*>(debit_row(editor, 1)->account_combo));
        QCOMPARE(focused_after_tab(debit_row(editor, 1)->remove_button), static_cast<QWidget*>(w->add_debit_button));
        QCOMPARE(focused_after_tab(w->add_debit_button), static_cast<QWidget*>(credit_row(editor, 0)->account_combo));
        QCOMPARE(focused_after_tab(w->add_credit_button), static_cast<QWidget*>(w->save_button));
        // Shift+Tab walks back.
        debit_row(editor, 1)->amount_entry->setFocus();
        QTest::keyClick(debit_row(editor, 1)->amount_entry, Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget* back = QApplication::focusWidget();
        QVERIFY(back == debit_row(editor, 1)->account_combo || back == debit_row(editor, 1)->account_combo->lineEdit());
    }

    void failed_checks_keep_the_window_as_typed_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("box");

        QTest::newRow("date not a date") << "2024-02-30"
                                         << "101"
                                         << "500"
                                         << "error|入力エラー|日付はYYYY-MM-DDの形式で入力してください。";
        QTest::newRow("zero amount") << "2024-02-01"
                                     << "101"
                                     << "0"
                                     << "error|入力エラー|借方の1行目：金額は正の半角数字で入力してください。";
        QTest::newRow("unknown account") << "2024-02-01"
                                         << "888 - どこにもない"
                                         << "500"
                                         << "error|エラー|借方の1行目：勘定科目の取得に失敗しました。";
        QTest::newRow("totals differ") << "2024-02-01"
                                       << "101"
                                       << "400"
                                       << "error|入力エラー|借方合計 (400) と貸方合計 (500) が一致しません。";
    }

    void failed_checks_keep_the_window_as_typed()
    {
        QFETCH(QString, date);
        QFETCH(QString, account);
        QFETCH(QString, amount);
        TempBook book;
        Editor editor;
        editor.window->date_entry->set_text(date);
        type_into(editor.window->desc_entry, QStringLiteral("肥料の購入"));
        fill_row(debit_row(editor, 0), account, amount);
        fill_row(credit_row(editor, 0), "401", "500");

        FakeDialogs fake;
        editor.window->save_button->click();
        QTEST(fake.summary().join(u'\n'), "box");
        QCOMPARE(fake.calls.at(0).owner, editor.window.data());
        QVERIFY(!editor.closed());
        QCOMPARE(editor.refreshes, 0);
        QCOMPARE(editor.window->date_entry->text(), date);
        QCOMPARE(editor.window->desc_entry->text(), QStringLiteral("肥料の購入"));
        QCOMPARE(row_texts(editor.window->debit_rows), QStringList({account + u'|' + amount}));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), 0);
    }

    void saving_a_new_entry()
    {
        TempBook book;
        Editor editor;
        editor.window->date_entry->set_text(QStringLiteral("2024-04-01"));
        type_into(editor.window->desc_entry, QStringLiteral("種苗と肥料"));
        editor.window->add_debit_button->click();
        Row* seeds = debit_row(editor, 0);
        seeds->account_combo->setCurrentIndex(seeds->account_combo->findText(QStringLiteral("511 - 種苗費")));
        type_into(seeds->amount_entry, QStringLiteral("１２_０００"));
        fill_row(debit_row(editor, 1), "512 - 肥料費", "8500");
        fill_row(credit_row(editor, 0), "101", "20500");

        FakeDialogs fake;
        bool committed_while_box_open = false;
        int refreshes_while_box_open = -1;
        fake.on_next_message([&](const FakeDialogs::Call&) {
            committed_while_box_open = book.count("SELECT COUNT(*) FROM journal_details") == 3;
            refreshes_while_box_open = editor.refreshes;
        });
        editor.window->save_button->click();
        QCOMPARE(fake.summary(), QStringList({"info|成功|仕訳が正常に保存されました。"}));
        QVERIFY(committed_while_box_open);
        QCOMPARE(refreshes_while_box_open, 0);
        QCOMPARE(editor.refreshes, 1);
        QVERIFY(editor.closed());

        QCOMPARE(book.rows("SELECT book_id, entry_date, description FROM journal_entries"),
                 QList<QStringList>({{"1", "2024-04-01", "種苗と肥料"}}));
        QCOMPARE(book.rows("SELECT a.code, d.type, d.amount FROM journal_details d "
                           "JOIN accounts a ON a.id = d.account_id ORDER BY d.id"),
                 QList<QStringList>({{"511", "debit", "12000"}, {"512", "debit", "8500"}, {"101", "credit", "20500"}}));
    }

    void failing_commit_reports_only_the_failure()
    {
        TempBook book;
        Editor editor;
        type_into(editor.window->desc_entry, QStringLiteral("売上"));
        fill_row(debit_row(editor, 0), "101", "500");
        fill_row(credit_row(editor, 0), "401", "500");

        FakeDialogs fake;
        {
            // Another connection in the middle of a read: the save can write, but its commit
            // cannot take the database until the busy timeout gives up.
            SQLite::Database reader = book.open();
            reader.exec("BEGIN");
            SQLite::Statement read(reader, "SELECT id FROM accounts");
            QVERIFY(read.executeStep());
            editor.window->save_button->click();
        }
        QCOMPARE(fake.summary(), QStringList({"error|データベースエラー|保存に失敗しました: database is locked"}));
        QCOMPARE(editor.refreshes, 0);
        QVERIFY(!editor.closed());
        QCOMPARE(row_texts(editor.window->debit_rows), QStringList({"101|500"}));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), 0);
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details"), 0);
    }

    void editing_an_entry()
    {
        TempBook book;
        const qint64 entry = book.add_entry(1, "2024-03-01", QStringLiteral("種苗と肥料"),
                                            {{"debit", 511, 12000}, {"credit", 101, 20500}, {"debit", 512, 8500}});
        book.exec("INSERT INTO journal_details (entry_id, account_id, type, amount) VALUES (?, 9999, 'debit', 5)",
                  {entry});
        Editor editor(entry);
        QCOMPARE(editor.window->windowTitle(), QStringLiteral("仕訳編集"));
        QCOMPARE(editor.window->label->text(), QStringLiteral("仕訳を編集してください"));
        QCOMPARE(editor.window->date_entry->text(), QStringLiteral("2024-03-01"));
        QCOMPARE(editor.window->desc_entry->text(), QStringLiteral("種苗と肥料"));
        QCOMPARE(row_texts(editor.window->debit_rows), QStringList({"511 - 種苗費|12000", "512 - 肥料費|8500"}));
        QCOMPARE(row_texts(editor.window->credit_rows), QStringList({"101 - 現金|20500"}));
        QCOMPARE(balance(editor), QStringLiteral("貸借一致: 20,500|green"));

        FakeDialogs fake;
        editor.window->desc_entry->setText(QStringLiteral("書き換え"));
        editor.window->save_button->click();
        QCOMPARE(fake.summary(), QStringList({"info|成功|仕訳が正常に更新されました。"}));
        QCOMPARE(editor.refreshes, 1);
        QVERIFY(editor.closed());
        QCOMPARE(book.rows("SELECT id, description FROM journal_entries"),
                 QList<QStringList>({{QString::number(entry), "書き換え"}}));
        // The line on the missing account was not shown, so the save drops it.
        QCOMPARE(book.rows("SELECT a.code, d.type, d.amount FROM journal_details d "
                           "JOIN accounts a ON a.id = d.account_id WHERE d.entry_id = ? ORDER BY d.id",
                           {entry}),
                 QList<QStringList>({{"511", "debit", "12000"}, {"512", "debit", "8500"}, {"101", "credit", "20500"}}));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details"), 3);
    }

    void entry_deleted_before_the_save()
    {
        TempBook book;
        const qint64 entry =
            book.add_entry(1, "2024-03-01", QStringLiteral("消える"), {{"debit", 511, 1}, {"credit", 101, 1}});
        Editor editor(entry);
        book.exec("DELETE FROM journal_details");
        book.exec("DELETE FROM journal_entries");

        FakeDialogs fake;
        editor.window->save_button->click();
        QCOMPARE(fake.summary(), QStringList({"error|エラー|この仕訳は既に削除されています。"}));
        QVERIFY(!editor.closed());
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details"), 0);
    }

    void loading_failures_data()
    {
        QTest::addColumn<bool>("database_missing");
        QTest::addColumn<QString>("box");
        QTest::newRow("no such entry") << false << "error|エラー|仕訳データの読み込みに失敗しました。";
        QTest::newRow("database failure")
            << true << "error|データベースエラー|仕訳データの読み込みに失敗しました: unable to open database file";
    }

    void loading_failures()
    {
        QFETCH(bool, database_missing);
        TempBook book;
        const QStringList labels = load_account_labels(book.path, 1).value();
        FakeDialogs fake;
        JournalEntryWindow window(nullptr, database_missing ? book.file_in_dir("missing.db") : book.path, labels, 1, {},
                                  42);
        QTEST(fake.summary().join(u'\n'), "box");
        QVERIFY(window.debit_rows.empty());
        QVERIFY(window.credit_rows.empty());
        QCOMPARE(window.desc_entry->text(), QString());
        QCOMPARE(window.balance_status_label->text(), QString());
    }
};

QTEST_MAIN(TestJournalEntryWindow)
#include "test_journal_entry_window.moc"
