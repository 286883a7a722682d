#pragma once

#include "common/types.h"
#include "journal/journal_search.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class JournalEntryWindow;
struct EntryTemplate;
class JournalSearchBar;
class QLabel;
class QPushButton;
class ScrollableFrame;

// The journal screen: the book's entries newest first, fifty to a page, each with its
// date, description and a two-line summary of its debit and credit lines, with editing,
// copying, deletion, a new-entry button and the CSV export.
class JournalFrame : public QWidget {
    Q_OBJECT
public:
    JournalFrame(QWidget* parent, QString db_path, BookId book_id);

    // Rebuilds the list for current_page (brought back within the pages that exist) and
    // updates the paging controls. Also the save callback of every editor opened here.
    void refresh_journal_list();
    void prev_page();
    void next_page();
    // The book's account labels ordered by code; empty (with a console line) on failure.
    QStringList load_accounts_from_db();
    // Asks, then deletes the entry with its lines.
    void delete_journal_entry(qint64 entry_id);
    // Opens the editor for the entry (absent: a new entry), or focuses the one already open.
    void open_journal_entry_window(std::optional<qint64> entry_id = std::nullopt);
    // Opens the editor on a copy of the entry dated today (複写), to be saved as a new
    // entry; focuses the editor already open instead.
    void open_journal_entry_copy(qint64 entry_id);
    void export_to_csv();
    // Opens the statement import (明細の取込) for this book.
    void open_statement_import();
    // Opens the list of the book's templates (仕訳テンプレート).
    void open_templates_window();
    // Opens the editor for a new entry filled from the template (or focuses the one already open).
    void open_entry_from_template(const EntryTemplate& entry_template);
    // 年度の締め and the 訂正・削除の履歴 list of this book.
    void open_year_close();
    void open_history_list();
    // Reads the search fields; on an input error warns ("入力エラー") and keeps the list
    // as it was, otherwise lists the matching entries from their first page.
    void run_search();
    // Empties the search fields and lists the whole journal from its first page.
    void clear_search();
    // Writes the entries the current search finds to a CSV file.
    void export_search_to_csv();

    // The application database this screen reads and writes.
    const QString db_path;
    BookId book_id;
    qint64 current_page = 1;
    const int items_per_page = 50;
    qint64 total_pages = 1;
    QStringList accounts;
    QPointer<JournalEntryWindow> entry_window;
    // The search shown, or nothing while the whole journal is listed.
    std::optional<JournalSearchCriteria> search;

    QPushButton* new_entry_button = nullptr;
    QPushButton* export_button = nullptr;
    QPushButton* import_button = nullptr;
    QPushButton* templates_button = nullptr;
    QPushButton* close_year_button = nullptr;
    QPushButton* history_button = nullptr;
    ScrollableFrame* journal_list_frame = nullptr;
    QLabel* page_label = nullptr;
    QPushButton* prev_button = nullptr;
    QPushButton* next_button = nullptr;
    JournalSearchBar* search_bar = nullptr;

signals:
    // A write of this screen or its editor found the book gone (the user has been told).
    // The main window reloads its books; connect queued, as this screen is then replaced.
    void book_vanished();

private:
    bool has_book() const;
    void add_entry_row(int row, qint64 entry_id, const QString& date, const QString& description,
                       const QString& details, qint64 voucher_no, const QString& partner);
    // Offers the book's partners to the search field.
    void load_partners();
    // The current page of the search shown, read on a worker thread.
    JournalPage read_search_in_background();
};
