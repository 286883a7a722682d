#pragma once

#include "common/types.h"
#include "journal/entry_history.h"

#include <QDialog>

class QLineEdit;
class QLabel;
class QPushButton;
class QTableWidget;

// The "訂正・削除の履歴" list of a book: every correction, deletion, closing and reopening
// of a period (by the day of the change), read-only, with the CSV export and each listed
// entry's own history.
class HistoryListDialog : public QDialog {
    Q_OBJECT
public:
    HistoryListDialog(QWidget* parent, QString db_path, BookId book_id);

    // Reads the period typed; a date that is not one, or a reversed period, is refused
    // with the "入力エラー" warning and the list stays as it was.
    void show_list();
    void export_csv();
    // Opens the history of the selected row's entry.
    void open_entry_history();

    const QString db_path;
    const BookId book_id;
    QList<HistoryListRow> rows;
    QLineEdit* from_edit = nullptr;
    QLineEdit* to_edit = nullptr;
    QPushButton* show_button = nullptr;
    QPushButton* export_button = nullptr;
    QPushButton* entry_button = nullptr;
    QLabel* count_label = nullptr;
    QTableWidget* table = nullptr;
};
