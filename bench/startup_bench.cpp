// Start-up: creating the database on a first run, finding the first book, the book list;
// and deleting a whole book.

#include "bench_support.h"

#include "app/book_store.h"
#include "app/ui/app.h"
#include "journal/ui/journal_frame.h"
#include "storage/database_init.h"

#include <QDir>
#include <QFile>

namespace {

void initialize_fresh_database(benchmark::State& state)
{
    const QString path = QDir(bench_scratch_dir()).filePath(QStringLiteral("init.db"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
        if (!initialize_database(path))
            state.SkipWithError("initialize_database failed");
    }
}

void initialize_existing_database(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    for (auto _ : state)
        benchmark::DoNotOptimize(initialize_database(path));
}

void load_initial_book(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    for (auto _ : state) {
        const auto book = load_first_book(path);
        if (!book)
            state.SkipWithError(qPrintable(book.error()));
    }
}

void book_list(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    for (auto _ : state) {
        const auto names = load_book_names(path);
        const auto count = count_books(path);
        if (!names || !count)
            state.SkipWithError("book list failed");
    }
}

// What the user waits for at start-up: the whole main window with its first screen.
void main_window(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    for (auto _ : state) {
        App window(path);
        benchmark::DoNotOptimize(window.journal_frame.data());
    }
}

// The generated book deleted, with every entry and line, from a fresh copy of the database.
void delete_whole_book(benchmark::State& state, qint64 entries)
{
    const QString db = QDir(bench_scratch_dir()).filePath(QStringLiteral("delete-%1.db").arg(entries));
    for (auto _ : state) {
        state.PauseTiming();
        copy_bench_database(entries, db);
        state.ResumeTiming();
        const Status deleted = delete_book(db, 1);
        if (!deleted)
            state.SkipWithError(qPrintable(deleted.error()));
    }
    QFile::remove(db);
}

const BenchRegistrar registrar([](qint64 entries) {
    static bool fresh_registered = false;
    if (!fresh_registered) {
        benchmark::RegisterBenchmark("startup/initialize_database/new", initialize_fresh_database)
            ->Unit(benchmark::kMillisecond);
        fresh_registered = true;
    }
    const std::string size = std::to_string(entries);
    benchmark::RegisterBenchmark(("startup/initialize_database/existing/" + size).c_str(), initialize_existing_database,
                                 entries)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("startup/load_initial_book/" + size).c_str(), load_initial_book, entries)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("startup/book_list/" + size).c_str(), book_list, entries)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("startup/main_window/" + size).c_str(), main_window, entries)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("books/delete/" + size).c_str(), delete_whole_book, entries)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
});

} // namespace
