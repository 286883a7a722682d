// Printed books: the 総勘定元帳 and the 仕訳帳 of the generated book written as PDF, for its
// last year (2024) and for all ten years at once (every entry of the book in one period).

#include "bench_support.h"

#include "printing/book_print_rows.h"
#include "printing/ui/book_print_layout.h"

#include <QDir>

namespace {

enum class Span { LastYear, AllYears };

void book_pdf(benchmark::State& state, qint64 entries, PrintedBook book, Span span)
{
    BookPrintRequest request;
    request.db_path = bench_database(entries);
    request.book_id = 1;
    request.book_name = QStringLiteral("農業メイン帳簿");
    request.book = book;
    request.start_date = span == Span::LastYear ? QStringLiteral("2024-01-01") : QStringLiteral("2015-01-01");
    request.end_date = QStringLiteral("2024-12-31");
    const QString target = QDir(bench_scratch_dir()).filePath(QStringLiteral("book.pdf"));
    for (auto _ : state) {
        const Status written = save_book_pdf(target, request);
        if (!written) {
            state.SkipWithError(qPrintable(written.error()));
            break;
        }
    }
}

// Reading the ledger rows alone, without laying them out: the database's share of the above.
void ledger_rows(benchmark::State& state, qint64 entries)
{
    const QString path = bench_database(entries);
    PrintedLedgerSink sink;
    qint64 lines = 0;
    sink.account = [](const PrintedAccount&) { return true; };
    sink.line = [&](const PrintedLedgerLine&) { return ++lines > 0; };
    for (auto _ : state) {
        const Status read =
            read_ledgers_for_print(path, 1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"), sink);
        if (!read) {
            state.SkipWithError(qPrintable(read.error()));
            break;
        }
    }
    state.counters["lines"] = double(lines) / double(state.iterations());
}

const BenchRegistrar registrar([](qint64 entries) {
    const std::string size = std::to_string(entries);
    const auto add = [&](const std::string& name, auto&&... args) {
        benchmark::RegisterBenchmark(("printing/" + name + "/" + size).c_str(), args...)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    };
    add("ledger_rows_last_year", ledger_rows, entries);
    add("ledger_pdf_last_year", book_pdf, entries, PrintedBook::Ledger, Span::LastYear);
    add("ledger_pdf_all_years", book_pdf, entries, PrintedBook::Ledger, Span::AllYears);
    add("journal_pdf_last_year", book_pdf, entries, PrintedBook::Journal, Span::LastYear);
    add("journal_pdf_all_years", book_pdf, entries, PrintedBook::Journal, Span::AllYears);
});

} // namespace
