#pragma once

#include "common/types.h"
#include "reports/ledger_data.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class DatePickerField;
class GridTableModel;
class GridTableView;
class QComboBox;
class QPushButton;
class ScrollableFrame;

// The general ledger: one account of the book over a period, with the balance brought
// forward and a running balance. Computes nothing until "表示" is pressed.
class LedgerFrame : public QWidget {
    Q_OBJECT
public:
    LedgerFrame(QWidget* parent, QString db_path, BookId book_id);

    // The account labels of the screen's book, ordered by code; empty when they cannot
    // be read (a console line says why).
    QStringList load_accounts_from_db();

    // Rebuilds the ledger table from the current inputs ("表示").
    void show_ledger();
    // Writes the ledger of the current inputs to a CSV file the user names ("CSVエクスポート").
    void export_to_csv();

    // The ledger for the inputs as they stand, or nothing after telling the user why.
    std::optional<LedgerView> _get_ledger_data();

    // The application database this screen reads and writes.
    const QString db_path;
    BookId book_id;
    QComboBox* account_combo = nullptr;
    DatePickerField* start_date_entry = nullptr;
    DatePickerField* end_date_entry = nullptr;
    QPushButton* show_button = nullptr;
    QPushButton* export_csv_button = nullptr;
    ScrollableFrame* result_frame = nullptr;
    // The ledger table; hidden while the result frame is empty.
    GridTableView* ledger_view = nullptr;
    GridTableModel* ledger_model = nullptr;

private:
    void clear_result();
};
