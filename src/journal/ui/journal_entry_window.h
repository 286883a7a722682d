#pragma once

#include "common/types.h"
#include "common/ui/editor_window.h"
#include "journal/business_share.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DatePickerField;
struct JournalEntryData;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ScrollableFrame;
struct EntryTemplate;

// The editor of one journal entry, new or existing: a date, a description and any number
// of debit and credit lines, with a balance line that follows every change of an amount.
// "保存" checks everything, resolves each account label in the editor's book and stores
// the entry with all its lines in one transaction; only after the commit does it report
// success, call the save callback and close.
class JournalEntryWindow : public EditorWindow {
    Q_OBJECT
public:
    // One line of a side. Not a widget itself: it owns the widgets of the line, which
    // destroy() takes away.
    class JournalEntryRow {
    public:
        struct Data {
            QString account_str;
            QString amount_str;
        };

        JournalEntryRow(ScrollableFrame* master, const QStringList& account_list,
                        std::function<void(JournalEntryRow*)> on_remove_callback,
                        std::function<void()> on_amount_change_callback);

        // The account text and the amount text, exactly as typed.
        Data get_data() const;
        void set_data(const QString& account_str, const QString& amount);
        void set_data(const QString& account_str, qint64 amount);
        void destroy();

        ScrollableFrame* master;
        std::function<void(JournalEntryRow*)> on_remove_callback;
        std::function<void()> on_amount_change_callback;
        QWidget* frame = nullptr;
        QComboBox* account_combo = nullptr;
        QLineEdit* amount_entry = nullptr; // its text is the amount; every write is reported
        QPushButton* remove_button = nullptr;

    private:
        QWidget* m_holder = nullptr;
    };

    JournalEntryWindow(QWidget* parent, QString db_path, QStringList account_list, BookId book_id,
                       std::function<void()> on_save_callback, std::optional<qint64> entry_id = std::nullopt);

    // Recomputes the balance line from every row's amount text.
    void _update_balance_status();
    JournalEntryRow* _add_debit_row(const QString& account_str = QString(), const QString& amount = QString());
    JournalEntryRow* _add_credit_row(const QString& account_str = QString(), const QString& amount = QString());
    void _remove_debit_row(JournalEntryRow* row);
    void _remove_credit_row(JournalEntryRow* row);
    // Fills the window from the stored entry (edit mode).
    void _load_entry_data();
    // Fills a new-entry window with a copy of the stored entry `source_entry_id` dated
    // today (複写); saving stores it as a new entry. False (after telling the user) when
    // the entry cannot be read.
    bool load_copy_of(qint64 source_entry_id);
    void save_entry();
    // Fills a new entry from the template: today's date, its description and lines, its
    // amounts (blank ones stay blank). Lines on accounts with a business share are split
    // on save; the split is shown below the balance line meanwhile.
    void apply_template(const EntryTemplate& entry_template, const ShareTable& shares);
    // Asks for a name (and whether to keep the amounts) and stores the lines as typed as
    // a template of the book.
    void save_as_template();
    // The lines as they will be stored: split by the business shares when the entry comes
    // from a template.
    QList<JournalLineInput> lines_to_save(bool debit) const;

    const QString db_path;
    const std::optional<qint64> entry_id;
    BookId book_id;
    std::function<void()> on_save_callback;
    QStringList account_list;

    QLabel* label = nullptr;
    DatePickerField* date_entry = nullptr;
    QLineEdit* desc_entry = nullptr;
    QLineEdit* partner_entry = nullptr; // 取引先, completed from the book's partners
    std::vector<std::unique_ptr<JournalEntryRow>> debit_rows;
    std::vector<std::unique_ptr<JournalEntryRow>> credit_rows;
    ScrollableFrame* debit_scroll_frame = nullptr;
    ScrollableFrame* credit_scroll_frame = nullptr;
    QPushButton* add_debit_button = nullptr;
    QPushButton* add_credit_button = nullptr;
    QLabel* balance_status_label = nullptr;
    QPushButton* save_button = nullptr;
    QPushButton* save_template_button = nullptr;
    // The split by business shares ("按分"), shown only for an entry from a template.
    QLabel* share_label = nullptr;
    std::optional<ShareTable> shares;
    QPushButton* history_button = nullptr; // an existing entry's only

private:
    JournalEntryRow* add_row(std::vector<std::unique_ptr<JournalEntryRow>>& rows, ScrollableFrame* frame,
                             const QString& account_str, const QString& amount);
    void remove_row(std::vector<std::unique_ptr<JournalEntryRow>>& rows, JournalEntryRow* row);
    void clear_rows();
    // The stored entry, or nothing after telling the user why it cannot be read.
    std::optional<JournalEntryData> read_entry(qint64 id);
    void fill_rows(const JournalEntryData& entry);
    // The widgets Tab walks through, in the form's order: date, description, each debit
    // row, its add button, each credit row, its add button, save. Rows are added at any
    // time, so the order is computed when Tab is pressed.
    QList<QWidget*> tab_chain() const;
    void update_share_label();

signals:
    // A save found the book gone (after telling the user); the window has closed.
    void book_vanished();

protected:
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* build_section(const QString& caption, ScrollableFrame*& scroll_frame, QPushButton*& add_button);
};
