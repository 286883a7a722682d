// Statements: the 損益計算書 and 貸借対照表 of the generated book's last year (2024), as
// data and on the 決算書 screen.

#include "bench_support.h"

#include "common/ui/grid_table.h"
#include "statements/monthly_data.h"
#include "statements/statement_data.h"
#include "statements/ui/statements_frame.h"

#include <SQLiteCpp/Database.h>

#include <QComboBox>
#include <QDir>

namespace {

const int YEAR = 2024;

void statement_data(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    for (auto _ : state) {
        const StatementResult result = read_statement(path, 1, YEAR);
        if (!result.data) {
            state.SkipWithError(qPrintable(result.error));
            break;
        }
    }
}

// The same figures summed from every line, as when the monthly totals cannot vouch for
// them (on a copy whose totals are marked too large to hold): the figure before the
// statements read whole months.
void statement_data_from_lines(benchmark::State& state, qint64 entries)
{
    const QString path = copy_bench_database(
        entries, QDir(bench_scratch_dir()).filePath(QStringLiteral("statements-lines-%1.db").arg(entries)));
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE account_month_totals SET debit_up = NULL");
    }
    for (auto _ : state) {
        const StatementResult result = read_statement(path, 1, YEAR);
        if (!result.data) {
            state.SkipWithError(qPrintable(result.error));
            break;
        }
    }
}

// The 月次推移 table of the year: every revenue and expense account by month.
void monthly_data(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    for (auto _ : state) {
        const Result<MonthlyData> result = read_monthly_data(path, 1, YEAR);
        if (!result) {
            state.SkipWithError(qPrintable(result.error()));
            break;
        }
    }
}

// What the user waits for: the screen is built on the year and painted.
void statement_screen(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    for (auto _ : state) {
        StatementsFrame frame(nullptr, path, 1);
        frame.resize(1300, 900);
        frame.show();
        const int index = frame.year_combo->findData(YEAR);
        if (index != frame.year_combo->currentIndex())
            frame.year_combo->setCurrentIndex(index);
        frame.repaint();
        if (!frame.statement() || frame.statement()->year != YEAR) {
            state.SkipWithError("the statement did not appear");
            break;
        }
    }
}

const BenchRegistrar registrar([](qint64 entries) {
    const std::string size = std::to_string(entries);
    const auto add = [&](const std::string& name, auto&&... args) {
        benchmark::RegisterBenchmark(("statements/" + name + "/" + size).c_str(), args...)
            ->Unit(benchmark::kMillisecond);
    };
    add("statement_data", statement_data, entries);
    add("statement_data_from_lines", statement_data_from_lines, entries);
    add("statement_screen", statement_screen, entries);
    add("monthly_data", monthly_data, entries);
});

} // namespace
