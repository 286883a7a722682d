/*
 * Drives the application window against a temporary book database, checking that slow work leaves
 * the GUI thread handling events and that what is asked for during a wait ends correctly. An
 * exclusive lock on a second connection holds up the background work; a zero-delay timer queued
 * before the click fires inside the wait, looks at the window or asks for a rebuild, and releases
 * the lock. A fake for the dialogs supplies the answers and records what was shown. The order is
 * lock, timer, click, because the click returns only once the wait is over.
 */
#include "accounts/ui/accounts_frame.h"
#include "app/ui/app.h"
#include "bookfile/book_file_export.h"
#include "common/ui/background_task.h"
#include "common/ui/date_picker_field.h"
#include "common/ui/grid_table.h"
#include "common/ui/theme.h"
#include "journal/ui/journal_frame.h"
#include "reports/ui/ledger_frame.h"
#include "reports/ui/trial_balance_frame.h"

#include "support/fake_dialogs.h"
#include "support/temp_book.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Names the book with id 1, which no test adds: TempBook already holds it. The expected box texts
// below spell the name out again, so the two must change together.
const QString main_book = QString::fromUtf8("農業メイン帳簿");
const QString second_book = QString::fromUtf8("第二帳簿");

// Holds the application database under an exclusive lock until released. A core call
// started meanwhile waits for it, so background work is still running when a timer of
// the GUI thread fires; and that timer fires only if the GUI thread handles events
// while the work runs.
class DatabaseLock {
public:
    // SQLite locks out other connections, so the lock needs one of its own. BEGIN EXCLUSIVE takes
    // the lock at once, where a plain BEGIN would take none until the first statement that reads
    // or writes.
    explicit DatabaseLock(const TempBook& book) : m_db(book.open()) { m_db.exec("BEGIN EXCLUSIVE"); }
    ~DatabaseLock() { release(); }
    // Can be called early and again by the destructor, with m_held letting COMMIT run once. A
    // second COMMIT would find no open transaction, and the exception thrown for it would escape
    // from a destructor and end the program.
    void release()
    {
        if (m_held)
            m_db.exec("COMMIT");
        m_held = false;
    }

private:
    SQLite::Database m_db;
    bool m_held = true;
};

// Runs `action` from the first event loop that turns: the wait for the background work.
void when_the_gui_thread_turns(QObject* context, std::function<void()> action)
{
    // The action is queued, not called here, so it can be set up before the click it has to
    // interrupt. If `context` is destroyed first, the action does not run.
    QTimer::singleShot(0, context, std::move(action));
}

// Records on which thread every question was asked, and runs `on_question` (once) while
// the next question is up.
class ThreadNotingDialogs : public FakeDialogs {
public:
    QList<QThread*> question_threads;
    std::function<void()> on_question;

    bool ask_yes_no(QWidget* owner, const QString& title, const QString& text, bool warning_icon) override
    {
        question_threads.append(QThread::currentThread());
        // std::exchange empties on_question before the call, so a question asked by the action
        // itself does not start it again. The base class answers after the action returns, which
        // places the action between question and answer.
        if (const auto action = std::exchange(on_question, {}))
            action();
        return FakeDialogs::ask_yes_no(owner, title, text, warning_icon);
    }
};

QList<QWidget*> navigation_controls(App& app)
{
    // The states before, during and after the work are compared position by position, so one list
    // made here has to serve all three snapshots.
    return {app.book_selection_combo, app.journal_button,   app.cashbook_button,   app.ledger_button,
            app.trial_balance_button, app.accounts_button,  app.statements_button, app.assets_button,
            app.open_book_button,     app.save_book_button, app.new_book_button,   app.delete_book_button};
}

QList<bool> enabled_states(const QList<QWidget*>& widgets)
{
    QList<bool> states;
    // isEnabled is also false when a parent is disabled, so it makes no difference whether the
    // window disables each control or a container around them.
    for (const QWidget* widget : widgets)
        states.append(widget->isEnabled());
    return states;
}

// The boxes and questions shown, file dialogs left out.
QStringList messages(const FakeDialogs& fake)
{
    QStringList shown;
    for (const QString& call : fake.summary())
        if (!call.startsWith(QLatin1String("open_file|")) && !call.startsWith(QLatin1String("save_file|")))
            shown.append(call);
    return shown;
}

void choose_book(App& app, const QString& name)
{
    const int index = app.book_selection_combo->findText(name);
    // In a helper, a failed QVERIFY records the failure and returns from the helper only; the
    // calling test goes on.
    QVERIFY(index >= 0);
    // Qt emits activated for choices made by the user and not for setCurrentIndex, so the signal
    // is emitted by hand to make this count as a user's choice.
    app.book_selection_combo->setCurrentIndex(index);
    emit app.book_selection_combo->activated(index);
}

