#include "accounts/ui/accounts_frame.h"
#include "app/ui/app.h"
#include "app/ui/tooltip.h"
#include "common/ui/theme.h"
#include "journal/ui/cashbook_frame.h"
#include "journal/ui/journal_frame.h"
#include "reports/ui/ledger_frame.h"
#include "reports/ui/trial_balance_frame.h"

#include "support/console_capture.h"
#include "support/fake_dialogs.h"
#include "support/temp_book.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString main_book = QString::fromUtf8("農業メイン帳簿");
const QString no_book = QString::fromUtf8("帳簿がありません");

QStringList combo_items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

void choose_book(App& app, const QString& name)
{
    const int index = app.book_selection_combo->findText(name);
    QVERIFY(index >= 0);
    app.book_selection_combo->setCurrentIndex(index);
    emit app.book_selection_combo->activated(index);
}

QWidget* shown_screen(App& app)
{
    for (QWidget* screen : {static_cast<QWidget*>(app.journal_frame), static_cast<QWidget*>(app.cashbook_frame),
                            static_cast<QWidget*>(app.ledger_frame), static_cast<QWidget*>(app.trial_balance_frame),
                            static_cast<QWidget*>(app.accounts_frame)})
        if (screen && screen->isVisible())
            return screen;
    return nullptr;
}

bool no_book_panel_shown(App& app)
{
    return app.no_book_panel && app.no_book_panel->isVisible();
}

} // namespace

