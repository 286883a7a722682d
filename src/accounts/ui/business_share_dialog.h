#pragma once

#include "common/types.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// 按分設定: the business share of each expense account. Choose an account, type its share
// in percent (blank: no split) and save; the list below shows every share of the book.
class BusinessShareDialog : public QDialog {
    Q_OBJECT
public:
    BusinessShareDialog(QWidget* parent, QString db_path, BookId book_id);

    // Stores the typed share of the chosen account; false (after the message) when refused.
    bool save_share();
    // Reads the shares again: the list, and the chosen account's share into the field.
    void refresh_shares();

    QComboBox* account_combo = nullptr;
    QLineEdit* percent_entry = nullptr;
    QPushButton* save_button = nullptr;
    QLabel* share_list = nullptr;

private:
    const QString m_db_path;
    BookId m_book_id;
};
