#pragma once

#include "common/types.h"
#include "common/ui/editor_window.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DatePickerField;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ScrollableFrame;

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
    void save_entry();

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

private:
    JournalEntryRow* add_row(std::vector<std::unique_ptr<JournalEntryRow>>& rows, ScrollableFrame* frame,
                             const QString& account_str, const QString& amount);
    void remove_row(std::vector<std::unique_ptr<JournalEntryRow>>& rows, JournalEntryRow* row);
    void clear_rows();
    // The widgets Tab walks through, in the form's order: date, description, each debit
    // row, its add button, each credit row, its add button, save. Rows are added at any
    // time, so the order is computed when Tab is pressed.
    QList<QWidget*> tab_chain() const;

signals:
    // A save found the book gone (after telling the user); the window has closed.
    void book_vanished();

protected:
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* build_section(const QString& caption, ScrollableFrame*& scroll_frame, QPushButton*& add_button);
};