class TestApp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { theme::apply(*qApp); }

    void window_and_navigation_column()
    {
        TempBook book;
        App app(book.path);
        app.show();
        QCOMPARE(app.windowTitle(), QString::fromUtf8("Teverin（個人農家・農業所得向け）"));
        QCOMPARE(app.size(), QSize(1024, 650));
        QCOMPARE(app.navigation_label->text(), QString::fromUtf8("メニュー"));
        QCOMPARE(app.navigation_label->font().pixelSize(), 18);
        QVERIFY(app.navigation_label->font().bold());

        const QList<QPair<QPushButton*, QString>> buttons = {
            {app.journal_button, "仕訳帳"},
            {app.cashbook_button, "出納帳"},
            {app.ledger_button, "総勘定元帳"},
            {app.trial_balance_button, "試算表"},
            {app.accounts_button, "勘定科目設定"},
            {app.open_book_button, "帳簿ファイルを開く..."},
            {app.save_book_button, "帳簿を名前を付けて保存..."},
            {app.new_book_button, "＋ 新規帳簿作成"},
            {app.delete_book_button, "現在の帳簿を削除"},
        };
        for (const auto& [button, text] : buttons) {
            QCOMPARE(button->text(), text);
            QCOMPARE(button->accessibleName(), text);
            QVERIFY(button->isVisible());
        }
        QCOMPARE(app.delete_book_button->property("role").toString(), QStringLiteral("destructive"));
        QCOMPARE(app.open_book_button->property("role").toString(), QStringLiteral("book_file"));
        QCOMPARE(app.save_book_button->property("role").toString(), QStringLiteral("book_file"));
        QVERIFY(app.book_selection_combo->isEditable());
        QVERIFY(!app.book_selection_combo->accessibleName().isEmpty());

        // The column keeps its width; the content area takes the rest, and the book buttons
        // stay at the bottom when the window grows.
        QVERIFY(app.navigation_frame->width() >= 200);
        const int nav_width = app.navigation_frame->width();
        app.resize(1400, 900);
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(app.navigation_frame->width(), nav_width);
        // The column is the navigation and, beside it, the room of its scroll bar.
        QVERIFY(app.main_frame->x() >= nav_width);
        QVERIFY(app.main_frame->width() > 1400 - app.main_frame->x() - 5);
        const QPoint bottom = app.delete_book_button->mapTo(&app, QPoint(0, app.delete_book_button->height()));
        QVERIFY2(bottom.y() > 900 - 60, qPrintable(QString::number(bottom.y())));
    }

    void starts_on_the_lowest_book_with_the_journal()
    {
        TempBook book;
        book.add_book_with_chart("第二帳簿");
        book.exec("UPDATE books SET name = 'あ' WHERE id = 1"); // names do not order the list, ids do
        ConsoleCapture console;
        App app(book.path);
        app.show();
        QCOMPARE(app.current_book_id, BookId(1));
        QCOMPARE(app.current_book_name, QString::fromUtf8("あ"));
        QCOMPARE(app.book_selection_combo->currentText(), QString::fromUtf8("あ"));
        QCOMPARE(combo_items(app.book_selection_combo), (QStringList{"あ", "第二帳簿"}));
        QCOMPARE(app.current_frame_name, QStringLiteral("journal"));
        QVERIFY(app.journal_frame);
        QCOMPARE(app.journal_frame->book_id, BookId(1));
        QCOMPARE(shown_screen(app), static_cast<QWidget*>(app.journal_frame));
        QVERIFY(console.lines().isEmpty());
    }

    void starts_without_a_book()
    {
        TempBook book;
        book.exec("DELETE FROM books");
        ConsoleCapture console;
        App app(book.path);
        app.show();
        QCOMPARE(console.lines(), QStringList{QString::fromUtf8("利用可能な帳簿が見つかりません。")});
        QVERIFY(!app.current_book_id);
        QCOMPARE(app.current_book_name, QString());
        QCOMPARE(app.book_selection_combo->currentText(), no_book);
        QCOMPARE(app.book_selection_combo->count(), 0);
        QVERIFY(no_book_panel_shown(app));
        QVERIFY(!app.journal_frame);
        const auto labels = app.no_book_panel->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->text(),
                 QString::fromUtf8("利用可能な帳簿がありません。\n左下のボタンから新しい帳簿を作成してください。"));
        QCOMPARE(labels.first()->font().pixelSize(), 20);

        // Every screen can still be chosen: it is built without a book, over the panel.
        app.ledger_button->click();
        QVERIFY(app.ledger_frame);
        QVERIFY(!app.ledger_frame->book_id);
        QCOMPARE(shown_screen(app), static_cast<QWidget*>(app.ledger_frame));
    }

    void a_broken_database_opens_without_a_book()
    {
        TempBook book(false);
        QFile file(book.path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is not a database");
        file.close();
        ConsoleCapture console;
        App app(book.path);
        QVERIFY(!app.current_book_id);
        QVERIFY(!console.lines().isEmpty());
        for (const QString& line : console.lines())
            QVERIFY2(line.startsWith(QString::fromUtf8("DBエラー: ")), qPrintable(line));
        QCOMPARE(app.book_selection_combo->currentText(), no_book);
        QVERIFY(app.new_book_button->isEnabled());
    }

    void screens_are_rebuilt_when_selected()
    {
        TempBook book;
        App app(book.path);
        app.show();
        const QList<QPair<QPushButton*, QString>> keys = {{app.ledger_button, "ledger"},
                                                          {app.cashbook_button, "cashbook"},
                                                          {app.trial_balance_button, "trial_balance"},
                                                          {app.accounts_button, "accounts"},
                                                          {app.journal_button, "journal"}};
        for (const auto& [button, key] : keys) {
            button->click();
            QCOMPARE(app.current_frame_name, key);
            QWidget* screen = shown_screen(app);
            QVERIFY(screen);
            // Only the selected screen is visible.
            int visible = 0;
            for (QWidget* s : app.main_frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                visible += s->isVisible();
            QCOMPARE(visible, 1);
        }

        QPointer<JournalFrame> first = app.journal_frame;
        app.journal_button->click(); // the screen already shown is built again
        QVERIFY(first.isNull());
        QVERIFY(app.journal_frame);

        app.ledger_button->click();
        QPointer<LedgerFrame> ledger = app.ledger_frame;
        app.accounts_button->click();
        QVERIFY(ledger); // hidden, not destroyed
        QVERIFY(!ledger->isVisible());
        app.ledger_button->click();
        QVERIFY(ledger.isNull()); // coming back builds it anew
        QVERIFY(app.ledger_frame);
    }

    void switching_books_rebuilds_the_last_screen()
    {
        TempBook book;
        const qint64 second = book.add_book_with_chart("第二帳簿");
        App app(book.path);
        app.show();
        app.trial_balance_button->click();
        QPointer<TrialBalanceFrame> before = app.trial_balance_frame;

        choose_book(app, main_book); // the current book again: nothing is rebuilt
        QVERIFY(before);
        QCOMPARE(app.trial_balance_frame.data(), before.data());

        choose_book(app, "第二帳簿");
        QCOMPARE(app.current_book_id, BookId(second));
        QCOMPARE(app.current_book_name, QString::fromUtf8("第二帳簿"));
        QVERIFY(before.isNull());
        QVERIFY(app.trial_balance_frame);
        QCOMPARE(app.trial_balance_frame->book_id, BookId(second));

        // Typed text has no effect, even a book's exact name followed by Enter.
        app.book_selection_combo->setEditText(main_book);
        QTest::keyClick(app.book_selection_combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(app.current_book_id, BookId(second));

        // A name that is no book changes nothing.
        app.switch_book("存在しない帳簿");
        QCOMPARE(app.current_book_id, BookId(second));
    }

    void creating_books_up_to_the_limit()
    {
        TempBook book;
        FakeDialogs fake;
        App app(book.path);
        app.show();
        app.accounts_button->click();
        QVERIFY(app.new_book_button->isEnabled());
        QVERIFY(!app.info_label_shown());

        // Until the success box is closed, the previous book is still shown.
        fake.answer_text(QString::fromUtf8("  果樹園 "));
        fake.on_next_message([&](const FakeDialogs::Call&) {
            QCOMPARE(app.current_book_id, BookId(1));
            QCOMPARE(app.book_selection_combo->currentText(), main_book);
            QCOMPARE(book.count("SELECT COUNT(*) FROM accounts WHERE book_id = 2"), qint64(47));
        });
        app.new_book_button->click();
        QCOMPARE(fake.summary(),
                 (QStringList{QString::fromUtf8("ask_text|新規帳簿作成|新しい帳簿の名前を入力してください:"),
                              QString::fromUtf8("info|成功|新しい帳簿 '  果樹園 ' を作成しました。")}));
        QVERIFY(fake.unexpected.isEmpty());
        QCOMPARE(book.rows("SELECT id, name FROM books ORDER BY id"),
                 (QList<QStringList>{{"1", main_book}, {"2", QString::fromUtf8("  果樹園 ")}}));
        QCOMPARE(book.rows("SELECT code, name, category, subcategory FROM accounts WHERE book_id = 2 ORDER BY id"),
                 book.rows("SELECT code, name, category, subcategory FROM accounts WHERE book_id = 1 ORDER BY id"));
        QCOMPARE(app.current_book_id, BookId(2));
        QCOMPARE(app.book_selection_combo->currentText(), QString::fromUtf8("  果樹園 "));
        QCOMPARE(combo_items(app.book_selection_combo), (QStringList{main_book, QString::fromUtf8("  果樹園 ")}));
        QVERIFY(app.accounts_frame);
        QCOMPARE(app.accounts_frame->book_id, BookId(2));
        QCOMPARE(app.current_frame_name, QStringLiteral("accounts"));

        // At two books the button is disabled and "(?)" stands to its right.
        QVERIFY(!app.new_book_button->isEnabled());
        QVERIFY(app.info_label_shown());
        QVERIFY(app.info_label->isVisible());
        QCOMPARE(app.info_label->text(), QStringLiteral("(?)"));
        QVERIFY(app.info_label->mapTo(&app, QPoint()).x() > app.new_book_button->mapTo(&app, QPoint()).x());
    }

    void creation_refusals_data()
    {
        QTest::addColumn<QVariant>("answer"); // invalid: cancelled
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("cancelled") << QVariant() << QStringList{};
        QTest::newRow("empty") << QVariant(QString()) << QStringList{};
        QTest::newRow("duplicate") << QVariant(main_book)
                                   << QStringList{QString::fromUtf8(
                                          "error|エラー|帳簿名 '農業メイン帳簿' は既に使用されています。")};
    }

    void creation_refusals()
    {
        QFETCH(QVariant, answer);
        QFETCH(QStringList, messages);
        TempBook book;
        FakeDialogs fake;
        App app(book.path);
        fake.answer_text(answer.isValid() ? std::optional<QString>(answer.toString()) : std::nullopt);
        app.create_new_book();
        QCOMPARE(fake.summary().mid(1), messages);
        QCOMPARE(book.count("SELECT COUNT(*) FROM books"), qint64(1));
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts"), qint64(47));
        QCOMPARE(app.current_book_id, BookId(1));
    }

    void creation_failure_stores_nothing()
    {
        TempBook book;
        FakeDialogs fake;
        App app(book.path);
        // A trigger makes the chart's insert fail half-way.
        book.exec("CREATE TRIGGER refuse AFTER INSERT ON accounts WHEN NEW.code = 301 "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        fake.answer_text(QString::fromUtf8("新しい帳簿"));
        app.create_new_book();
        QCOMPARE(fake.summary().mid(1),
                 QStringList{QString::fromUtf8("error|データベースエラー|帳簿の作成に失敗しました: refused")});
        QCOMPARE(book.count("SELECT COUNT(*) FROM books"), qint64(1));
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts"), qint64(47));
        QCOMPARE(app.current_book_id, BookId(1));
        QVERIFY(app.new_book_button->isEnabled());
    }

    void deleting_the_current_book()
    {
        TempBook book;
        const qint64 second = book.add_book_with_chart("第二帳簿");
        book.add_entry(1, "2025-01-10", "売上", {{"debit", 101, 800}, {"credit", 401, 800}});
        book.add_entry(second, "2025-01-11", "売上", {{"debit", 101, 300}, {"credit", 401, 300}});
        FakeDialogs fake;
        App app(book.path);
        app.show();
        app.ledger_button->click();
        QVERIFY(!app.new_book_button->isEnabled());

        fake.answer_yes_no(false);
        app.delete_book_button->click();
        QCOMPARE(book.count("SELECT COUNT(*) FROM books"), qint64(2));
        QCOMPARE(fake.calls.size(), 1);
        QVERIFY(fake.calls[0].warning_icon);
        QCOMPARE(fake.summary(),
                 QStringList{QString::fromUtf8(
                     "ask_yes_no|帳簿の削除|本当に帳簿「農業メイン帳簿」を削除しますか？\n\n"
                     "関連する全ての勘定科目や仕訳データも完全に削除され、この操作は元に戻せません。")});

        fake.clear();
        fake.answer_yes_no(true);
        fake.on_next_message([&](const FakeDialogs::Call&) { QCOMPARE(app.current_book_id, BookId(1)); });
        app.delete_book_button->click();
        QCOMPARE(fake.summary().mid(1),
                 QStringList{QString::fromUtf8("info|成功|帳簿「農業メイン帳簿」を削除しました。")});
        QCOMPARE(book.rows("SELECT id FROM books"), (QList<QStringList>{{QString::number(second)}}));
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts WHERE book_id = 1"), qint64(0));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), qint64(1));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details"), qint64(2));
        QCOMPARE(app.current_book_id, BookId(second));
        QCOMPARE(app.book_selection_combo->currentText(), QString::fromUtf8("第二帳簿"));
        QCOMPARE(combo_items(app.book_selection_combo), QStringList{QString::fromUtf8("第二帳簿")});
        QVERIFY(app.ledger_frame);
        QCOMPARE(app.ledger_frame->book_id, BookId(second));
        QCOMPARE(shown_screen(app), static_cast<QWidget*>(app.ledger_frame));
        QVERIFY(app.new_book_button->isEnabled());
        QVERIFY(!app.info_label_shown());
    }

    void deletion_failure_keeps_everything()
    {
        TempBook book;
        book.add_entry(1, "2025-01-10", "売上", {{"debit", 101, 800}, {"credit", 401, 800}});
        FakeDialogs fake;
        App app(book.path);
        app.show();
        app.trial_balance_button->click();
        QPointer<TrialBalanceFrame> screen = app.trial_balance_frame;
        book.exec("CREATE TRIGGER keep BEFORE DELETE ON books BEGIN SELECT RAISE(ABORT, 'kept'); END");
        fake.answer_yes_no(true);
        app.delete_current_book();
        QCOMPARE(fake.summary().mid(1),
                 QStringList{QString::fromUtf8("error|データベースエラー|帳簿の削除に失敗しました: kept")});
        QCOMPARE(book.count("SELECT COUNT(*) FROM books"), qint64(1));
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts"), qint64(47));
        QCOMPARE(book.count("SELECT COUNT(*) FROM journal_details"), qint64(2));
        QCOMPARE(app.current_book_id, BookId(1));
        QCOMPARE(app.book_selection_combo->currentText(), main_book);
        QVERIFY(screen); // the screen was not rebuilt
    }

    void deleting_the_last_book_and_starting_again()
    {
        TempBook book;
        FakeDialogs fake;
        App app(book.path);
        app.show();
        app.accounts_button->click();

        ConsoleCapture console;
        fake.answer_yes_no(true);
        app.delete_current_book();
        QCOMPARE(console.lines(), QStringList{QString::fromUtf8("利用可能な帳簿が見つかりません。")});
        QVERIFY(!app.current_book_id);
        QCOMPARE(app.book_selection_combo->currentText(), no_book);
        QCOMPARE(app.book_selection_combo->count(), 0);
        QVERIFY(no_book_panel_shown(app));
        QVERIFY(!app.accounts_frame && !app.journal_frame && !app.ledger_frame && !app.trial_balance_frame);
        QCOMPARE(book.count("SELECT COUNT(*) FROM accounts"), qint64(0));

        // Without a book the delete button only warns.
        fake.clear();
        app.delete_book_button->click();
        QCOMPARE(fake.summary(), QStringList{QString::fromUtf8("warning|エラー|削除対象の帳簿がありません。")});

        // A new book becomes current and the screen chosen last is built for it.
        fake.clear();
        fake.answer_text(QString::fromUtf8("再出発"));
        app.create_new_book();
        QCOMPARE(app.current_book_name, QString::fromUtf8("再出発"));
        QVERIFY(app.current_book_id && *app.current_book_id > 1); // ids are never reused
        QVERIFY(app.accounts_frame);
        QCOMPARE(shown_screen(app), static_cast<QWidget*>(app.accounts_frame));
        QVERIFY(!no_book_panel_shown(app));
        for (QPushButton* button : {app.journal_button, app.ledger_button, app.trial_balance_button})
            button->click();
        QCOMPARE(app.trial_balance_frame->book_id, app.current_book_id);
    }

    void more_than_two_books_keep_creation_disabled()
    {
        TempBook book;
        book.add_book_with_chart("二");
        book.add_book_with_chart("三"); // as an opened book file can bring
        FakeDialogs fake;
        App app(book.path);
        app.show();
        QVERIFY(!app.new_book_button->isEnabled());
        QVERIFY(app.info_label_shown());
        fake.answer_yes_no(true);
        app.delete_current_book();
        QVERIFY(!app.new_book_button->isEnabled());
        QVERIFY(app.info_label_shown());
        fake.answer_yes_no(true);
        app.delete_current_book();
        QVERIFY(app.new_book_button->isEnabled());
        QVERIFY(!app.info_label_shown());
        QCOMPARE(app.current_book_name, QString::fromUtf8("三"));
    }

    void hover_hint_on_the_limit_label()
    {
        TempBook book;
        book.add_book_with_chart("二");
        App app(book.path);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QVERIFY(!app.info_tooltip->tooltip_window);
        QCOMPARE(app.info_tooltip->text, QString::fromUtf8("作成できる帳簿は2つまでです。"));

        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(app.info_label, &enter);
        QWidget* window = app.info_tooltip->tooltip_window;
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
        const QPoint corner = app.info_label->mapToGlobal(QPoint(0, 0));
        QCOMPARE(window->pos(), corner + QPoint(5, 25));
        auto* label = window->findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), QString::fromUtf8("作成できる帳簿は2つまでです。"));
        QVERIFY(label->styleSheet().contains("#444444"));
        QVERIFY(label->styleSheet().contains("white"));
        QCOMPARE(window->size(), label->sizeHint() + QSize(300, 40));
        // The label sits at the top, centred, and only it is visible.
        QCOMPARE(label->geometry().top(), 0);
        QVERIFY(qAbs(label->geometry().center().x() - window->width() / 2) <= 1);
        QCOMPARE(window->mask().boundingRect(), label->geometry());

        QPointer<QWidget> watch(window);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(app.info_label, &leave);
        QVERIFY(!app.info_tooltip->tooltip_window);
        QCoreApplication::processEvents();
        QVERIFY(watch.isNull());
    }

    void book_list_errors_go_to_the_console()
    {
        TempBook book;
        App app(book.path);
        QFile::remove(book.path);
        ConsoleCapture console;
        QCOMPARE(app.load_books_for_dropdown(), QStringList());
        app.switch_book("x");
        app.update_book_creation_widgets();
        QCOMPARE(console.lines().size(), 3);
        for (const QString& line : console.lines())
            QVERIFY2(line.startsWith(QString::fromUtf8("DBエラー: ")), qPrintable(line));
        QCOMPARE(app.current_book_id, BookId(1));
        // The database is never created by an ordinary operation.
        QVERIFY(!QFile::exists(book.path));
    }
};

QTEST_MAIN(TestApp)
#include "test_app.moc"
