#pragma once

#include "common/types.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

class AccountsFrame;
class BackupRestoreWindow;
class CashbookFrame;
class BookPrintDialog;
class JournalFrame;
class LedgerFrame;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class StatementsFrame;
class AssetsFrame;
class Tooltip;
class TrialBalanceFrame;

// The main window: the navigation column on the left, the content area on the right
// showing one of the five screens for the current book, or the no-book panel.
class App : public QMainWindow {
    Q_OBJECT
public:
    explicit App(QString db_path);
    ~App() override;

    // The application database every screen of this window reads and writes.
    QString db_path;
    BookId current_book_id;
    QString current_book_name;
    QString current_frame_name = QStringLiteral("journal");

    QPointer<JournalFrame> journal_frame;
    QPointer<CashbookFrame> cashbook_frame;
    QPointer<LedgerFrame> ledger_frame;
    QPointer<TrialBalanceFrame> trial_balance_frame;
    QPointer<AccountsFrame> accounts_frame;
    QPointer<StatementsFrame> statements_frame;
    QPointer<AssetsFrame> assets_frame;

    QFrame* navigation_frame = nullptr;
    QLabel* navigation_label = nullptr;
    QComboBox* book_selection_combo = nullptr;
    QPushButton* journal_button = nullptr;
    QPushButton* cashbook_button = nullptr;
    QPushButton* ledger_button = nullptr;
    QPushButton* trial_balance_button = nullptr;
    QPushButton* accounts_button = nullptr;
    QPushButton* statements_button = nullptr;
    QPushButton* assets_button = nullptr;
    QPushButton* open_book_button = nullptr;
    QPushButton* save_book_button = nullptr;
    QPushButton* print_books_button = nullptr;
    QWidget* book_management_frame = nullptr;
    QPushButton* new_book_button = nullptr;
    QPushButton* delete_book_button = nullptr;
    QPushButton* restore_backup_button = nullptr;
    QPointer<BackupRestoreWindow> backup_restore_window;
    QPointer<BookPrintDialog> book_print_dialog;
    QLabel* info_label = nullptr;
    Tooltip* info_tooltip = nullptr;
    QFrame* main_frame = nullptr;
    QPointer<QWidget> no_book_panel;

    // Screen switching and the no-book panel.
    void select_frame_by_name(const QString& name);
    void show_no_book_message();
    void load_initial_book();

    // Book management.
    QStringList load_books_for_dropdown();
    void switch_book(const QString& selected_book_name);
    void update_book_creation_widgets();
    void create_new_book();
    void delete_current_book();
    // Opens "バックアップから復元"; after a restore the books are read again.
    void open_backup_restore();

    // "帳簿の印刷...": the 仕訳帳 or 総勘定元帳 of the current book on paper or as PDF; the
    // ledger is chosen first when the ledger screen is shown.
    void open_book_print();

    // Book files.
    void _on_open();
    void _on_save_as();

    // Reads the books again and shows the current book if it is still there, else the
    // first one or the no-book panel: after a deletion here, and when a screen finds its
    // book gone. Safe at any time: while a handler waits (a box, a
    // question, background work) the whole reload is put off until it has returned.
    void reload_books();

    // Whether "(?)" currently stands in the navigation column.
    bool info_label_shown() const;

private:
    void build_navigation();
    void build_content_area();
    void set_book_list(const QStringList& names, const QString& text);
    QWidget* existing_screen(const QString& name) const;
    // What select_frame_by_name and show_no_book_message do, without putting it off.
    void build_screen(const QString& name);
    void build_no_book_panel();
    // Carries out the rebuilds put off while handlers waited.
    void run_put_off();
    // Disables (true) the controls that would start another write while background work
    // runs, and enables them again after (false), creation only below the limit.
    void lock_controls(bool locked);

    // Rebuilds asked for while a handler waited, carried out once none waits: a screen of
    // that handler may be on the stack and must outlive it.
    bool m_no_book_panel_put_off = false;
    bool m_screen_put_off = false;
    bool m_reload_put_off = false;
    bool m_controls_locked = false;
    bool m_creation_allowed = true; // below the limit of books

    QGridLayout* m_book_grid = nullptr;
    QGridLayout* m_content_grid = nullptr;
    QWidget* m_info_holder = nullptr;
};
