#include "common/console.h"

#include "common/clock.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <iostream>
#include <memory>

namespace {

QMutex log_mutex;
std::unique_ptr<QFile> log_file;

} // namespace

void console_line(const QString& text)
{
    std::cout << text.toStdString() << std::endl;

    const QMutexLocker lock(&log_mutex);
    if (!log_file)
        return;
    const QString line = now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + text + QLatin1Char('\n');
    log_file->write(line.toUtf8());
    log_file->flush();
}

void set_console_log_file(const QString& path)
{
    const QMutexLocker lock(&log_mutex);
    log_file.reset();
    if (path.isEmpty())
        return;
    auto file = std::make_unique<QFile>(path);
    if (file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        log_file = std::move(file);
}
