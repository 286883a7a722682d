#pragma once

#include "journal/journal_search.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class DatePickerField;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "検索" area of the journal screen: a date range, an amount range, an account, a
// 取引先 and a description text, with the buttons that run, clear and export a search and
// the number of entries found.
class JournalSearchBar : public QWidget {
    Q_OBJECT
public:
    explicit JournalSearchBar(QWidget* parent = nullptr);

    // The fields as typed (a date field holding a date gives it as YYYY-MM-DD).
    JournalSearchInput input() const;
    // Empties every field and the count.
    void clear_fields();
    // Offers the book's account labels (the first choice, empty, means any account).
    void set_accounts(const QStringList& labels);
    // Offers the book's partners as completions of the 取引先 field.
    void set_partners(const QStringList& partners);
    // "該当 N 件" after a search; nothing when no search is shown.
    void show_count(std::optional<qint64> count);

    DatePickerField* date_from = nullptr;
    DatePickerField* date_to = nullptr;
    QLineEdit* amount_from = nullptr;
    QLineEdit* amount_to = nullptr;
    QComboBox* account_combo = nullptr;
    QLineEdit* partner_entry = nullptr;
    QLineEdit* text_entry = nullptr;
    QPushButton* search_button = nullptr;
    QPushButton* clear_button = nullptr;
    QPushButton* export_button = nullptr;
    QLabel* count_label = nullptr;

signals:
    void search_requested();
    void clear_requested();
    void export_requested();
};
