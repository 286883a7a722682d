#include "bookfile/ui/book_file_progress_dialog.h"

#include <QCloseEvent>

#include <limits>

BookFileProgressDialog::BookFileProgressDialog(QWidget* owner, const QString& title, const QString& label)
    : QProgressDialog(owner)
{
    setWindowTitle(title);
    setLabelText(label);
    setCancelButton(nullptr);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowModality(Qt::ApplicationModal);
    setAutoClose(false);
    setAutoReset(false);
    setMinimumWidth(360);
    setMinimumDuration(1000);
}

void BookFileProgressDialog::reject()
{
}

void BookFileProgressDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

BookFileProgressShown::BookFileProgressShown(QWidget* owner, QString title, QString label)
    : m_owner(owner), m_title(std::move(title)), m_label(std::move(label))
{
}

BookFileProgressShown::~BookFileProgressShown() = default;

BookFileProgress BookFileProgressShown::callback()
{
    return [this](qint64 done, qint64 total) {
        constexpr qint64 largest = std::numeric_limits<int>::max();
        if (!m_dialog) {
            m_dialog = std::make_unique<BookFileProgressDialog>(m_owner, m_title, m_label);
            m_dialog->setRange(0, int(qMin(total, largest)));
        }
        m_dialog->setValue(int(qMin(done, largest)));
    };
}

void BookFileProgressShown::close()
{
    m_dialog.reset();
}
