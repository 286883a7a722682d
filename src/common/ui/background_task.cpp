#include "common/ui/background_task.h"

#include "bookfile/ui/book_file_progress_dialog.h"

#include <QWidget>

HandlerWaits& HandlerWaits::instance()
{
    static HandlerWaits waits;
    return waits;
}

HandlerWait::HandlerWait()
{
    ++HandlerWaits::instance().m_waits;
}

HandlerWait::~HandlerWait()
{
    HandlerWaits& waits = HandlerWaits::instance();
    if (--waits.m_waits == 0)
        emit waits.all_ended();
}

BackgroundWait::BackgroundWait(const BackgroundTask& task) : m_context(std::make_unique<QObject>())
{
    for (QWidget* control : task.controls) {
        if (!control)
            continue;
        m_controls.append({control, control->isEnabled()});
        control->setEnabled(false);
    }
    HandlerWaits& waits = HandlerWaits::instance();
    if (waits.m_background++ == 0)
        emit waits.background_changed(true);
    if (!task.busy_title.isEmpty()) {
        // A bar without steps; it shows itself once the work has taken its minimum duration.
        m_busy = std::make_unique<BookFileProgressDialog>(task.owner, task.busy_title, task.busy_label);
        m_busy->setRange(0, 0);
        m_busy->setValue(0);
    }
}

BackgroundWait::~BackgroundWait()
{
    m_busy.reset();
    // Calls from the worker still queued are dropped with their receiver.
    m_context.reset();
    for (const auto& [control, enabled] : m_controls)
        if (control)
            control->setEnabled(enabled);
    HandlerWaits& waits = HandlerWaits::instance();
    if (--waits.m_background == 0)
        emit waits.background_changed(false);
}

void BackgroundWait::wait_for(QFutureWatcherBase& watcher)
{
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    if (!watcher.isFinished())
        loop.exec();
}
