// Correction history: saving an edit that keeps the entry's earlier version, the check of
// a closed year on every save, and reading the history of an entry and of a year.

#include "bench_support.h"

#include "journal/entry_history.h"
#include "journal/journal_store.h"

#include <QDir>

namespace {

JournalEntryInput edited_entry(qint64 entry_id, qint64 amount)
{
    JournalEntryInput input;
    input.entry_id = entry_id;
    input.book_id = 1;
    input.date = QStringLiteral("2024-12-31");
    input.description = QStringLiteral("種苗と肥料の購入");
    input.debit_lines = {{QStringLiteral("511 - 種苗費"), QString::number(amount)}};
    input.credit_lines = {{QStringLiteral("101 - 現金"), QString::number(amount)}};
    return input;
}

// Every save changes the amount, so each one keeps a version. Another year is closed, so
// the check of closed years finds a row to look past.
void save_with_history(benchmark::State& state, qint64 entries)
{
    const QString path =
        copy_bench_database(entries, QDir(bench_scratch_dir()).filePath(QStringLiteral("history-save.db")));
    if (!close_year(path, 1, 2019))
        state.SkipWithError("year not closed");
    qint64 amount = 1000;
    for (auto _ : state) {
        const JournalSaveOutcome saved = save_journal_entry(path, edited_entry(entries / 2, ++amount));
        if (saved.kind != JournalSaveOutcome::Kind::Saved)
            state.SkipWithError(qPrintable(saved.message));
    }
}

// The history list of a year in which every hundredth entry was corrected once.
void history_list(benchmark::State& state, qint64 entries)
{
    const QString path =
        copy_bench_database(entries, QDir(bench_scratch_dir()).filePath(QStringLiteral("history-list.db")));
    const qint64 corrected = qMin<qint64>(entries / 100, 2000);
    for (qint64 i = 1; i <= corrected; ++i)
        (void)save_journal_entry(path, edited_entry(i * 100, 1000 + i));
    for (auto _ : state) {
        const auto rows = load_history_list(path, 1, QStringLiteral("2000-01-01"), QStringLiteral("2999-12-31"));
        if (!rows)
            state.SkipWithError(qPrintable(rows.error()));
    }
}

const BenchRegistrar registrar([](qint64 entries) {
    const std::string size = std::to_string(entries);
    const auto name = [&](const char* what) { return std::string("history/") + what + "/" + size; };
    benchmark::RegisterBenchmark(name("save_edit_with_history").c_str(), save_with_history, entries)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("history_list").c_str(), history_list, entries)->Unit(benchmark::kMillisecond);
});

} // namespace
