// Chart of accounts: the accounts screen opening, the usage check before a delete, a save.

#include "bench_support.h"

#include "accounts/account_store.h"
#include "accounts/ui/accounts_frame.h"
#include "storage/database_init.h"

#include <QDir>
#include <QFile>

namespace {

// The id of the account with `code` in book 1.
qint64 account_id_of(const QString& path, qint64 code)
{
    const auto accounts = load_accounts(path, 1);
    if (accounts) {
        for (const AccountRow& row : *accounts) {
            if (row.code == code)
                return row.id;
        }
    }
    return -1;
}

// Builds the screen as the main window does, reading every account of the book.
void open_screen(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        AccountsFrame frame(nullptr, path, 1);
        benchmark::DoNotOptimize(frame.accounts().size());
    }
}

void open_screen_of_book(benchmark::State& state, qint64 entries)
{
    open_screen(state, bench_database(entries));
}

// A chart of a thousand accounts besides the default ones.
void open_screen_of_long_chart(benchmark::State& state)
{
    const QString path = QDir(bench_scratch_dir()).filePath(QStringLiteral("long_chart.db"));
    QFile::remove(path);
    if (!initialize_database(path)) {
        state.SkipWithError("initialize_database failed");
        return;
    }
    for (qint64 code = 10000; code < 11000; ++code) {
        const AccountFields fields{code, QStringLiteral("科目%1").arg(code), QStringLiteral("費用"), QString()};
        if (!write_account(path, 1, std::nullopt, fields)) {
            state.SkipWithError("write_account failed");
            return;
        }
    }
    open_screen(state, path);
}

// The check that runs before the question: on the busiest account, and on an id without lines
// (code 0 is in no chart), which costs what an unused account costs.
void usage_check(benchmark::State& state, qint64 entries, qint64 code)
{
    const QString path = bench_database(entries);
    const qint64 id = account_id_of(path, code);
    for (auto _ : state) {
        const auto outcome = delete_unused_account(path, 1, id, [] { return false; });
        if (!outcome)
            state.SkipWithError(qPrintable(outcome.error()));
    }
}

// Saving an account unchanged: both uniqueness checks and the update.
void save_unchanged(benchmark::State& state, qint64 entries)
{
    const QString path =
        copy_bench_database(entries, QDir(bench_scratch_dir()).filePath(QStringLiteral("accounts-%1.db").arg(entries)));
    const qint64 id = account_id_of(path, 101);
    const auto fields = load_account(path, id);
    if (!fields || !*fields) {
        state.SkipWithError("account 101 not found");
        return;
    }
    for (auto _ : state) {
        const auto outcome = write_account(path, 1, id, **fields);
        if (!outcome || *outcome != AccountWriteOutcome::Written)
            state.SkipWithError("write_account failed");
    }
    QFile::remove(path);
}

const BenchRegistrar registrar([](qint64 entries) {
    static bool long_chart_registered = false;
    if (!long_chart_registered) {
        benchmark::RegisterBenchmark("accounts/open_screen/1045_accounts", open_screen_of_long_chart)
            ->Unit(benchmark::kMillisecond);
        long_chart_registered = true;
    }
    const std::string size = std::to_string(entries);
    benchmark::RegisterBenchmark(("accounts/open_screen/" + size).c_str(), open_screen_of_book, entries)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("accounts/usage_check/used/" + size).c_str(), usage_check, entries, qint64(101))
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("accounts/usage_check/unused/" + size).c_str(), usage_check, entries, qint64(0))
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("accounts/save_unchanged/" + size).c_str(), save_unchanged, entries)
        ->Unit(benchmark::kMicrosecond);
});

} // namespace
