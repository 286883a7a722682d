// Reports: the ledger of the busiest account (現金, code 101, in every generated book), the
// trial balance, and the ledger CSV, as data and on their screens.

#include "bench_support.h"

#include "common/ui/date_picker_field.h"
#include "common/ui/grid_table.h"
#include "reports/ledger_csv.h"
#include "reports/ledger_data.h"
#include "reports/trial_balance_data.h"
#include "reports/ui/ledger_frame.h"
#include "reports/ui/trial_balance_frame.h"

#include <QComboBox>
#include <QDir>

#include <algorithm>

namespace {

const QString BUSIEST = QStringLiteral("101 - 現金");

struct Period {
    QString start;
    QString end;
};

const Period ALL_DATES{LEDGER_OPEN_START, LEDGER_OPEN_END};
const Period ONE_YEAR{QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")};

void ledger_data(benchmark::State& state, qint64 entries, Period period)
{
    const QString path = bench_database(entries);
    for (auto _ : state) {
        const LedgerResult result = read_ledger_data(path, 1, BUSIEST, period.start, period.end);
        if (!result.data) {
            state.SkipWithError(qPrintable(result.error));
            break;
        }
        state.counters["lines"] = double(result.data->transactions.size());
    }
}

// The ledger opened for windows, and the first screen of lines read (40 rows), or a screen
// deep in it (at `depth` of its lines).
void ledger_window(benchmark::State& state, qint64 entries, Period period, double depth)
{
    const QString path = bench_database(entries);
    for (auto _ : state) {
        const LedgerViewResult result = open_ledger(path, 1, BUSIEST, period.start, period.end);
        if (!result.view) {
            state.SkipWithError(qPrintable(result.error));
            break;
        }
        LedgerLines& lines = *result.view->lines;
        const qint64 first = qint64(double(lines.size()) * depth);
        for (qint64 i = first; i < std::min(lines.size(), first + 40); ++i)
            benchmark::DoNotOptimize(lines.at(i));
        state.counters["lines"] = double(lines.size());
        state.counters["windowed"] = lines.windowed() ? 1 : 0;
    }
}

// What the user waits for: the screen is built, "表示" is pressed and the table painted.
void ledger_screen(benchmark::State& state, qint64 entries, Period period)
{
    const QString path = bench_database(entries);
    for (auto _ : state) {
        LedgerFrame frame(nullptr, path, 1);
        frame.resize(1100, 800);
        frame.show();
        frame.account_combo->setEditText(BUSIEST);
        frame.start_date_entry->set_text(period.start == LEDGER_OPEN_START ? QString() : period.start);
        frame.end_date_entry->set_text(period.end == LEDGER_OPEN_END ? QString() : period.end);
        frame.show_ledger();
        frame.repaint();
        if (frame.ledger_view->isHidden()) {
            state.SkipWithError("the ledger did not appear");
            break;
        }
    }
}

void trial_balance_data(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    for (auto _ : state) {
        const TrialBalanceResult result = read_trial_balance(path, 1, QStringLiteral("2024-12-31"));
        if (!result.data) {
            state.SkipWithError(qPrintable(result.error));
            break;
        }
    }
}

void trial_balance_screen(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    for (auto _ : state) {
        TrialBalanceFrame frame(nullptr, path, 1);
        frame.resize(1100, 800);
        frame.show();
        frame.end_date_entry->set_text(QStringLiteral("2024-12-31"));
        frame.generate_trial_balance();
        frame.repaint();
        if (frame.report_view->isHidden()) {
            state.SkipWithError("the report did not appear");
            break;
        }
    }
}

// What "CSVエクスポート" costs: the ledger opened, its lines read as they are written.
void ledger_csv(benchmark::State& state, qint64 entries)
{
    const QString source = bench_database(entries);
    const QString path = QDir(bench_scratch_dir()).filePath(QStringLiteral("ledger.csv"));
    for (auto _ : state) {
        const LedgerViewResult result = open_ledger(source, 1, BUSIEST, LEDGER_OPEN_START, LEDGER_OPEN_END);
        if (!result.view) {
            state.SkipWithError(qPrintable(result.error));
            break;
        }
        const Status written = export_ledger_csv(path, *result.view);
        if (!written) {
            state.SkipWithError(qPrintable(written.error()));
            break;
        }
    }
}

// The same file from every line read and held first (the way before windows), for the ratio.
void ledger_csv_held(benchmark::State& state, qint64 entries)
{
    const QString source = bench_database(entries);
    const QString path = QDir(bench_scratch_dir()).filePath(QStringLiteral("ledger.csv"));
    for (auto _ : state) {
        const LedgerResult result = read_ledger_data(source, 1, BUSIEST, LEDGER_OPEN_START, LEDGER_OPEN_END);
        if (!result.data) {
            state.SkipWithError(qPrintable(result.error));
            break;
        }
        const Status written = export_ledger_csv(path, *result.data);
        if (!written) {
            state.SkipWithError(qPrintable(written.error()));
            break;
        }
    }
}

// Writing the file of the busiest account over all dates (its data read beforehand).
void ledger_csv_write_only(benchmark::State& state, qint64 entries)
{
    const LedgerResult result =
        read_ledger_data(bench_database(entries), 1, BUSIEST, LEDGER_OPEN_START, LEDGER_OPEN_END);
    if (!result.data) {
        state.SkipWithError(qPrintable(result.error));
        return;
    }
    const QString path = QDir(bench_scratch_dir()).filePath(QStringLiteral("ledger.csv"));
    for (auto _ : state) {
        const Status written = export_ledger_csv(path, *result.data);
        if (!written) {
            state.SkipWithError(qPrintable(written.error()));
            break;
        }
    }
}

const BenchRegistrar registrar([](qint64 entries) {
    const std::string size = std::to_string(entries);
    const auto add = [&](const std::string& name, auto&&... args) {
        benchmark::RegisterBenchmark(("reports/" + name + "/" + size).c_str(), args...)->Unit(benchmark::kMillisecond);
    };
    add("ledger_data/all_dates", ledger_data, entries, ALL_DATES);
    add("ledger_data/one_year", ledger_data, entries, ONE_YEAR);
    add("ledger_screen/all_dates", ledger_screen, entries, ALL_DATES);
    add("ledger_screen/one_year", ledger_screen, entries, ONE_YEAR);
    add("trial_balance_data", trial_balance_data, entries);
    add("trial_balance_screen", trial_balance_screen, entries);
    add("ledger_window/all_dates/first_screen", ledger_window, entries, ALL_DATES, 0.0);
    add("ledger_window/all_dates/deep_screen", ledger_window, entries, ALL_DATES, 0.8);
    add("ledger_window/one_year/first_screen", ledger_window, entries, ONE_YEAR, 0.0);
    add("ledger_csv/all_dates", ledger_csv, entries);
    add("ledger_csv_held/all_dates", ledger_csv_held, entries);
    add("ledger_csv_write_only/all_dates", ledger_csv_write_only, entries);
});

} // namespace
