// Statement import: a statement of 10,000 rows read, planned against the book and stored.

#include "bench_support.h"

#include "bankimport/statement_import.h"

#include <QDate>
#include <QDir>
#include <QFile>

namespace {

QString statement_text(int rows)
{
    QString text = QStringLiteral("日付,摘要,入金,出金,残高\n");
    for (int i = 0; i < rows; ++i) {
        const QString date = QDate(2030, 1, 1).addDays(i / 30).toString(QStringLiteral("yyyy/MM/dd"));
        if (i % 3 == 0)
            text += QStringLiteral("%1,JA精算 %2,\"12,000\",,\n").arg(date).arg(i);
        else
            text += QStringLiteral("%1,電気代 %2,,\"3,300円\",\n").arg(date).arg(i);
    }
    return text;
}

const QList<StatementRule> rules = {
    {{QStringLiteral("JA"), QStringLiteral("精算")}, 401},
    {{QStringLiteral("電気")}, 515},
};

// From the decoded text to the committed entries: what the window waits for after a click.
void import_rows(benchmark::State& state, qint64 entries)
{
    const QByteArray bytes = statement_text(10000).toUtf8();
    const QString target = QDir(bench_scratch_dir()).filePath(QStringLiteral("statement-import.db"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        const QString path = copy_bench_database(entries, target);
        state.ResumeTiming();
        const auto text = decode_statement(bytes);
        const auto split = split_statement_csv(text->text);
        if (!split) {
            state.SkipWithError(qPrintable(split.error()));
            break;
        }
        const auto rows =
            read_statement_rows(split.value(), StatementMapping{StatementMapping::Layout::Columns, 1, 0, 1, 2, 3, 4});
        const auto plan = plan_statement_import(path, 1, 102, rows.value(), rules);
        if (!plan) {
            state.SkipWithError(qPrintable(plan.error()));
            break;
        }
        const StatementImportOutcome imported = import_statement(path, 1, 102, plan->rows);
        if (!imported.ok || imported.imported != 10000)
            state.SkipWithError(qPrintable(imported.message));
    }
}

const BenchRegistrar registrar([](qint64 entries) {
    const std::string name = "statement_import/10000_rows/" + std::to_string(entries);
    benchmark::RegisterBenchmark(name.c_str(), import_rows, entries)->Unit(benchmark::kMillisecond)->Iterations(3);
});

} // namespace
