// teverin_screenshots OUTPUT_DIR: renders the main window and its screens with a small
// generated sample book to PNG files. Run with QT_QPA_PLATFORM=offscreen.

#include "accounts/ui/account_window.h"
#include "accounts/ui/accounts_frame.h"
#include "accounts/ui/business_share_dialog.h"
#include "app/book_store.h"
#include "app/ui/app.h"
#include "backup/backup_store.h"
#include "backup/ui/backup_restore_window.h"
#include "book_generator.h"
#include "bookfile/ui/book_file_progress_dialog.h"
#include "common/clock.h"
#include "common/ui/date_picker_field.h"
#include "common/ui/theme.h"
#include "journal/business_share.h"
#include "journal/entry_templates.h"
#include "journal/journal_store.h"
#include "journal/ui/history_list_dialog.h"
#include "journal/ui/journal_entry_window.h"
#include "journal/ui/journal_frame.h"
#include "journal/ui/templates_window.h"
#include "printing/ui/book_print_dialog.h"
#include "reports/ui/ledger_frame.h"
#include "reports/ui/trial_balance_frame.h"
#include "statements/ui/statements_frame.h"
#include "storage/database_init.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

namespace {

// main sets this once, before the first save(), and save() puts each picture under it. A relative
// path counts from the folder the program is run in.
QString output_dir;

// Runs the pending events first, so that the layout and repainting set off by the click or resize
// just before are in the picture. `name` comes without its suffix and must be used once per run,
// as a second save under it replaces the first picture. A failed write is reported on stderr and
// the run goes on.
void save(QWidget* widget, const QString& name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(output_dir).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// main never enters an event loop, so queued work runs only where it is asked for, here and in
// save(). The window is up and laid out on return, and the caller can go on working in it.
void show(QWidget* window)
{
    window->show();
    QCoreApplication::processEvents();
}

} // namespace

// All blocks share one sample book and change it as they go: a backup, a template, a deletion, a
// business share, and at last the deletion of the book itself. A new step must therefore stand
// before the block that deletes the book. The exit code is 1 only when the sample book cannot be
// made or cannot be deleted.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    theme::use_japanese(app);
    theme::apply(app);
    // QApplication has already taken out the options it handles itself, such as -platform, so
    // args.at(1) is the output folder even when those are given.
    const QStringList args = app.arguments();
    output_dir = args.size() > 1 ? args.at(1) : QStringLiteral(".");
    QDir().mkpath(output_dir);

