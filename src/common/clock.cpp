#include "common/clock.h"

#include <QMutex>

namespace {

enum class Setting { System, Running, Stopped };

// Work on other threads (backups, book files) reads the clock too.
QMutex clock_mutex;
Setting setting = Setting::System;
qint64 offset_ms = 0; // Running: added to the system's time
QDateTime stopped_at; // Stopped: what now() returns

} // namespace

QDateTime now()
{
    const QMutexLocker lock(&clock_mutex);
    switch (setting) {
    case Setting::Running:
        return QDateTime::currentDateTime().addMSecs(offset_ms);
    case Setting::Stopped:
        return stopped_at;
    case Setting::System:
        break;
    }
    return QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

std::optional<QDate> set_today(std::optional<QDate> date)
{
    const QMutexLocker lock(&clock_mutex);
    std::optional<QDate> before;
    if (setting == Setting::Running)
        before = QDateTime::currentDateTime().addMSecs(offset_ms).date();
    else if (setting == Setting::Stopped)
        before = stopped_at.date();
    if (date && date->isValid()) {
        setting = Setting::Running;
        offset_ms = QDateTime::currentDateTime().msecsTo(QDateTime(*date, QTime(12, 0)));
    } else {
        setting = Setting::System;
    }
    return before;
}

void set_now(std::optional<QDateTime> moment)
{
    const QMutexLocker lock(&clock_mutex);
    setting = moment && moment->isValid() ? Setting::Stopped : Setting::System;
    stopped_at = setting == Setting::Stopped ? *moment : QDateTime();
}
