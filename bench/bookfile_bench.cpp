// Book files: saving the generated book as a book file, opening that file into a fresh
// application database, and opening it over the book it came from.

#include "bench_support.h"

#include "bookfile/book_file_export.h"
#include "bookfile/book_file_import.h"
#include "storage/database_init.h"

#include <QDir>
#include <QFile>

namespace {

const QString book_name = QStringLiteral("農業メイン帳簿");

void save_book_file(benchmark::State& state, qint64 entries)
{
    const QString db = bench_database(entries);
    const QString target = QDir(bench_scratch_dir()).filePath(QStringLiteral("save-%1.accbook").arg(entries));
    for (auto _ : state) {
        const Status saved = export_book_file(db, 1, book_name, target);
        if (!saved)
            state.SkipWithError(qPrintable(saved.error()));
    }
    QFile::remove(target);
}

void open_book_file(benchmark::State& state, qint64 entries)
{
    const QDir scratch(bench_scratch_dir());
    const QString file = scratch.filePath(QStringLiteral("open-%1.accbook").arg(entries));
    const QString db = scratch.filePath(QStringLiteral("open-%1.db").arg(entries));
    // Another name than the fresh database's own book, so the open adds a book.
    const Status saved = export_book_file(bench_database(entries), 1, QStringLiteral("読み込み帳簿"), file);
    if (!saved) {
        state.SkipWithError(qPrintable(saved.error()));
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(db);
        initialize_database(db);
        state.ResumeTiming();
        const auto opened = import_book_file(db, file, [](const QString&) { return true; });
        if (!opened || opened->outcome != BookFileImport::Outcome::Imported)
            state.SkipWithError(opened ? "not imported" : qPrintable(opened.error()));
    }
    QFile::remove(db);
    QFile::remove(file);
}

// The same file opened again: the book of that name, as large as the file's, is replaced
// in the same transaction.
void open_book_file_replacing(benchmark::State& state, qint64 entries)
{
    const QDir scratch(bench_scratch_dir());
    const QString file = scratch.filePath(QStringLiteral("replace-%1.accbook").arg(entries));
    const QString db = scratch.filePath(QStringLiteral("replace-%1.db").arg(entries));
    const Status saved = export_book_file(bench_database(entries), 1, book_name, file);
    if (!saved) {
        state.SkipWithError(qPrintable(saved.error()));
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        copy_bench_database(entries, db);
        state.ResumeTiming();
        const auto opened = import_book_file(db, file, [](const QString&) { return true; });
        if (!opened || opened->outcome != BookFileImport::Outcome::Imported)
            state.SkipWithError(opened ? "not imported" : qPrintable(opened.error()));
    }
    QFile::remove(db);
    QFile::remove(file);
}

const BenchRegistrar registrar([](qint64 entries) {
    const std::string size = std::to_string(entries);
    benchmark::RegisterBenchmark(("bookfile/save/" + size).c_str(), save_book_file, entries)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("bookfile/open/" + size).c_str(), open_book_file, entries)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("bookfile/open_replacing/" + size).c_str(), open_book_file_replacing, entries)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
});

} // namespace