    // Declared outside the blocks so that it outlives every window working on the database in it;
    // the folder goes with it when main returns.
    QTemporaryDir data;
    const QString db_path = QDir(data.path()).filePath(QStringLiteral("accounting.db"));
    try {
        // Later steps rely on what this book holds: the account "101 - 現金", the year 2024 and a
        // template named 電気代. Other generator options need a look at those steps too.
        GeneratorOptions options;
        options.entries = 180;
        create_generated_database(db_path, options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sample book: %s\n", error.what());
        return 1;
    }

    {
        App window(db_path);
        show(&window);
        save(&window, QStringLiteral("main_window"));
        // "バックアップから復元" with one copy of the sample book.
        if (const auto copy = make_backup(db_path, now()); !copy)
            std::fprintf(stderr, "sample backup: %s\n", qPrintable(copy.error()));
        window.open_backup_restore();
        // The opening call returns nothing that is looked at here; the member tells whether a
        // window came up, and without one the picture is left out.
        if (window.backup_restore_window) {
            show(window.backup_restore_window);
            save(window.backup_restore_window, QStringLiteral("backup_restore"));
            window.backup_restore_window->close();
        }
        // click() runs the connected slots before it returns, so the new screen can be saved on
        // the next line.
        window.cashbook_button->click();
        save(&window, QStringLiteral("cashbook"));
        // "帳簿の印刷", opened from the navigation column.
        window.open_book_print();
        if (window.book_print_dialog) {
            show(window.book_print_dialog);
            save(window.book_print_dialog, QStringLiteral("book_print"));
            window.book_print_dialog->close();
        }
        window.ledger_button->click();
        save(&window, QStringLiteral("ledger"));
        window.trial_balance_button->click();
        save(&window, QStringLiteral("trial_balance"));
        window.accounts_button->click();
        save(&window, QStringLiteral("accounts"));
        // The account editor in both modes, over the accounts screen.
        if (window.accounts_frame) {
            AccountsFrame* accounts = window.accounts_frame;
            accounts->open_account_window();
            save(accounts->account_window, QStringLiteral("account_new"));
            accounts->account_window->close();
            QCoreApplication::processEvents();
            // An id opens the editor on that account, no argument opens it for a new one. value(1)
            // is the second account of the list, and gives a default one where at(1) would stop
            // the program on a shorter list.
            accounts->open_account_window(accounts->accounts().value(1).id);
            save(accounts->account_window, QStringLiteral("account_edit"));
            accounts->account_window->close();
            QCoreApplication::processEvents();
        }

        // Reports with their tables filled: the cash ledger of one year and the trial balance.
        window.ledger_button->click();
        // The account is typed as "code - name". The account and both dates go in before the
        // button is clicked; the range covers 2023 and 2024, 365 + 366 = 731 days.
        window.ledger_frame->account_combo->setEditText(QStringLiteral("101 - 現金"));
        window.ledger_frame->start_date_entry->set_text(QStringLiteral("2023-01-01"));
        window.ledger_frame->end_date_entry->set_text(QStringLiteral("2024-12-31"));
        window.ledger_frame->show_button->click();
        save(&window, QStringLiteral("ledger_shown"));
        window.trial_balance_button->click();
        window.trial_balance_frame->end_date_entry->set_text(QStringLiteral("2024-12-31"));
        window.trial_balance_frame->show_button->click();
        save(&window, QStringLiteral("trial_balance_shown"));

        // The 決算書 screen on the sample book's last year, and its 月次推移 tab.
        window.statements_button->click();
        if (window.statements_frame) {
            StatementsFrame* statements = window.statements_frame;
            // Looks the year up by the item's data, not its text. Without such an item findData
            // gives -1, which leaves the combo box with nothing selected.
            statements->year_combo->setCurrentIndex(statements->year_combo->findData(2024));
            save(&window, QStringLiteral("statements"));
            statements->tabs->setCurrentIndex(1);
            save(&window, QStringLiteral("statements_monthly"));
            // Both tabs again on a narrower window.
            const QSize size = window.size();
            window.resize(1024, 650);
            statements->tabs->setCurrentIndex(0);
            save(&window, QStringLiteral("statements_1024"));
            statements->tabs->setCurrentIndex(1);
            save(&window, QStringLiteral("statements_monthly_1024"));
            statements->tabs->setCurrentIndex(0);
            // Back to the first tab and the earlier size, so that a step added after this one
            // starts from the usual window.
            window.resize(size);
        }
    }

    // The bar of a long save of a book file.
    {
        BookFileProgressDialog progress(nullptr, QStringLiteral("名前を付けて保存"),
                                        QStringLiteral("帳簿を保存しています..."));
        progress.setRange(0, 100000);
        // A fixed 42000 of 100000, or 42 %; no save is running behind the bar.
        progress.setValue(42000);
        show(&progress);
        save(&progress, QStringLiteral("book_file_progress"));
    }

    // The journal screen on its own, its second page, and the entry editor new and editing.
    {
        JournalFrame journal(nullptr, db_path, 1);
        journal.resize(1000, 760);
        show(&journal);
        save(&journal, QStringLiteral("journal"));
        journal.next_page();
        save(&journal, QStringLiteral("journal_page_2"));

        journal.open_journal_entry_window();
        JournalEntryWindow* editor = journal.entry_window;
        editor->desc_entry->setText(QStringLiteral("種苗と肥料の購入"));
        // The second debit row must exist before debit_rows.at(1) is reached, since at() does not
        // accept an index past the end.
        editor->_add_debit_row();
        editor->debit_rows.at(0)->set_data(QStringLiteral("511 - 種苗費"), QStringLiteral("12000"));
        editor->debit_rows.at(1)->set_data(QStringLiteral("512 - 肥料費"), QStringLiteral("8000"));
        // Debits of 12000 + 8000 = 20000 against a credit of 20500 show the editor with sides that
        // differ by 500. Nothing here asks it to save.
        editor->credit_rows.at(0)->set_data(QStringLiteral("101 - 現金"), QStringLiteral("20500"));
        show(editor);
        save(editor, QStringLiteral("journal_entry_new"));
        editor->close();
        // processEvents() does not carry out deleteLater() while no event loop is running, so
        // deletions left by close() are carried out here, before the next editor opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Back from the second page, so that the row found next is one of the first page.
        // findChild gives null when no row has that name, and the editor then opens entry 1.
        journal.prev_page();
        QWidget* first_row = journal.findChild<QWidget*>(QStringLiteral("entry_row"));
        journal.open_journal_entry_window(first_row ? first_row->property("entry_id").toLongLong() : 1);
        show(journal.entry_window);
        save(journal.entry_window, QStringLiteral("journal_entry_edit"));
        journal.entry_window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Templates (one with a 取引先), also on a window of 1024 and of 1100 px, 按分設定,
        // and an entry from the 電気代 template split by its share.
        {
            EntryTemplateInput with_partner;
            with_partner.name = QStringLiteral("出荷手数料");
            with_partner.description = QStringLiteral("出荷手数料");
            with_partner.partner = QStringLiteral("JAみなみ");
            // Template lines name the account by its code alone, unlike the "code - name" of the
            // editor rows. 700 on each side balances.
            with_partner.debit_lines = {{QStringLiteral("520"), QStringLiteral("700")}};
            with_partner.credit_lines = {{QStringLiteral("101"), QStringLiteral("700")}};
            if (const auto saved = save_entry_template(db_path, 1, with_partner); !saved)
                std::fprintf(stderr, "sample template: %s\n", qUtf8Printable(saved.error()));
            // Made after the template is stored, since it is handed only the database path and the
            // book id.
            TemplatesWindow templates(&journal, db_path, 1, {});
            show(&templates);
            save(&templates, QStringLiteral("templates"));
            for (const int width : {1024, 1100}) {
                templates.resize(width, 650);
                save(&templates, QStringLiteral("templates_%1").arg(width));
            }
        }
        // 訂正・削除の履歴 after the first entry is deleted, at 1024 and at 1100 px.
        if (first_row) {
            if (const auto deleted = delete_journal_entry(db_path, 1, first_row->property("entry_id").toLongLong());
                !deleted)
                std::fprintf(stderr, "sample deletion: %s\n", qUtf8Printable(deleted.error()));
            HistoryListDialog history(&journal, db_path, 1);
            // The deletion above is already stored; the start date has to be in the field before
            // show_list() is called.
            history.from_edit->setText(today().toString(QStringLiteral("yyyy-MM-dd")));
            history.show_list();
            show(&history);
            for (const int width : {1024, 1100}) {
                history.resize(width, 650);
                save(&history, QStringLiteral("history_list_%1").arg(width));
            }
        }
        (void)set_business_share(db_path, 1, 515, QStringLiteral("40"));
        {
            // The share of 40 for account 515 is stored before this dialog is made, and stays in
            // the book for the template entry further down.
            BusinessShareDialog shares(nullptr, db_path, 1);
            show(&shares);
            save(&shares, QStringLiteral("business_shares"));
        }
        const auto loaded = load_entry_templates(db_path, 1);
        if (loaded) {
            for (const EntryTemplate& entry_template : loaded.value()) {
                if (entry_template.name != QStringLiteral("電気代"))
                    continue;
                journal.open_entry_from_template(entry_template);
                JournalEntryWindow* from_template = journal.entry_window;
                // The same amount goes on both sides, so that the entry balances at 12345.
                from_template->debit_rows.at(0)->amount_entry->setText(QStringLiteral("12345"));
                from_template->credit_rows.at(0)->amount_entry->setText(QStringLiteral("12345"));
                show(from_template);
                save(from_template, QStringLiteral("journal_entry_from_template"));
                from_template->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }

    // No book at all: the no-book panel.
    {
        // Comes after the blocks above have destroyed their windows on this book. Without the
        // deletion the panel could not be shown, so a failure ends the run.
        if (const Status deleted = delete_book(db_path, 1); !deleted) {
            std::fprintf(stderr, "cannot delete the sample book: %s\n", qUtf8Printable(deleted.error()));
            return 1;
        }
        App window(db_path);
        show(&window);
        save(&window, QStringLiteral("no_book"));
    }
    return 0;
}
