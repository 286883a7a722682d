#include "bookfile/ui/book_file_progress_dialog.h"
#include "common/ui/background_task.h"

#include "support/fake_dialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

class TestBackgroundTask : public QObject {
    Q_OBJECT

private slots:
    // The work blocks until a timer of the GUI thread lets it go: the timer can only fire
    // while the GUI thread handles events during the work. Meanwhile the task's controls
    // are disabled and the busy bar waits to appear; afterwards all is as before.
    void work_runs_on_a_worker_while_the_gui_thread_handles_events()
    {
        QWidget screen;
        auto* enabled_button = new QPushButton(QStringLiteral("表示"), &screen);
        auto* disabled_button = new QPushButton(QStringLiteral("CSV"), &screen);
        disabled_button->setEnabled(false);
        auto* untouched = new QLineEdit(&screen);
        QSignalSpy background(&HandlerWaits::instance(), &HandlerWaits::background_changed);

        QThread* const gui = QThread::currentThread();
        QSemaphore go;
        struct Seen {
            bool enabled_button = true, disabled_button = true, untouched = false, waiting = false, running = false;
            QStringList bars;
        };
        std::optional<Seen> seen;
        QTimer::singleShot(0, &screen, [&] {
            seen = Seen{enabled_button->isEnabled(),
                        disabled_button->isEnabled(),
                        untouched->isEnabled(),
                        HandlerWaits::instance().any(),
                        HandlerWaits::instance().background_running(),
                        {}};
            for (const auto* bar : screen.findChildren<BookFileProgressDialog*>())
                seen->bars.append(bar->windowTitle() + u'|' + bar->labelText() + u'|'
                                  + QString::number(bar->maximum()));
            go.release();
        });

        const QString result = run_in_background(BackgroundTask{&screen,
                                                                {enabled_button, disabled_button},
                                                                QStringLiteral("試算表"),
                                                                QStringLiteral("試算表を作成しています...")},
                                                 [&]() -> QString {
                                                     if (QThread::currentThread() == gui)
                                                         return QStringLiteral("GUI thread");
                                                     go.acquire();
                                                     return QStringLiteral("worker");
                                                 });

        QCOMPARE(result, QStringLiteral("worker"));
        QVERIFY(seen);
        QVERIFY(!seen->enabled_button);
        QVERIFY(!seen->disabled_button);
        QVERIFY(seen->untouched);
        QVERIFY(seen->waiting);
        QVERIFY(seen->running);
        QCOMPARE(seen->bars, QStringList{QStringLiteral("試算表|試算表を作成しています...|0")});

        QVERIFY(enabled_button->isEnabled());
        QVERIFY(!disabled_button->isEnabled());
        QVERIFY(screen.findChildren<BookFileProgressDialog*>().isEmpty());
        QVERIFY(!HandlerWaits::instance().any());
        QVERIFY(!HandlerWaits::instance().background_running());
        QCOMPARE(background.size(), 2);
        QCOMPARE(background.at(0).at(0).toBool(), true);
        QCOMPARE(background.at(1).at(0).toBool(), false);
    }

    // A question asked by the worker is answered on the GUI thread, and the worker gets
    // the answer; progress reports arrive on the GUI thread in order before the wait ends.
    void calls_from_the_worker_run_on_the_gui_thread()
    {
        QThread* const gui = QThread::currentThread();
        QList<QThread*> asked_on;
        QList<QThread*> reported_on;
        QList<qint64> reports;
        const std::function<bool(const QString&)> ask = [&](const QString& name) {
            asked_on.append(QThread::currentThread());
            return name == QStringLiteral("はい");
        };
        const std::function<void(qint64)> report = [&](qint64 done) {
            reported_on.append(QThread::currentThread());
            reports.append(done);
        };

        BackgroundWait wait(BackgroundTask{nullptr, {}, {}, {}});
        const auto confirm = on_gui_thread_and_wait(wait, ask);
        const auto progress = on_gui_thread(wait, report);
        const QList<bool> answers = run_in_background(wait, [confirm, progress] {
            QList<bool> given{confirm(QStringLiteral("はい")), confirm(QStringLiteral("いいえ"))};
            for (qint64 done = 0; done <= 300; done += 100)
                progress(done);
            return given;
        });

        QCOMPARE(answers, (QList<bool>{true, false}));
        QCOMPARE(asked_on, (QList<QThread*>{gui, gui}));
        QCOMPARE(reports, (QList<qint64>{0, 100, 200, 300}));
        QCOMPARE(reported_on, QList<QThread*>(4, gui));
        // Called on the GUI thread itself, the question is simply asked.
        QCOMPARE(confirm(QStringLiteral("はい")), true);
    }

    // Boxes and questions count as waiting handlers while they are up; the end of the
    // last wait is announced once.
    void dialogs_count_as_waiting_handlers()
    {
        FakeDialogs fake;
        QSignalSpy ended(&HandlerWaits::instance(), &HandlerWaits::all_ended);
        bool waiting_in_box = false;
        fake.on_next_message([&](const FakeDialogs::Call&) { waiting_in_box = HandlerWaits::instance().any(); });
        QVERIFY(!HandlerWaits::instance().any());
        dialogs().error(nullptr, QStringLiteral("エラー"), QStringLiteral("本文"));
        QVERIFY(waiting_in_box);
        QVERIFY(!HandlerWaits::instance().any());
        QCOMPARE(ended.size(), 1);
        QCOMPARE(fake.summary(), QStringList{QStringLiteral("error|エラー|本文")});
    }
};

QTEST_MAIN(TestBackgroundTask)
#include "test_background_task.moc"
