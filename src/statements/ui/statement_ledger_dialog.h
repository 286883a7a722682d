#pragma once

#include "common/types.h"

#include <QDialog>

#include <vector>

class GridTableModel;
class GridTableView;

// The journal lines that make up one statement line: its accounts' lines in the year.
class StatementLedgerDialog : public QDialog {
    Q_OBJECT
public:
    StatementLedgerDialog(QWidget* parent, const QString& db_path, const BookId& book_id, const QString& line_name,
                          const std::vector<qint64>& account_ids, int year);

    GridTableView* view = nullptr;
    GridTableModel* model = nullptr;
};
