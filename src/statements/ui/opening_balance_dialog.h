#pragma once

#include "common/types.h"

#include <QDialog>

#include <vector>

class QTableWidget;

// "期首残高": the opening balance of each asset and liability account for a year, written
// as one entry dated 31 December of the year before, described "期首残高"; the difference
// goes to 元入金.
class OpeningBalanceDialog : public QDialog {
    Q_OBJECT
public:
    OpeningBalanceDialog(QWidget* parent, QString db_path, BookId book_id, int year);

    // "登録": checks the amounts, writes the entry, says so, and closes. Returns whether it wrote.
    bool save();

    const QString db_path;
    BookId book_id;
    const int year;
    QTableWidget* table = nullptr; // code, account, amount (editable)

private:
    std::vector<qint64> m_account_ids;
};
