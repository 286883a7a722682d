// Journal: counting and paging the list, building the journal screen, loading and saving
// an entry, and the journal CSV export.

#include "bench_support.h"

#include "journal/journal_csv.h"
#include "journal/journal_store.h"
#include "journal/ui/journal_frame.h"

#include <QCoreApplication>
#include <QDir>

namespace {

enum class Page { First, Middle, Last };

qint64 page_number(const QString& path, Page page)
{
    const auto count = count_journal_entries(path, 1);
    const qint64 pages = count ? qMax<qint64>(1, (count.value() + 49) / 50) : 1;
    switch (page) {
    case Page::First:
        return 1;
    case Page::Middle:
        return (pages + 1) / 2;
    case Page::Last:
        return pages;
    }
    return 1;
}

void journal_count(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    for (auto _ : state) {
        const auto count = count_journal_entries(path, 1);
        if (!count)
            state.SkipWithError(qPrintable(count.error()));
        benchmark::DoNotOptimize(count.value());
    }
}

// What one refresh of the list reads: the count and one page, on one connection.
void journal_page(benchmark::State& state, qint64 entries, Page which)
{
    const QString path = bench_database(entries);
    const qint64 page = page_number(path, which);
    for (auto _ : state) {
        const JournalPage read = read_journal_page(path, 1, page, 50);
        if (!read.ok() || read.entries.isEmpty())
            state.SkipWithError("page read failed");
    }
    state.counters["page"] = double(page);
}

// Building the screen and showing it: the queries, the widgets of one page, their
// layout and the first paint.
void journal_frame(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    for (auto _ : state) {
        auto* frame = new JournalFrame(nullptr, path, 1);
        frame->resize(1000, 700);
        frame->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        delete frame;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void load_entry(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    const qint64 entry_id = entries / 2;
    for (auto _ : state) {
        const auto loaded = load_journal_entry(path, entry_id);
        if (!loaded || !loaded.value())
            state.SkipWithError("entry not loaded");
    }
}

JournalEntryInput sample_entry()
{
    JournalEntryInput input;
    input.book_id = 1;
    input.date = QStringLiteral("2024-12-31");
    input.description = QStringLiteral("種苗と肥料の購入");
    input.debit_lines = {{QStringLiteral("511 - 種苗費"), QStringLiteral("12000")},
                         {QStringLiteral("512 - 肥料費"), QStringLiteral("8500")}};
    input.credit_lines = {{QStringLiteral("101 - 現金"), QStringLiteral("500")},
                          {QStringLiteral("102 - 普通預金"), QStringLiteral("20000")}};
    return input;
}

void save_entry(benchmark::State& state, qint64 entries, bool edit)
{
    const QString path =
        copy_bench_database(entries, QDir(bench_scratch_dir()).filePath(QStringLiteral("journal-save.db")));
    JournalEntryInput input = sample_entry();
    if (edit)
        input.entry_id = entries / 2;
    for (auto _ : state) {
        const JournalSaveOutcome saved = save_journal_entry(path, input);
        if (saved.kind != JournalSaveOutcome::Kind::Saved)
            state.SkipWithError(qPrintable(saved.message));
    }
}

void csv_export(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    const QString target = QDir(bench_scratch_dir()).filePath(QStringLiteral("journal.csv"));
    for (auto _ : state) {
        const JournalCsvOutcome written = export_journal_csv(path, 1, target);
        if (!written.ok())
            state.SkipWithError(qPrintable(written.error));
    }
}

const BenchRegistrar registrar([](qint64 entries) {
    const std::string size = std::to_string(entries);
    const auto name = [&](const char* what) { return std::string("journal/") + what + "/" + size; };
    benchmark::RegisterBenchmark(name("count").c_str(), journal_count, entries)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("page_first").c_str(), journal_page, entries, Page::First)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("page_middle").c_str(), journal_page, entries, Page::Middle)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("page_last").c_str(), journal_page, entries, Page::Last)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("frame_build").c_str(), journal_frame, entries)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("load_entry").c_str(), load_entry, entries)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("save_new_entry").c_str(), save_entry, entries, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("save_edited_entry").c_str(), save_entry, entries, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("csv_export").c_str(), csv_export, entries)->Unit(benchmark::kMillisecond);
});

} // namespace
