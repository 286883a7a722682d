/*
 * Checks what the window does when it writes to a book that has been deleted behind its back. Each
 * row opens a screen and, for new and edit operations, an editor, then deletes book 1 straight
 * from the store, so the window still holds the old id when the save or deletion is tried. The
 * attempt must show one box and leave the tables as they were. Once pending events have run, the
 * window must stand on a remaining book or on the panel for having none.
 */
#include "accounts/ui/account_window.h"
#include "accounts/ui/accounts_frame.h"
#include "app/book_store.h"
#include "app/ui/app.h"
#include "journal/ui/journal_entry_window.h"
#include "journal/ui/journal_frame.h"

#include "support/console_capture.h"
#include "support/fake_dialogs.h"
#include "support/temp_book.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString main_book = QString::fromUtf8("農業メイン帳簿");
const QString book_gone_box = QString::fromUtf8("error|エラー|この帳簿は既に削除されています。");

// Every row the program could have written, to show that nothing was.
QList<QStringList> stored(const TempBook& book)
{
    QList<QStringList> rows;
    for (const char* table : {"books", "accounts", "journal_entries", "journal_details"})
        rows += book.rows(QStringLiteral("SELECT '%1', * FROM %1 ORDER BY id").arg(table));
    return rows;
}

// Runs what App posted for later (the reload), and the deletions the closed editors asked for.
void settle()
{
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletions alone, so they are sent explicitly. They come second
    // because the reload may itself ask for more.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestBookVanished : public QObject {
    Q_OBJECT

private slots:
    void write_finds_its_book_gone_data()
    {
        QTest::addColumn<QString>("operation");
        // What the other copy of the program leaves: another book, a book file opened in
        // place of this one (same name, new id), or no book at all.
        QTest::addColumn<QString>("afterwards");

        const QStringList operations{"account new", "account edit", "account delete",
                                     "entry new",   "entry edit",   "entry delete"};
        for (const QString& operation : operations) {
            // Six operations with two outcomes give 12 rows; the two replacement rows below make
            // 14.
            QTest::newRow(qPrintable(operation + ", other book left")) << operation << "other book";
            QTest::newRow(qPrintable(operation + ", no book left")) << operation << "no book";
        }
        QTest::newRow("entry new, replaced by a book file") << "entry new"
                                                            << "replaced";
        QTest::newRow("account edit, replaced by a book file") << "account edit"
                                                               << "replaced";
    }

    void write_finds_its_book_gone()
    {
        QFETCH(QString, operation);
        QFETCH(QString, afterwards);
        TempBook book;
        const qint64 entry =
            book.add_entry(1, "2024-04-01", QStringLiteral("種苗"), {{"debit", 511, 1200}, {"credit", 101, 1200}});
        // The entry above uses accounts 511 and 101, so it gives no reason to refuse a change to
        // 527.
        const qint64 unused_account = book.account_id(527);
        if (afterwards == QLatin1String("other book"))
            book.add_book_with_chart(QStringLiteral("第二帳簿"));

        FakeDialogs fake;
        ConsoleCapture console;
        App app(book.path);
        app.show();
        const bool accounts = operation.startsWith(QLatin1String("account"));
        app.select_frame_by_name(accounts ? QStringLiteral("accounts") : QStringLiteral("journal"));

        // The editors are opened while the book still exists.
        QPointer<AccountWindow> account_editor;
        // Both pointers stay null for the two deletions, which is how the branches further down
        // tell them from saves. Otherwise they turn null when the editor is destroyed.
        QPointer<JournalEntryWindow> entry_editor;
        if (operation == QLatin1String("account new") || operation == QLatin1String("account edit")) {
            app.accounts_frame->open_account_window(
                operation == QLatin1String("account edit") ? std::optional<qint64>(unused_account) : std::nullopt);
            account_editor = app.accounts_frame->account_window;
            account_editor->code_entry->setText(QStringLiteral("901"));
            account_editor->name_entry->setText(QStringLiteral("新科目"));
            account_editor->category_combo->setEditText(QStringLiteral("費用"));
        } else if (operation == QLatin1String("entry new") || operation == QLatin1String("entry edit")) {
            app.journal_frame->open_journal_entry_window(
                operation == QLatin1String("entry edit") ? std::optional<qint64>(entry) : std::nullopt);
            entry_editor = app.journal_frame->entry_window;
            entry_editor->desc_entry->setText(QStringLiteral("肥料"));
            // Both sides get 500 so that the entry balances and the save is not stopped before it
            // reaches the missing book.
            entry_editor->debit_rows.at(0)->account_combo->setEditText(QStringLiteral("511"));
            entry_editor->debit_rows.at(0)->amount_entry->setText(QStringLiteral("500"));
            entry_editor->credit_rows.at(0)->account_combo->setEditText(QStringLiteral("101"));
            entry_editor->credit_rows.at(0)->amount_entry->setText(QStringLiteral("500"));
        }

        // Another copy of the program deletes the book underneath the open screen.
        QVERIFY(delete_book(book.path, 1));
        if (afterwards == QLatin1String("replaced"))
            book.add_book_with_chart(main_book); // as opening a book file of the same name does
        // Taken after the deletion and any replacement, so a later difference can come only from
        // the attempted write.
        const QList<QStringList> before = stored(book);

        fake.clear();
        if (account_editor) {
            account_editor->save_button->click();
        } else if (entry_editor) {
            entry_editor->save_button->click();
        } else if (operation == QLatin1String("account delete")) {
            app.accounts_frame->delete_account(unused_account);
        } else {
            // The yes carries the deletion past its question to the write itself; the account
            // branch prepares no answer.
            fake.answer_yes_no(true);
            app.journal_frame->delete_journal_entry(entry);
        }
        // With an empty summary the index is -1 and value() gives an empty string, so the
        // comparison fails cleanly where last() would be invalid.
        QCOMPARE(fake.summary().value(fake.summary().size() - 1), book_gone_box);
        QCOMPARE(stored(book), before);
        QCOMPARE(book.rows("PRAGMA foreign_key_check"), QList<QStringList>{});

        settle();
        // The editor has to close although its save failed, since its book no longer exists. For
        // the deletions this holds from the start.
        QVERIFY(account_editor.isNull());
        QVERIFY(entry_editor.isNull());
        if (afterwards == QLatin1String("no book")) {
            QCOMPARE(app.current_book_id, BookId());
            QVERIFY(app.no_book_panel && app.no_book_panel->isVisible());
            QCOMPARE(app.book_selection_combo->currentText(), QString::fromUtf8("帳簿がありません"));
        } else {
            const QString name = afterwards == QLatin1String("replaced") ? main_book : QStringLiteral("第二帳簿");
            QCOMPARE(app.current_book_name, name);
            // In the replaced rows the name is the same as before, so only the id shows that the
            // window moved to the new book.
            QVERIFY(app.current_book_id != BookId(1));
            QCOMPARE(app.book_selection_combo->currentText(), name);
            QCOMPARE(app.current_frame_name, accounts ? QStringLiteral("accounts") : QStringLiteral("journal"));
            QWidget* screen =
                accounts ? static_cast<QWidget*>(app.accounts_frame) : static_cast<QWidget*>(app.journal_frame);
            QVERIFY(screen && screen->isVisible());
            QCOMPARE(accounts ? app.accounts_frame->book_id : app.journal_frame->book_id, app.current_book_id);
        }
        // No second box, and the window's own reading found nothing wrong.
        QCOMPARE(fake.summary().count(book_gone_box), 1);
        // The reload has run by now, so a database error it wrote to the console would show up
        // here.
        QCOMPARE(console.lines().filter(QStringLiteral("DBエラー")), QStringList{});
    }
};

QTEST_MAIN(TestBookVanished)
#include "test_book_vanished.moc"
