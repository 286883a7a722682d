#include "bench_support.h"

#include "book_generator.h"
#include "common/ui/theme.h"
#include "common/vector_state.h"
#include "storage/database_init.h"
#include "storage/schema.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

std::vector<BenchRegistration>& registrations()
{
    static std::vector<BenchRegistration> list;
    return list;
}

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

BenchRegistrar::BenchRegistrar(BenchRegistration registration)
{
    registrations().push_back(std::move(registration));
}

QList<qint64> bench_sizes()
{
    QString text = qEnvironmentVariable("TEVERIN_BENCH_SIZES");
    if (text.isEmpty())
        text = QStringLiteral("10000,100000,1000000");
    QList<qint64> sizes;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts))
        sizes.append(part.trimmed().toLongLong());
    return sizes;
}

QString bench_database(qint64 entries)
{
    QString folder = qEnvironmentVariable("TEVERIN_BENCH_DATA");
    if (folder.isEmpty())
        folder = QStringLiteral("bench-data");
    QDir().mkpath(folder);
    // The layout version is in the name, so a book cached by an older build (without the
    // tables of today's layout) is never measured.
    const QString path =
        QDir(folder).absoluteFilePath(QStringLiteral("book-%1-v%2.db").arg(entries).arg(SCHEMA_VERSION));
    if (!QFileInfo::exists(path)) {
        QElapsedTimer timer;
        timer.start();
        const QString partial = path + QStringLiteral(".partial");
        GeneratorOptions options;
        options.entries = entries;
        create_generated_database(partial, options);
        QFile::rename(partial, path);
        std::fprintf(stderr, "generated %lld entries in %.1f s: %s\n", static_cast<long long>(entries),
                     timer.elapsed() / 1000.0, qPrintable(path));
    }
    return path;
}

QString copy_bench_database(qint64 entries, const QString& target)
{
    QFile::remove(target);
    QFile::copy(bench_database(entries), target);
    QFile copy(target);
    copy.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // On the disk before the timing starts, as the program's own database is: otherwise the
    // first commit timed would also write out the whole copy.
    if (copy.open(QIODevice::ReadWrite))
        ::fsync(copy.handle());
    return target;
}

QString bench_scratch_dir()
{
    return scratch().path();
}

int main(int argc, char** argv)
{
    // As the program does first.
    configure_sqlite();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::apply(app);
    // As the program does after setting up its window system.
    clear_vector_upper_state();

    benchmark::Initialize(&argc, argv);
    for (const qint64 size : bench_sizes()) {
        bench_database(size);
        for (const BenchRegistration& registration : registrations())
            registration(size);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
