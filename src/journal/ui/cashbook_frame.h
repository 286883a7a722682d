#pragma once

#include "common/types.h"
#include "journal/cashbook_store.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class DatePickerField;
class GridTableModel;
class GridTableView;
class JournalEntryWindow;
class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class ScrollableFrame;

// The cash book (出納帳): one money account chosen once, its entries as rows of date,
// description, partner, counter account, receipt and payment with the running balance, newest
// months first, and an input row below that adds a row or edits the selected one. Each row
// is an ordinary two-line journal entry; compound entries are shown but not edited here.
class CashbookFrame : public QWidget {
    Q_OBJECT
public:
    CashbookFrame(QWidget* parent, QString db_path, BookId book_id);

    // Reads the window that ends before `end_month` (empty: the newest) of the chosen account.
    void load_window(const QString& end_month);
    void show_older();
    void show_newer();
    // Fills the input row from the row at `row` of the table (1 is the first entry row).
    void edit_row(int row);
    // Empties the input row for a new row (date kept).
    void clear_input();
    // Saves the input row as a new entry or as the edit of the selected row.
    void save_row();
    // Reads the book's partners into the 取引先 field's completion list.
    void reload_partners();
    // Shows or hides share_label for the typed counter account and amount.
    void update_share_label();
    // The book's shares, read with each window.
    ShareTable shares;
    QCompleter* partner_completer() const;

    // The book's account labels (the counter account list).
    const QString db_path;
    BookId book_id;
    QStringList accounts;
    // The windows' end months the "次へ >" button goes back through.
    QStringList newer_ends;
    std::shared_ptr<const CashbookWindow> window;
    std::optional<int> editing_row; // index into window->rows

    QComboBox* money_account_combo = nullptr;
    QLabel* period_label = nullptr;
    QPushButton* older_button = nullptr;
    QPushButton* newer_button = nullptr;
    ScrollableFrame* rows_frame = nullptr;
    GridTableView* rows_view = nullptr;
    GridTableModel* rows_model = nullptr;

    QLabel* input_label = nullptr;
    DatePickerField* date_entry = nullptr;
    QLineEdit* desc_entry = nullptr;
    QLineEdit* partner_entry = nullptr;
    QComboBox* counter_combo = nullptr;
    QLineEdit* receipt_entry = nullptr;
    QLineEdit* payment_entry = nullptr;
    // The split of the typed amount by 按分, shown before saving; hidden when none.
    QLabel* share_label = nullptr;
    QPushButton* save_button = nullptr;
    QPushButton* new_row_button = nullptr;
    QPointer<JournalEntryWindow> entry_window;

    // How many of the account's lines a window holds at least (whole months).
    static constexpr int window_lines = 200;

signals:
    // A save found the book gone (the user has been told); the main window reloads its books.
    void book_vanished();

private:
    QString current_money_account() const;
};
