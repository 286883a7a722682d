#pragma once

#include "common/vector_state.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class BookFileProgressDialog;
class QWidget;

// Counts the handlers that are waiting: for the user in a message box, question or file
// dialog, or for work running in the background. While any waits, the window keeps
// handling events, so a screen whose handler is on the stack could otherwise be destroyed
// under it; the main window puts off rebuilding screens until nothing waits.
class HandlerWaits : public QObject {
    Q_OBJECT
public:
    static HandlerWaits& instance();

    bool any() const { return m_waits > 0; }
    bool background_running() const { return m_background > 0; }

signals:
    // The last wait ended. Emitted while the handler that waited is still on the stack:
    // connect with Qt::QueuedConnection to act once it has returned.
    void all_ended();
    // The first background work started (true) or the last one ended (false).
    void background_changed(bool running);

private:
    friend class HandlerWait;
    friend class BackgroundWait;
    int m_waits = 0;
    int m_background = 0;
};

// Marks one waiting handler for its lifetime.
class HandlerWait {
public:
    HandlerWait();
    ~HandlerWait();
    HandlerWait(const HandlerWait&) = delete;
    HandlerWait& operator=(const HandlerWait&) = delete;
};

// What the user sees of a background task: the controls of the screen that would start
// another write (disabled meanwhile, then put back as they were), and the title and label
// of the busy bar that appears once the work has taken about a second (none when the
// title is empty, e.g. because the work reports its own progress).
struct BackgroundTask {
    QWidget* owner = nullptr;
    QList<QWidget*> controls;
    QString busy_title;
    QString busy_label;
};

// The GUI-thread side of one background task; run_in_background below is the way in.
class BackgroundWait {
public:
    explicit BackgroundWait(const BackgroundTask& task);
    ~BackgroundWait();
    BackgroundWait(const BackgroundWait&) = delete;
    BackgroundWait& operator=(const BackgroundWait&) = delete;

    // Handles events (painting, timers, calls from the worker) until `watcher` reports
    // that its work has finished.
    void wait_for(QFutureWatcherBase& watcher);

    // Calls from the worker are delivered to this object on the GUI thread.
    QObject* gui_context() const { return m_context.get(); }

private:
    HandlerWait m_wait;
    QList<std::pair<QPointer<QWidget>, bool>> m_controls;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<BookFileProgressDialog> m_busy;
};

// Runs `work` (a callable without arguments that touches no widget) on a worker thread and
// returns its result. Meanwhile a local event loop keeps the window painting, and the
// task's controls and the main window's navigation are disabled. Every core call opens its
// own connection, so it runs on the worker as it is; a write runs to its end, never cut off.
template <typename Work> std::invoke_result_t<Work&> run_in_background(BackgroundWait& wait, Work work)
{
    using Result = std::invoke_result_t<Work&>;
    QFutureWatcher<Result> watcher;
    QFuture<Result> future = QtConcurrent::run([work = std::move(work)]() mutable {
        // Whatever the thread ran before, the work runs at full speed (see the function).
        clear_vector_upper_state();
        return work();
    });
    watcher.setFuture(future);
    wait.wait_for(watcher);
    // Blocks only when the loop was ended early (the application quitting): the work,
    // a write above all, still runs to its end.
    return future.takeResult();
}

template <typename Work> std::invoke_result_t<Work&> run_in_background(const BackgroundTask& task, Work work)
{
    BackgroundWait wait(task);
    return run_in_background(wait, std::move(work));
}

// A function the worker of `wait` may call: it runs `function` on the GUI thread and
// returns its result to the worker, which waits meanwhile (a question to the user).
template <typename R, typename... Args>
std::function<R(Args...)> on_gui_thread_and_wait(const BackgroundWait& wait, std::function<R(Args...)> function)
{
    QObject* context = wait.gui_context();
    return [context, function = std::move(function)](Args... args) -> R {
        if (QThread::currentThread() == context->thread())
            return function(args...);
        std::optional<R> result;
        QMetaObject::invokeMethod(
            context, [&] { result.emplace(function(args...)); }, Qt::BlockingQueuedConnection);
        return std::move(*result);
    };
}

// A function the worker of `wait` may call without waiting: `function` runs later on the
// GUI thread (a progress report); calls still queued when the work ends are dropped.
template <typename... Args>
std::function<void(Args...)> on_gui_thread(const BackgroundWait& wait, std::function<void(Args...)> function)
{
    QObject* context = wait.gui_context();
    return [context, function = std::move(function)](Args... args) {
        QMetaObject::invokeMethod(
            context, [function, args...] { function(args...); }, Qt::QueuedConnection);
    };
}
