/*
 * Shows the recorded pages of a book in a scrolling, zoomable view and prints those same pages.
 * The view uses one layout throughout: page n, from 0, starts GAP + n * (page height + GAP) pixels
 * down, and the scroll range, the current page and the painting must all agree on it. Scrolling,
 * resizing and zooming lead to report_page, whose signal keeps the dialog's page label up to date.
 * Printing asks through the platform's dialog, then replays the pages on a worker.
 */
#include "printing/ui/book_preview_dialog.h"

#include "bookfile/ui/book_file_progress_dialog.h"
#include "common/ui/background_task.h"
#include "common/ui/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Pixels between the pages and around them.
constexpr int GAP = 16;
// These limits and the step are exact in binary, so zooming in and out again returns to the very
// same value and the equality test in set_zoom can be relied on.
constexpr double SMALLEST_ZOOM = 0.5;
constexpr double LARGEST_ZOOM = 2;
constexpr double ZOOM_STEP = 0.25;

} // namespace

// The view keeps a reference to `book`, which must stay alive and in place as long as pages are
// painted.
BookPreviewView::BookPreviewView(const RecordedBook& book, QWidget* parent) : QAbstractScrollArea(parent), m_book(book)
{
    // paintEvent fills the whole exposed area itself, so a background painted before it would be
    // wasted.
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
    update_ranges();
}

double BookPreviewView::dots_per_inch() const
{
    return viewport()->logicalDpiX() * m_zoom;
}

// A4 is 210 by 297 mm, at 25.4 mm to the inch. At 96 dots per inch and zoom 1 a page is 794 pixels
// wide and 1123 high.
int BookPreviewView::page_width() const
{
    return qRound(210 / 25.4 * dots_per_inch());
}

int BookPreviewView::page_height() const
{
    return qRound(297 / 25.4 * dots_per_inch());
}

void BookPreviewView::set_zoom(double zoom)
{
    zoom = std::clamp(zoom, SMALLEST_ZOOM, LARGEST_ZOOM);
    if (zoom == m_zoom)
        return;
    // The page at the top stays there.
    const int page = current_page();
    m_zoom = zoom;
    // The ranges come before the jump because a scroll bar holds its value within its range: after
    // zooming in, the old maximum could stop the view short of the page.
    update_ranges();
    show_page(page);
    // Needed on its own, since a scroll value that stays the same, as 0 does on the first page,
    // triggers no repaint.
    viewport()->update();
}

int BookPreviewView::current_page() const
{
    const int pages = int(m_book.pages.size());
    if (pages == 0)
        return 0;
    // Scrolled to the end, the last page, though it may not reach the top.
    const QScrollBar* bar = verticalScrollBar();
    // Without the test for a maximum above 0, a book that fits wholly in the view would count as
    // scrolled to its end.
    if (bar->maximum() > 0 && bar->value() == bar->maximum())
        return pages - 1;
    // The page that covers most of the top half of its place.
    const int page = (bar->value() + GAP / 2 + page_height() / 2) / (page_height() + GAP);
    // With pages 1123 high, page 0 gives way to page 1 at a scroll of 570, as 570 + 8 + 561 =
    // 1139, one page and its gap.
    return std::clamp(page, 0, pages - 1);
}

void BookPreviewView::show_page(int page)
{
    verticalScrollBar()->setValue(page * (page_height() + GAP));
    // Called directly because setValue scrolls nothing, and so reports nothing, when the value
    // does not change.
    report_page();
}

// Must run after each change of zoom or view size. The height is summed in 64 bits and cut to what
// a scroll bar's int can hold: at 1139 pixels a page, two million pages already pass that limit.
// Content smaller than the view gives the range 0 to 0.
void BookPreviewView::update_ranges()
{
    const qint64 pages = qint64(m_book.pages.size());
    const qint64 height = GAP + pages * (page_height() + GAP);
    const QSize view = viewport()->size();
    verticalScrollBar()->setRange(
        0, int(qMin<qint64>(std::numeric_limits<int>::max(), qMax<qint64>(0, height - view.height()))));
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setRange(0, qMax(0, page_width() + 2 * GAP - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
}

void BookPreviewView::report_page()
{
    const int page = current_page();
    if (page != m_reported) {
        m_reported = page;
        emit current_page_changed(page);
    }
}

void BookPreviewView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    update_ranges();
    // A new height moves the end of the scroll range, so the current page can change without any
    // scrolling.
    report_page();
}

void BookPreviewView::scrollContentsBy(int, int)
{
    viewport()->update();
    report_page();
}

void BookPreviewView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), QColor(0x9A, 0xA0, 0xA8));
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    m_drawn.clear();
    const int width = page_width();
    const int height = page_height();
    // Centres the page in a wide view (900 pixels around a 794 pixel page leave 53 on the left)
    // and otherwise starts it at GAP, moved by the horizontal scroll.
    const int left = qMax(GAP, (viewport()->width() - width) / 2) - horizontalScrollBar()->value();
    const int scrolled = verticalScrollBar()->value();
    const int pages = int(m_book.pages.size());
    const QRect wanted = event->rect();
    // Starts at the first page that can be in sight instead of walking the whole book: scrolled to
    // 2300 with pages 1123 high, (2300 - 16) / 1139 gives page 2, whose top lies at -6.
    for (int page = qMax(0, (scrolled - GAP) / (height + GAP)); page < pages; ++page) {
        const int top = GAP + page * (height + GAP) - scrolled;
        if (top > wanted.bottom())
            break;
        const QRect paper(left, top, width, height);
        if (!paper.intersects(wanted))
            continue;
        painter.fillRect(paper.translated(2, 2), QColor(0x60, 0x66, 0x70));
        painter.fillRect(paper, Qt::white);
        painter.save();
        // The clip is given in viewport coordinates, so it comes before the translation. The
        // restore below drops both; otherwise the offsets of successive pages would add up.
        painter.setClipRect(paper);
        painter.translate(left, top);
        draw_recorded_page(painter, m_book, page, dots_per_inch());
        painter.restore();
        m_drawn.append(page);
    }
}

