// The cash book of the busiest account (現金, code 101, in every generated book): the
// newest window as data and as the screen opens on it, and a window deep in the past.

#include "bench_support.h"

#include "common/ui/grid_table.h"
#include "journal/cashbook_store.h"
#include "journal/ui/cashbook_frame.h"

namespace {

const QString BUSIEST = QStringLiteral("101 - 現金");

void cashbook_data(benchmark::State& state, qint64 entries, QString end_month)
{
    const QString path = bench_database(entries);
    for (auto _ : state) {
        const CashbookResult result = read_cashbook_window(path, 1, BUSIEST, end_month, CashbookFrame::window_lines);
        if (!result.window) {
            state.SkipWithError(qPrintable(result.error));
            break;
        }
        state.counters["rows"] = double(result.window->rows.size());
    }
}

// What the user waits for: the screen is built on its newest rows and painted.
void cashbook_screen(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    for (auto _ : state) {
        CashbookFrame frame(nullptr, path, 1);
        frame.resize(1100, 800);
        frame.show();
        frame.repaint();
        if (frame.rows_model->rowCount() < 2) {
            state.SkipWithError("the cash book did not fill");
            break;
        }
    }
}

const BenchRegistrar registrar([](qint64 entries) {
    const std::string size = std::to_string(entries);
    const auto add = [&](const std::string& name, auto&&... args) {
        benchmark::RegisterBenchmark(("cashbook/" + name + "/" + size).c_str(), args...)->Unit(benchmark::kMillisecond);
    };
    add("window_data/newest", cashbook_data, entries, QString());
    add("window_data/2016", cashbook_data, entries, QStringLiteral("2016-01"));
    add("screen/newest", cashbook_screen, entries);
});

} // namespace
