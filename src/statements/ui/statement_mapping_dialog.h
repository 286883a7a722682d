#pragma once

#include "common/types.h"

#include <QDialog>

class QTableWidget;

// "科目の対応": every account of the book with the 決算書 line it is mapped to, chosen from a
// list; each choice is stored at once.
class StatementMappingDialog : public QDialog {
    Q_OBJECT
public:
    StatementMappingDialog(QWidget* parent, QString db_path, BookId book_id);

    // Maps the account in `row` to the choice at `index` of its list (0: no line).
    void choose(int row, int index);

    const QString db_path;
    BookId book_id;
    QTableWidget* table = nullptr;
    bool changed = false; // a choice was stored

private:
    std::vector<qint64> m_account_ids;
};
