// teverin_screenshots OUTPUT_DIR: renders the main window and its screens with a small
// generated sample book to PNG files. Run with QT_QPA_PLATFORM=offscreen.

#include "app/book_store.h"
#include "app/ui/app.h"
#include "book_generator.h"
#include "common/ui/theme.h"
#include "journal/ui/journal_entry_window.h"
#include "journal/ui/journal_frame.h"
#include "storage/app_paths.h"
#include "storage/database_init.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

namespace {

QString output_dir;

void save(QWidget* widget, const QString& name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(output_dir).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

void show(QWidget* window)
{
    window->show();
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    theme::apply(app);
    const QStringList args = app.arguments();
    output_dir = args.size() > 1 ? args.at(1) : QStringLiteral(".");
    QDir().mkpath(output_dir);

    QTemporaryDir data;
    DB_PATH = QDir(data.path()).filePath(QStringLiteral("accounting.db"));
    try {
        GeneratorOptions options;
        options.entries = 180;
        create_generated_database(DB_PATH, options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sample book: %s\n", error.what());
        return 1;
    }

    {
        App window;
        show(&window);
        save(&window, QStringLiteral("main_window"));
        window.ledger_button->click();
        save(&window, QStringLiteral("ledger"));
        window.trial_balance_button->click();
        save(&window, QStringLiteral("trial_balance"));
        window.accounts_button->click();
        save(&window, QStringLiteral("accounts"));
    }

    // The journal screen on its own, its second page, and the entry editor new and editing.
    {
        JournalFrame journal(nullptr, 1);
        journal.resize(1000, 760);
        show(&journal);
        save(&journal, QStringLiteral("journal"));
        journal.next_page();
        save(&journal, QStringLiteral("journal_page_2"));

        journal.open_journal_entry_window();
        JournalEntryWindow* editor = journal.entry_window;
        editor->desc_entry->setText(QStringLiteral("種苗と肥料の購入"));
        editor->_add_debit_row();
        editor->debit_rows.at(0)->set_data(QStringLiteral("511 - 種苗費"), QStringLiteral("12000"));
        editor->debit_rows.at(1)->set_data(QStringLiteral("512 - 肥料費"), QStringLiteral("8000"));
        editor->credit_rows.at(0)->set_data(QStringLiteral("101 - 現金"), QStringLiteral("20500"));
        show(editor);
        save(editor, QStringLiteral("journal_entry_new"));
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        journal.prev_page();
        QWidget* first_row = journal.findChild<QWidget*>(QStringLiteral("entry_row"));
        journal.open_journal_entry_window(first_row ? first_row->property("entry_id").toLongLong() : 1);
        show(journal.entry_window);
        save(journal.entry_window, QStringLiteral("journal_entry_edit"));
        journal.entry_window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // No book at all: the no-book panel.
    {
        delete_book(DB_PATH, 1);
        App window;
        show(&window);
        save(&window, QStringLiteral("no_book"));
    }
    return 0;
}
