#pragma once

#include <QDialog>

class QLabel;
class QTableWidget;

// The history of one entry, read-only: every kept version and the entry as it stands now
// side by side, oldest on the left, with its input time. A part that differs from the
// version to its left is marked (bold on a yellow ground, its item's UserRole true).
class EntryHistoryDialog : public QDialog {
    Q_OBJECT
public:
    EntryHistoryDialog(QWidget* parent, QString db_path, qint64 entry_id);

    QLabel* input_time_label = nullptr;
    QTableWidget* table = nullptr;
};
