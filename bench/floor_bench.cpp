// Floors: what SQLite's own tools take for the same work, to read beside the program's rows
// (journal/csv_export against floor/sqlite3_csv, bookfile/save against floor/vacuum_into,
// bookfile/open against floor/vacuum_book_file). Each runs the sqlite3 shell as a process,
// as a user would measure it.

#include "bench_support.h"

#include "bookfile/book_file_export.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// The journal CSV's rows, oldest entry first, as the export reads them: with each entry's
// partner and voucher number.
const char* const JOURNAL_ROWS = "SELECT e.id, e.entry_date, e.description, a.id, a.code, a.name, d.id, d.type, "
                                 "d.amount, i.partner, i.voucher_no FROM journal_entries e "
                                 "JOIN journal_details d ON d.entry_id = e.id "
                                 "JOIN accounts a ON a.id = d.account_id "
                                 "LEFT JOIN entry_info i ON i.entry_id = e.id WHERE e.book_id = 1 "
                                 "ORDER BY e.entry_date, e.id";

bool run_shell(benchmark::State& state, const QStringList& arguments, const QString& output = QString())
{
    QProcess shell;
    if (!output.isEmpty())
        shell.setStandardOutputFile(output);
    shell.start(QStringLiteral("sqlite3"), arguments);
    if (!shell.waitForFinished(-1) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        state.SkipWithError("the sqlite3 shell failed (is the sqlite3 package installed?)");
        return false;
    }
    return true;
}

void sqlite3_csv(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    const QString target = QDir(bench_scratch_dir()).filePath(QStringLiteral("floor.csv"));
    for (auto _ : state)
        if (!run_shell(state, {QStringLiteral("-csv"), path, QString::fromLatin1(JOURNAL_ROWS)}, target))
            break;
}

void vacuum_into(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    const QString target = QDir(bench_scratch_dir()).filePath(QStringLiteral("floor-copy.db"));
    for (auto _ : state) {
        QFile::remove(target);
        if (!run_shell(state, {path, QStringLiteral("VACUUM INTO '%1'").arg(target)}))
            break;
    }
}

// SQLite's own copy of every row of a book file (the generated book saved as one) into a
// new database: what opening the file costs at the least, ids, checks and indexes aside.
void vacuum_book_file(benchmark::State& state, qint64 entries)
{
    const QDir scratch(bench_scratch_dir());
    const QString file = scratch.filePath(QStringLiteral("floor-%1.accbook").arg(entries));
    const QString target = scratch.filePath(QStringLiteral("floor-book-copy.db"));
    const Status saved = export_book_file(bench_database(entries), 1, QStringLiteral("床"), file);
    if (!saved) {
        state.SkipWithError(qPrintable(saved.error()));
        return;
    }
    for (auto _ : state) {
        QFile::remove(target);
        if (!run_shell(state, {QStringLiteral("-readonly"), file, QStringLiteral("VACUUM INTO '%1'").arg(target)}))
            break;
    }
    QFile::remove(file);
    QFile::remove(target);
}

const BenchRegistrar registrar([](qint64 entries) {
    const std::string size = std::to_string(entries);
    benchmark::RegisterBenchmark(("floor/sqlite3_csv/" + size).c_str(), sqlite3_csv, entries)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("floor/vacuum_into/" + size).c_str(), vacuum_into, entries)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("floor/vacuum_book_file/" + size).c_str(), vacuum_book_file, entries)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
});

} // namespace