QWidget* shown_screen(App& app)
{
    // A frame can be null, or exist while hidden after another screen was chosen, so both are
    // tested. While the window itself is hidden the result is null, as isVisible needs visible
    // parents too.
    for (QWidget* screen : {static_cast<QWidget*>(app.journal_frame), static_cast<QWidget*>(app.ledger_frame),
                            static_cast<QWidget*>(app.trial_balance_frame), static_cast<QWidget*>(app.accounts_frame)})
        if (screen && screen->isVisible())
            return screen;
    return nullptr;
}

} // namespace

class TestAppWaits : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests, so the windows they build find the theme already applied.
    void initTestCase() { theme::apply(*qApp); }

    void long_work_runs_while_the_window_handles_events_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("shown"); // %1: the file chosen

        const QString deletion_question =
            QString::fromUtf8("ask_yes_no|帳簿の削除|本当に帳簿「農業メイン帳簿」を削除しますか？\n\n"
                              "関連する全ての勘定科目や仕訳データも完全に削除され、この操作は元に戻せません。");
        const QString replace_question =
            QString::fromUtf8("ask_yes_no|上書き確認|アプリ内に同じ名前の帳簿「農業メイン帳簿」が既に存在します。"
                              "ファイルの内容で上書きしますか？この操作は元に戻せません。");
        // An empty list means that no box may appear; the outcome is then read from the screen.
        QTest::newRow("trial balance") << "trial_balance" << QStringList{};
        QTest::newRow("ledger") << "ledger" << QStringList{};
        QTest::newRow("ledger CSV") << "ledger_csv"
                                    << QStringList{"info|成功|総勘定元帳データが正常にエクスポートされました:\n%1"};
        QTest::newRow("journal CSV") << "journal_csv"
                                     << QStringList{"info|成功|仕訳帳データが正常にエクスポートされました:\n%1"};
        QTest::newRow("book file save") << "save"
                                        << QStringList{"info|成功|帳簿「農業メイン帳簿」が正常に保存されました。"};
        // The order in the list counts: the question has to come before the report of success.
        QTest::newRow("book file open over a book")
            << "open" << QStringList{replace_question, "info|成功|帳簿「農業メイン帳簿」を正常にインポートしました。"};
        QTest::newRow("book deletion") << "delete"
                                       << QStringList{deletion_question,
                                                      "info|成功|帳簿「農業メイン帳簿」を削除しました。"};
    }

    void long_work_runs_while_the_window_handles_events()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, shown);
        TempBook book;
        book.add_entry(1, "2024-01-05", "販売", {{"debit", 101, 500}, {"credit", 401, 500}});
        const QString file = book.file_in_dir(operation == "open" || operation == "save" ? "本.accbook" : "出力.csv");
        // Exporting book 1 under its own name makes the file clash with the book still in the
        // database, which brings up the overwrite question.
        if (operation == "open")
            QVERIFY(export_book_file(book.path, 1, main_book, file));
        App app(book.path);
        app.show();
        ThreadNotingDialogs fake;

        // Stays null for the operations started from the navigation column; then only that
        // column's controls are checked.
        QWidget* screen = nullptr;
        QPushButton* start = nullptr;
        if (operation == "trial_balance") {
            app.trial_balance_button->click();
            screen = app.trial_balance_frame;
            start = app.trial_balance_frame->show_button;
        } else if (operation.startsWith("ledger")) {
            app.ledger_button->click();
            app.ledger_frame->start_date_entry->set_text("2024-01-01");
            screen = app.ledger_frame;
            start = operation == "ledger" ? app.ledger_frame->show_button : app.ledger_frame->export_csv_button;
        } else if (operation == "journal_csv") {
            screen = app.journal_frame;
            start = app.journal_frame->export_button;
        } else if (operation == "save") {
            start = app.save_book_button;
        } else if (operation == "open") {
            // Both answers are prepared before the click, because the dialogs are asked for while
            // it runs.
            fake.answer_file(file);
            fake.answer_yes_no(true);
            start = app.open_book_button;
        } else {
            fake.answer_yes_no(true);
            start = app.delete_book_button;
        }
        if (operation.endsWith("csv") || operation == "save")
            fake.answer_file(file);

        QList<QWidget*> controls = navigation_controls(app);
        // findChildren searches the whole subtree, so buttons nested deeper in the screen are
        // included.
        if (screen)
            for (QPushButton* button : screen->findChildren<QPushButton*>())
                controls.append(button);
        // A control may be disabled before the work starts, so the later states are compared with
        // this snapshot instead of with a list of true.
        const QList<bool> before = enabled_states(controls);
        QList<bool> during;
        // Taken after the window and screen are set up, so that their own use of the database on
        // this thread is not held up.
        DatabaseLock lock(book);
        // Fills `during` in the middle of the click. If the click never handled events, `during`
        // would stay empty.
        when_the_gui_thread_turns(&app, [&] {
            during = enabled_states(controls);
            lock.release();
        });
        start->click();

        // Saving, for example, has 12 controls, so 12 times false is expected; an empty `during`
        // fails on its length.
        QCOMPARE(during, QList<bool>(controls.size(), false));
        QCOMPARE(enabled_states(controls), before);
        // The path is known only at run time, so the rows carry %1 and it is filled in here.
        for (QString& line : shown)
            line.replace(QLatin1String("%1"), file);
        QCOMPARE(messages(fake), shown);
        QVERIFY(fake.unexpected.isEmpty());
        // The expected list repeats the GUI thread once for each question asked. Without questions
        // both lists are empty and equal.
        QCOMPARE(fake.question_threads, QList<QThread*>(fake.question_threads.size(), qApp->thread()));
        if (operation == "trial_balance")
            QVERIFY(app.trial_balance_frame->report_view->isVisible());
        if (operation == "ledger")
            QCOMPARE(app.ledger_frame->ledger_model->rowCount(), 2);
        if (operation == "delete")
            QCOMPARE(book.count("SELECT COUNT(*) FROM books"), qint64(0));
        // One and not two: the overwrite removed the old entry and brought in the exported one.
        if (operation == "open")
            QCOMPARE(book.count("SELECT COUNT(*) FROM journal_entries"), qint64(1));
    }

    // Closing the window while the book box holds the focus and another book's name is
    // typed in it switches nothing: the window is already being destroyed.
    void closing_with_a_name_typed_in_the_book_box()
    {
        TempBook book;
        book.add_book_with_chart(second_book);
        // Held by pointer so that the window is destroyed at reset(), with the name still typed in
        // and the focus still in the box.
        auto app = std::make_unique<App>(book.path);
        app->show();
        // A widget has keyboard focus only in an active window, so the test waits for that before
        // relying on setFocus.
        QVERIFY(QTest::qWaitForWindowActive(app.get()));
        app->book_selection_combo->lineEdit()->setFocus();
        QVERIFY(app->book_selection_combo->lineEdit()->hasFocus());
        app->book_selection_combo->setEditText(second_book);
        app.reset();
    }

    // The book deleted is the one the question named, even when another book was chosen
    // while the question was up.
    void deletion_takes_the_book_asked_about()
    {
        TempBook book;
        const qint64 second = book.add_book_with_chart(second_book);
        App app(book.path);
        app.show();
        ThreadNotingDialogs fake;
        fake.answer_yes_no(true);
        // The window moves to the second book while the question about book 1 is up; the yes that
        // follows must still apply to book 1.
        fake.on_question = [&] { choose_book(app, second_book); };
        app.delete_book_button->click();

        QCOMPARE(fake.summary().last(), QString::fromUtf8("info|成功|帳簿「農業メイン帳簿」を削除しました。"));
        QCOMPARE(book.rows("SELECT id FROM books"), (QList<QStringList>{{QString::number(second)}}));
        // The database is compared as soon as the click returns, but the window may still have
        // posted work that brings its screen up to date.
        QCoreApplication::processEvents();
        QCOMPARE(app.current_book_id, BookId(second));
        QCOMPARE(app.journal_frame->book_id, BookId(second));
    }

    // A screen whose handler waits (in a box, or for its background work) is not destroyed
    // by a rebuild asked for meanwhile (a screen reader can still reach the navigation
    // column); the rebuild follows once the handler has returned, ending where it would
    // have ended at once.
    void rebuilds_wait_for_the_screens_handler_data()
    {
        QTest::addColumn<bool>("in_box"); // else: during the ledger's background work
        QTest::addColumn<QString>("rebuild");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("book_shown");

        const QString created = QString::fromUtf8("新しい帳簿");
        const QString imported = QString::fromUtf8("取り込み帳簿");
        // Each of the seven requests is made in both kinds of wait, giving 14 rows; the prefix
        // keeps their names distinct.
        for (const bool in_box : {true, false}) {
            const char* where = in_box ? "in the error box, " : "during the work, ";
            QTest::addRow("%sbook switch", where) << in_box << "switch"
                                                  << "ledger" << second_book;
            QTest::addRow("%sthe same screen chosen", where) << in_box << "ledger"
                                                             << "ledger" << main_book;
            QTest::addRow("%sanother screen chosen", where) << in_box << "journal"
                                                            << "journal" << main_book;
            QTest::addRow("%sbook creation", where) << in_box << "create"
                                                    << "ledger" << created;
            QTest::addRow("%sbook deletion", where) << in_box << "delete"
                                                    << "ledger" << second_book;
            QTest::addRow("%sbook file opened", where) << in_box << "open"
                                                       << "ledger" << imported;
            QTest::addRow("%sbooks reloaded", where) << in_box << "reload"
                                                     << "ledger" << second_book;
        }
    }

    void rebuilds_wait_for_the_screens_handler()
    {
        QFETCH(bool, in_box);
        QFETCH(QString, rebuild);
        QFETCH(QString, screen);
        QFETCH(QString, book_shown);
        TempBook book;
        book.add_book_with_chart(second_book);
        const QString file = book.file_in_dir("取り込み.accbook");
        // The file carries a third name that no book has yet, so opening it adds a book and the
        // test prepares no overwrite answer.
        QVERIFY(export_book_file(book.path, 1, QString::fromUtf8("取り込み帳簿"), file));
        App app(book.path);
        app.show();
        app.ledger_button->click();
        // QPointer turns null when the screen is destroyed, which tells a rebuilt ledger from the
        // old one even if the new object lands at the same address.
        QPointer<LedgerFrame> ledger = app.ledger_frame;
        ledger->start_date_entry->set_text("2024-01-01");
        if (in_box)
            ledger->account_combo->setEditText("999 - 雑費"); // no such account: an error box
        FakeDialogs fake;

        bool kept_while_waiting = false;
        // Stays empty in the box cases, where the open box is the wait and no background work has
        // to be held up.
        std::optional<DatabaseLock> lock;
        const auto act = [&] {
            if (rebuild == "switch") {
                choose_book(app, second_book);
            } else if (rebuild == "ledger" || rebuild == "journal") {
                app.select_frame_by_name(rebuild);
            } else if (rebuild == "create") {
                fake.answer_text(QString::fromUtf8("新しい帳簿"));
                app.create_new_book();
            } else if (rebuild == "delete") {
                fake.answer_yes_no(true);
                app.delete_current_book();
            } else if (rebuild == "open") {
                fake.answer_file(file);
                app._on_open();
            } else {
                book.exec("DELETE FROM books WHERE id = 1");
                app.reload_books();
            }
            // Read straight after the request, while the Show handler has not yet returned. It
            // stays false if `act` never ran, so it also proves that the request came during the
            // wait.
            kept_while_waiting = !ledger.isNull() && app.ledger_frame == ledger;
        };
        if (in_box) {
            fake.on_next_message([&](const FakeDialogs::Call&) { act(); });
        } else {
            lock.emplace(book);
            when_the_gui_thread_turns(&app, [&] {
                // Has to come before act(), which uses the same database on this thread and would
                // otherwise wait for a lock that this thread alone can release.
                lock->release();
                act();
            });
        }
        ledger->show_button->click();

        QVERIFY(kept_while_waiting);
        // Checked before events are handled again, because the postponed rebuild may destroy the
        // screen that `ledger` points to.
        if (in_box)
            QCOMPARE(fake.summary().first(), QString::fromUtf8("error|エラー|勘定情報の取得に失敗しました。"));
        else
            QVERIFY(ledger->show_button->isEnabled()); // its handler ran to its end on its own screen
        QCoreApplication::processEvents();

        // Choosing the ledger again also replaces it, so the old screen is gone in each row that
        // ends there.
        if (screen == "ledger")
            QVERIFY(ledger.isNull());
        else
            QVERIFY(ledger && !ledger->isVisible()); // kept hidden, as any screen left
        // Looked up by name, since the created and imported books get ids the test does not know
        // beforehand.
        const BookId expected_book = book.value("SELECT id FROM books WHERE name = ?", {book_shown}).toLongLong();
        QCOMPARE(app.current_book_name, book_shown);
        QCOMPARE(app.current_book_id, expected_book);
        QCOMPARE(app.book_selection_combo->currentText(), book_shown);
        QCOMPARE(app.current_frame_name, screen);
        if (screen == "ledger") {
            QVERIFY(app.ledger_frame);
            QCOMPARE(app.ledger_frame->book_id, expected_book);
            QCOMPARE(shown_screen(app), static_cast<QWidget*>(app.ledger_frame));
        } else {
            QVERIFY(app.journal_frame);
            QCOMPARE(app.journal_frame->book_id, expected_book);
            QCOMPARE(shown_screen(app), static_cast<QWidget*>(app.journal_frame));
        }
        // Nothing is left to rebuild: another turn of the loop changes nothing.
        QWidget* const now = shown_screen(app);
        QCoreApplication::processEvents();
        QCOMPARE(shown_screen(app), now);
    }
};

QTEST_MAIN(TestAppWaits)
#include "test_app_waits.moc"
