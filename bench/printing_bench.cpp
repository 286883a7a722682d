// Printed books: the 総勘定元帳 and the 仕訳帳 of the generated book written as PDF, for its
// last year (2024) and for all ten years at once (every entry of the book in one period).

#include "bench_support.h"

#include "printing/book_print_rows.h"
#include "printing/ui/book_print_layout.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>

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

BookPrintRequest last_year(qint64 entries, PrintedBook book)
{
    BookPrintRequest request;
    request.db_path = bench_database(entries);
    request.book_id = 1;
    request.book_name = QStringLiteral("農業メイン帳簿");
    request.book = book;
    request.start_date = QStringLiteral("2024-01-01");
    request.end_date = QStringLiteral("2024-12-31");
    return request;
}

// The print preview's work on the worker: the pages laid out and recorded for the
// preview's printer (1200 dpi), and the size of the recording.
void book_record(benchmark::State& state, qint64 entries, PrintedBook book, Span span)
{
    BookPrintRequest request = last_year(entries, book);
    if (span == Span::AllYears)
        request.start_date = QStringLiteral("2015-01-01");
    const int resolution = QPrinter(QPrinter::HighResolution).resolution();
    qint64 pages = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const Result<RecordedBook> recorded = record_book(request, resolution);
        if (!recorded) {
            state.SkipWithError(qPrintable(recorded.error()));
            break;
        }
        pages = qint64(recorded->pages.size());
        bytes = 0;
        for (const QByteArray& page : recorded->pages)
            bytes += page.size();
    }
    state.counters["pages"] = double(pages);
    state.counters["MB"] = double(bytes) / 1e6;
}

// Printing from the preview, on the worker: the recorded pages replayed on a printer (a
// PDF printer here, so the platform's spooler is left out).
void book_print_recorded(benchmark::State& state, qint64 entries, PrintedBook book)
{
    const int resolution = QPrinter(QPrinter::HighResolution).resolution();
    const Result<RecordedBook> recorded = record_book(last_year(entries, book), resolution);
    if (!recorded) {
        state.SkipWithError(qPrintable(recorded.error()));
        return;
    }
    const QString target = QDir(bench_scratch_dir()).filePath(QStringLiteral("printed.pdf"));
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
        const Status printed = replay_book(&printer, *recorded);
        if (!printed) {
            state.SkipWithError(qPrintable(printed.error()));
            break;
        }
    }
}

// The preview's work on the GUI thread while it scrolls: one recorded page drawn at its
// size on a 96 dpi screen.
void book_preview_page(benchmark::State& state, qint64 entries, PrintedBook book)
{
    const Result<RecordedBook> recorded = record_book(last_year(entries, book), 1200);
    if (!recorded) {
        state.SkipWithError(qPrintable(recorded.error()));
        return;
    }
    QImage screen(794, 1123, QImage::Format_ARGB32_Premultiplied);
    int page = 0;
    for (auto _ : state) {
        screen.fill(Qt::white);
        QPainter painter(&screen);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        draw_recorded_page(painter, *recorded, page, 96);
        page = (page + 1) % int(recorded->pages.size());
    }
}

// For comparison, Qt's print preview widget, which takes every page at once when it opens:
// painting the book itself on the GUI thread (reading and laying out every page while the
// window waits), or given the recorded pages to replay (no reading, but every page's text
// set again).
void qt_preview_painted(benchmark::State& state, qint64 entries, PrintedBook book)
{
    const BookPrintRequest request = last_year(entries, book);
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewWidget preview(&printer);
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                     [&](QPrinter* target) { (void)paint_book(target, request); });
    for (auto _ : state)
        preview.updatePreview();
    state.counters["pages"] = double(preview.pageCount());
}

void qt_preview_replayed(benchmark::State& state, qint64 entries, PrintedBook book)
{
    QPrinter printer(QPrinter::HighResolution);
    const Result<RecordedBook> recorded = record_book(last_year(entries, book), printer.resolution());
    if (!recorded) {
        state.SkipWithError(qPrintable(recorded.error()));
        return;
    }
    QPrintPreviewWidget preview(&printer);
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                     [&](QPrinter* target) { (void)replay_book(target, *recorded); });
    for (auto _ : state)
        preview.updatePreview();
    state.counters["pages"] = double(preview.pageCount());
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
    add("ledger_record_last_year", book_record, entries, PrintedBook::Ledger, Span::LastYear);
    add("ledger_record_all_years", book_record, entries, PrintedBook::Ledger, Span::AllYears);
    add("ledger_print_recorded_last_year", book_print_recorded, entries, PrintedBook::Ledger);
    benchmark::RegisterBenchmark(("printing/ledger_preview_page/" + size).c_str(), book_preview_page, entries,
                                 PrintedBook::Ledger)
        ->Unit(benchmark::kMillisecond);
    add("ledger_qt_preview_painted_last_year", qt_preview_painted, entries, PrintedBook::Ledger);
    add("ledger_qt_preview_replayed_last_year", qt_preview_replayed, entries, PrintedBook::Ledger);
    add("journal_pdf_last_year", book_pdf, entries, PrintedBook::Journal, Span::LastYear);
    add("journal_pdf_all_years", book_pdf, entries, PrintedBook::Journal, Span::AllYears);
});

} // namespace
