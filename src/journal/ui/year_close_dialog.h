#pragma once

#include "common/types.h"
#include "journal/entry_history.h"

#include <QDialog>

#include <utility>

class QLabel;
class QPushButton;
class QSpinBox;

// 年度の締め: closes or reopens one year of the book, after a question, and lists the
// closed years. While a year is closed no entry dated in it can be created, edited or
// deleted.
class YearCloseDialog : public QDialog {
    Q_OBJECT
public:
    YearCloseDialog(QWidget* parent, QString db_path, BookId book_id);

    void close_selected_year();
    void reopen_selected_year();
    // Reads the closed years again into closed_label.
    void refresh();

    // Says what closing or reopening did: `failure` (with the database's message in %1),
    // `unchanged` (title, text) or `done`; the book gone closes the dialog.
    void report(const Result<YearLockOutcome>& outcome, const QString& failure,
                const std::pair<QString, QString>& unchanged, const QString& done);

    const QString db_path;
    const BookId book_id;
    QSpinBox* year_box = nullptr;
    QPushButton* close_button = nullptr;
    QPushButton* reopen_button = nullptr;
    QLabel* closed_label = nullptr;

signals:
    // A closing or reopening found the book gone (the user has been told).
    void book_vanished();
};