BookPreviewDialog::BookPreviewDialog(QWidget* parent, RecordedBook recorded, PrintedBook printed,
                                     const QString& book_name)
    : QDialog(parent), book(std::move(recorded)), which(printed),
      document_name(QStringLiteral("%1 %2").arg(printed_book_title(printed), book_name))
{
    setWindowTitle(QStringLiteral("印刷プレビュー"));
    auto* layout = new QVBoxLayout(this);

    auto* tools = new QHBoxLayout;
    zoom_out_button = new QPushButton(QStringLiteral("縮小"));
    zoom_in_button = new QPushButton(QStringLiteral("拡大"));
    page_label = new QLabel;
    print_button = new QPushButton(QStringLiteral("印刷..."));
    close_button = new QPushButton(QStringLiteral("閉じる"));
    tools->addWidget(zoom_out_button);
    tools->addWidget(zoom_in_button);
    tools->addSpacing(12);
    tools->addWidget(page_label);
    tools->addStretch(1);
    tools->addWidget(print_button);
    tools->addWidget(close_button);
    layout->addLayout(tools);

    // `book` is the dialog's own member, not the constructor's argument, which has been moved from
    // by now.
    view = new BookPreviewView(book);
    layout->addWidget(view, 1);
    resize(880, 640);

    connect(view, &BookPreviewView::current_page_changed, this, &BookPreviewDialog::show_page_number);
    connect(zoom_out_button, &QPushButton::clicked, this, [this] { view->set_zoom(view->zoom() - ZOOM_STEP); });
    connect(zoom_in_button, &QPushButton::clicked, this, [this] { view->set_zoom(view->zoom() + ZOOM_STEP); });
    connect(print_button, &QPushButton::clicked, this, &BookPreviewDialog::print_book);
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
    // The view signals only changes of page, so the label gets its first text here.
    show_page_number(view->current_page());
}

void BookPreviewDialog::show_page_number(int page)
{
    page_label->setText(QStringLiteral("%1 / %2 ページ").arg(page + 1).arg(book.pages.size()));
}

void BookPreviewDialog::print_book()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document_name);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFromTo(1, int(book.pages.size()));
    QPrintDialog dialog(&printer, this);
    {
        // The braces end this wait before print_on starts its own.
        HandlerWait wait;
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    print_on(&printer);
}

bool BookPreviewDialog::print_on(QPrinter* printer)
{
    BookFileProgressShown progress(this, QStringLiteral("帳簿の印刷"),
                                   QStringLiteral("%1を印刷しています...").arg(printed_book_title(which)));
    // The lambda bounds the BackgroundWait, which is gone before the progress window closes and an
    // error box can open.
    const Status printed = [&] {
        BackgroundWait wait(
            BackgroundTask{this, {zoom_out_button, zoom_in_button, print_button, close_button}, {}, {}});
        const BookPrintProgress report = on_gui_thread(wait, progress.callback());
        // The pages chosen in the print dialog ("n / N" stays as in the whole book).
        const bool range = printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0;
        // The print dialog counts pages from 1, replay_book from 0, with -1 for no set end: pages
        // 3 to 5 become 2 and 4, the whole book 0 and -1.
        const int first = range ? printer->fromPage() - 1 : 0;
        const int last = range && printer->toPage() > 0 ? printer->toPage() - 1 : -1;
        // The printer is painted on the worker only; the dialog and its pages outlive the work.
        return run_in_background(wait, [printer, recorded = &book, report, first, last] {
            return replay_book(printer, *recorded, report, first, last);
        });
    }();
    progress.close();
    if (!printed) {
        dialogs().error(this, QStringLiteral("印刷エラー"), QStringLiteral("印刷できませんでした: ") + printed.error());
        return false;
    }
    return true;
}
