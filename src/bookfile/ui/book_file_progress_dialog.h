#pragma once

#include "bookfile/book_file_progress.h"

#include <QProgressDialog>

#include <memory>

// The bar of a long save or open of a book file. It cannot be closed: the work runs to
// its end, and while the bar is up it keeps the user from starting anything else. It
// appears only once the work looks like it takes more than about a second.
class BookFileProgressDialog : public QProgressDialog {
    Q_OBJECT
public:
    BookFileProgressDialog(QWidget* owner, const QString& title, const QString& label);

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Builds the bar when the work first reports, so nothing stands on the screen while a
// question is still being asked; close() takes it down before any message box.
class BookFileProgressShown {
public:
    BookFileProgressShown(QWidget* owner, QString title, QString label);
    ~BookFileProgressShown();

    BookFileProgress callback();
    void close();

private:
    QWidget* m_owner;
    QString m_title;
    QString m_label;
    std::unique_ptr<BookFileProgressDialog> m_dialog;
};
