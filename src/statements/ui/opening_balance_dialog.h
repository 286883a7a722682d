#pragma once

#include "common/types.h"

#include <QDialog>

#include <vector>

class QLabel;
class QTableWidget;

// "期首残高": the opening balance of each asset and liability account for a year, written
// as one entry dated 31 December of the year before, described "期首残高"; the difference
// goes to 元入金. It shows what is registered for the year, and 登録 corrects that entry;
// several such entries (from before it did) are shown summed and, once confirmed, replaced
// by one.
class OpeningBalanceDialog : public QDialog {
    Q_OBJECT
public:
    OpeningBalanceDialog(QWidget* parent, QString db_path, BookId book_id, int year);

    // "登録": checks the amounts, asks before several entries become one, writes the entry,
    // says so, and closes. Returns whether it wrote.
    bool save();

    const QString db_path;
    BookId book_id;
    const int year;
    QTableWidget* table = nullptr; // code, account, amount (editable)
    QLabel* state_label = nullptr; // what is registered already; hidden when nothing is

private:
    std::vector<qint64> m_account_ids;
    std::size_t m_registered_entries = 0;
};
