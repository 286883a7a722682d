#pragma once

#include "common/types.h"

#include <QList>
#include <QMargins>
#include <QWidget>

class DatePickerField;
class GridTableModel;
class GridTableView;
class QPushButton;
class ScrollableFrame;

// The trial balance: every account's balance as of the end date, grouped by category with
// subtotals and grand totals. Computes nothing until "作成" is pressed.
class TrialBalanceFrame : public QWidget {
    Q_OBJECT
public:
    TrialBalanceFrame(QWidget* parent, QString db_path, BookId book_id);

    // Rebuilds the report from the end date ("作成").
    void generate_trial_balance();

    // The application database this screen reads and writes.
    const QString db_path;
    BookId book_id;
    DatePickerField* start_date_entry = nullptr; // shown, never read
    DatePickerField* end_date_entry = nullptr;
    QPushButton* show_button = nullptr;
    ScrollableFrame* result_frame = nullptr;
    // The report table; hidden while the result frame is empty.
    GridTableView* report_view = nullptr;
    GridTableModel* report_model = nullptr;

private:
    void clear_result();

    // Per report row, the free space kept around its cells (category headers, total row).
    QList<QMargins> m_row_margins;
};
