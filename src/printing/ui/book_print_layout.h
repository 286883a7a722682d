#pragma once

// The printed books' one layout, for PDF and paper alike. No widgets: it paints on any
// paged device (QPdfWriter, QPrinter, the print preview's printer) and may run on a worker.

#include "common/result.h"
#include "common/types.h"

#include <QString>
#include <QtGlobal>

#include <QByteArray>

#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

enum class PrintedBook {
    Journal, // 仕訳帳
    Ledger,  // 総勘定元帳
};

// What to print: which book of which stored book, for which period (YYYY-MM-DD, both days
// included), and the book's name for the page heads.
struct BookPrintRequest {
    QString db_path;
    BookId book_id;
    QString book_name;
    PrintedBook book = PrintedBook::Journal;
    QString start_date;
    QString end_date;
};

// How far painting has come: `done` of `total` steps (total stays the same throughout).
using BookPrintProgress = std::function<void(qint64 done, qint64 total)>;

// "仕訳帳" or "総勘定元帳".
QString printed_book_title(PrintedBook book);

// Paints the book on `device` as A4 portrait pages. Every page carries the book's title,
// the book's name, the period and "n / N". The rows are read twice from the database, once
// to count the pages and once to paint them, so no more than one entry or line is held at a
// time. Long descriptions wrap onto further rows; account names that do not fit are cut
// short with "…"; amounts are set smaller until they fit their column. Fails with the
// database's message, or when the device cannot be painted on.
Status paint_book(QPagedPaintDevice* device, const BookPrintRequest& request, const BookPrintProgress& progress = {});

// The pages of a book laid out and painted ahead of time, as pictures of A4 pages at
// `resolution` dots per inch, to be replayed on a printer without reading anything. Each
// page is held as its picture's data, compressed (to about a thirteenth of its size).
struct RecordedBook {
    int resolution = 0;
    std::vector<QByteArray> pages;
};

// Lays the book out as paint_book does and records its pages, for a device of `resolution`
// dots per inch. Touches no widget, so it may run on a worker. Fails as paint_book.
Result<RecordedBook> record_book(const BookPrintRequest& request, int resolution,
                                 const BookPrintProgress& progress = {});

// Paints the recorded pages `first` to `last` (from 0, both included, within the book; -1:
// its last page) on `device` as A4 portrait pages, scaled where its resolution differs
// from the recording's. May run on a worker for a printer or a PDF. Fails when the device
// cannot be painted on.
Status replay_book(QPagedPaintDevice* device, const RecordedBook& book, const BookPrintProgress& progress = {},
                   int first = 0, int last = -1);

// Draws page `page` (from 0) of `book` with its top left corner at the painter's origin,
// at `dots_per_inch` of the painter's units per inch of paper.
void draw_recorded_page(QPainter& painter, const RecordedBook& book, int page, double dots_per_inch);

// Writes the book as a PDF file at `path` (fonts embedded), which appears whole or not at
// all; a failure names the file.
Status save_book_pdf(const QString& path, const BookPrintRequest& request, const BookPrintProgress& progress = {});
