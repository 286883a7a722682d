#include "printing/ui/book_print_layout.h"

#include "common/amount_format.h"
#include "common/ui/pdf_font.h"
#include "common/whole_file.h"
#include "printing/book_print_rows.h"

#include <QDate>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QTextLayout>
#include <QtNumeric>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

const QString DEBIT = QStringLiteral("debit");
const QString CREDIT = QStringLiteral("credit");

// The page, in millimetres: A4 portrait, the table between the head and the page number.
constexpr double LEFT = 12;
constexpr double WIDTH = 186;
constexpr double TABLE_TOP = 27;
constexpr double HEAD_ROW_HEIGHT = 6;
constexpr double ROW_HEIGHT = 5;
constexpr int ROWS_PER_PAGE = 49;
constexpr double PAGE_NUMBER_TOP = 284;
constexpr double CELL_PADDING = 1.2;
constexpr double BODY_POINTS = 8;

// A column of the table: its heading, width and whether figures sit on its right (amounts
// and voucher numbers: never cut, set smaller where too wide).
struct Column {
    QString heading;
    double width;
    bool figures;
};

enum JournalColumn { J_DATE, J_NUMBER, J_DESCRIPTION, J_DEBIT_ACCOUNT, J_DEBIT, J_CREDIT_ACCOUNT, J_CREDIT };
enum LedgerColumn { L_DATE, L_NUMBER, L_DESCRIPTION, L_DEBIT, L_CREDIT, L_BALANCE };

const std::vector<Column>& journal_columns()
{
    static const std::vector<Column> columns = {
        {QStringLiteral("日付"), 19, false},    {QStringLiteral("番号"), 12, true},
        {QStringLiteral("摘要"), 47, false},    {QStringLiteral("借方科目"), 28, false},
        {QStringLiteral("借方金額"), 26, true}, {QStringLiteral("貸方科目"), 28, false},
        {QStringLiteral("貸方金額"), 26, true},
    };
    return columns;
}

const std::vector<Column>& ledger_columns()
{
    static const std::vector<Column> columns = {
        {QStringLiteral("日付"), 19, false}, {QStringLiteral("番号"), 12, true}, {QStringLiteral("摘要"), 83, false},
        {QStringLiteral("借方"), 24, true},  {QStringLiteral("貸方"), 24, true}, {QStringLiteral("残高"), 24, true},
    };
    return columns;
}

QString japanese_date(const QString& text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return text;
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QFont font_of(double points, bool bold = false)
{
    QFont font(pdf_font_family());
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Where the pages go: a paged device (a PDF, a printer), or pictures recorded for a later
// replay. The layout measures text against `metrics()` and paints through the painter.
class PageTarget {
public:
    virtual ~PageTarget() = default;
    virtual QPaintDevice* metrics() = 0;
    // Opens the first page on `painter`.
    virtual bool begin(QPainter& painter) = 0;
    // Closes the page on `painter` and opens the next one.
    virtual void next_page(QPainter& painter) = 0;
    // Closes the last page.
    virtual bool end(QPainter& painter) = 0;
};

class DeviceTarget : public PageTarget {
public:
    explicit DeviceTarget(QPagedPaintDevice* device) : m_device(device) {}
    QPaintDevice* metrics() override { return m_device; }
    bool begin(QPainter& painter) override { return painter.begin(m_device); }
    void next_page(QPainter&) override { m_device->newPage(); }
    bool end(QPainter& painter) override { return painter.end(); }

private:
    QPagedPaintDevice* m_device;
};

// A picture that measures as an A4 page at `resolution` dots per inch, so text is set in
// it as on a printer of that resolution.
class A4Picture : public QPicture {
public:
    explicit A4Picture(int resolution) : m_resolution(resolution) {}

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return qRound(210 / 25.4 * m_resolution);
        case PdmHeight:
            return qRound(297 / 25.4 * m_resolution);
        case PdmWidthMM:
            return 210;
        case PdmHeightMM:
            return 297;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_resolution;
        default:
            return QPicture::metric(metric);
        }
    }

private:
    int m_resolution;
};

// Records each page as a picture and keeps its data, compressed.
class PictureTarget : public PageTarget {
public:
    explicit PictureTarget(int resolution) : m_page(resolution) {}
    QPaintDevice* metrics() override { return &m_page; }
    // Every page is painted on the one picture, which keeps its buffer from page to page.
    bool begin(QPainter& painter) override { return painter.begin(&m_page); }
    void next_page(QPainter& painter) override
    {
        end(painter);
        begin(painter);
    }
    bool end(QPainter& painter) override
    {
        const bool ended = painter.end();
        // The fastest compression: the text and its fonts repeat from cell to cell. The
        // result keeps the room of its working buffer (the whole page) until squeezed.
        QByteArray compressed = qCompress(reinterpret_cast<const uchar*>(m_page.data()), int(m_page.size()), 1);
        compressed.squeeze();
        m_pages.push_back(std::move(compressed));
        return ended;
    }

    std::vector<QByteArray> take_pages() { return std::move(m_pages); }

private:
    A4Picture m_page;
    std::vector<QByteArray> m_pages;
};

// One row of the table: a text per column; `bold` for the carried and total rows.
struct Row {
    std::vector<QString> cells;
    bool bold = false;
    bool rule_above = false; // a line between entries
};

// Lays the rows out on pages and, when given a painter, paints them. The first pass runs
// without one and only counts pages: both passes break pages by the same measurements.
class Pages {
public:
    Pages(PageTarget& target, QPainter* painter, const BookPrintRequest& request, const std::vector<Column>& columns,
          int total_pages)
        : m_target(target), m_device(target.metrics()), m_painter(painter), m_request(request), m_columns(columns),
          m_total_pages(total_pages), m_unit(target.metrics()->logicalDpiY() / 25.4), m_body(font_of(BODY_POINTS)),
          m_bold(font_of(BODY_POINTS, true)), m_body_metrics(m_body, target.metrics()),
          m_bold_metrics(m_bold, target.metrics())
    {
        double x = LEFT;
        for (const Column& column : m_columns) {
            m_lefts.push_back(x);
            x += column.width;
        }
    }

    int page() const { return m_page; }
    int rows_used() const { return m_rows; }
    int rows_left() const { return ROWS_PER_PAGE - m_rows; }

    // Starts the next page; `subtitle` stands under the title (the ledger's account).
    void start_page(const QString& subtitle)
    {
        if (m_page > 0) {
            finish_page();
            if (m_painter)
                m_target.next_page(*m_painter);
        }
        ++m_page;
        m_rows = 0;
        if (m_painter)
            paint_head(subtitle);
    }

    void finish_page()
    {
        if (!m_painter || m_page == 0)
            return;
        // The column rules, from the heading down to the last row painted.
        const double bottom = TABLE_TOP + HEAD_ROW_HEIGHT + m_rows * ROW_HEIGHT;
        m_painter->setPen(QPen(Qt::black, 0));
        for (double x : m_lefts)
            line(x, TABLE_TOP, x, bottom);
        line(LEFT + WIDTH, TABLE_TOP, LEFT + WIDTH, bottom);
        line(LEFT, bottom, LEFT + WIDTH, bottom);
    }

    void add_row(const Row& row)
    {
        if (m_painter)
            paint_row(row, TABLE_TOP + HEAD_ROW_HEIGHT + m_rows * ROW_HEIGHT);
        ++m_rows;
    }

    // The description broken into rows that fit its column.
    QStringList wrap(const QString& text, int column) const
    {
        const double width = device_width(column);
        if (text.isEmpty() || m_body_metrics.horizontalAdvance(text) <= width)
            return {text};
        QTextLayout layout(text, m_body, m_device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return lines.isEmpty() ? QStringList{text} : lines;
    }

    // The name cut short with "…" when it does not fit its column.
    QString elided(const QString& text, int column) const
    {
        // Counting pages needs no names: they never take more than their row.
        if (!m_painter)
            return {};
        return m_body_metrics.elidedText(text, Qt::ElideRight, device_width(column));
    }

private:
    double mm(double value) const { return value * m_unit; }
    double device_width(int column) const { return mm(m_columns[size_t(column)].width - 2 * CELL_PADDING); }

    void line(double x1, double y1, double x2, double y2)
    {
        m_painter->drawLine(QPointF(mm(x1), mm(y1)), QPointF(mm(x2), mm(y2)));
    }

    void text(double x, double y, double width, double height, const QString& value, Qt::Alignment alignment,
              const QFont& font)
    {
        m_painter->setFont(font);
        m_painter->drawText(QRectF(mm(x), mm(y), mm(width), mm(height)), int(alignment | Qt::AlignVCenter), value);
    }

    void paint_head(const QString& subtitle)
    {
        m_painter->setPen(QPen(Qt::black, 0));
        const QString title = printed_book_title(m_request.book);
        text(LEFT, 8, 60, 9, title, Qt::AlignLeft, font_of(15, true));
        const QFont small = font_of(9);
        const QFontMetricsF small_metrics(small, m_device);
        text(LEFT + 60, 8, WIDTH - 60, 4.5,
             small_metrics.elidedText(QStringLiteral("帳簿: %1").arg(m_request.book_name), Qt::ElideRight,
                                      mm(WIDTH - 60)),
             Qt::AlignRight, small);
        text(LEFT + 60, 12.5, WIDTH - 60, 4.5,
             QStringLiteral("期間: %1 〜 %2")
                 .arg(japanese_date(m_request.start_date), japanese_date(m_request.end_date)),
             Qt::AlignRight, small);
        if (!subtitle.isEmpty())
            text(LEFT, 19, WIDTH, 7, subtitle, Qt::AlignLeft, font_of(11, true));

        m_painter->fillRect(QRectF(mm(LEFT), mm(TABLE_TOP), mm(WIDTH), mm(HEAD_ROW_HEIGHT)), QColor(0xE4, 0xE9, 0xF0));
        line(LEFT, TABLE_TOP, LEFT + WIDTH, TABLE_TOP);
        line(LEFT, TABLE_TOP + HEAD_ROW_HEIGHT, LEFT + WIDTH, TABLE_TOP + HEAD_ROW_HEIGHT);
        for (size_t i = 0; i < m_columns.size(); ++i)
            text(m_lefts[i], TABLE_TOP, m_columns[i].width, HEAD_ROW_HEIGHT, m_columns[i].heading, Qt::AlignHCenter,
                 m_bold);

        text(LEFT, PAGE_NUMBER_TOP, WIDTH, 5, QStringLiteral("%1 / %2").arg(m_page).arg(m_total_pages),
             Qt::AlignHCenter, small);
    }

    void paint_row(const Row& row, double top)
    {
        if (row.rule_above && m_rows > 0)
            line(LEFT, top, LEFT + WIDTH, top);
        const QFont& font = row.bold ? m_bold : m_body;
        const QFontMetricsF& metrics = row.bold ? m_bold_metrics : m_body_metrics;
        m_painter->setFont(font);
        // Text set on its baseline, centred in the row: far cheaper than laying out a
        // rectangle for each of the many cells of a large book.
        const double baseline = mm(top) + (mm(ROW_HEIGHT) + metrics.ascent() - metrics.descent()) / 2;
        for (size_t i = 0; i < m_columns.size() && i < row.cells.size(); ++i) {
            const QString& value = row.cells[i];
            if (value.isEmpty())
                continue;
            const double x = mm(m_lefts[i] + CELL_PADDING);
            const double width = mm(m_columns[i].width - 2 * CELL_PADDING);
            if (!m_columns[i].figures) {
                m_painter->drawText(QPointF(x, baseline), value);
                continue;
            }
            // A figure is never cut: one too wide for its column is set smaller until it fits.
            const double advance = metrics.horizontalAdvance(value);
            if (advance <= width) {
                m_painter->drawText(QPointF(x + width - advance, baseline), value);
                continue;
            }
            QFont smaller = font;
            smaller.setPointSizeF(font.pointSizeF() * width / advance * 0.98);
            const QFontMetricsF smaller_metrics(smaller, m_device);
            m_painter->setFont(smaller);
            m_painter->drawText(QPointF(x + width - smaller_metrics.horizontalAdvance(value), baseline), value);
            m_painter->setFont(font);
        }
    }

    PageTarget& m_target;
    QPaintDevice* m_device;
    QPainter* m_painter;
    const BookPrintRequest& m_request;
    const std::vector<Column>& m_columns;
    int m_total_pages;
    double m_unit;
    QFont m_body;
    QFont m_bold;
    QFontMetricsF m_body_metrics;
    QFontMetricsF m_bold_metrics;
    std::vector<double> m_lefts;
    int m_page = 0;
    int m_rows = 0;
};

// Counts rows read, reporting every few hundred.
class Steps {
public:
    Steps(const BookPrintProgress& progress, qint64 total) : m_progress(progress), m_total(total) {}

    void step()
    {
        ++m_done;
        if (m_progress && m_done % 500 == 0)
            m_progress(qMin(m_done, m_total), m_total);
    }

private:
    const BookPrintProgress& m_progress;
    qint64 m_total;
    qint64 m_done = 0;
};

QString figure(qint64 amount)
{
    return comma_grouped(amount);
}

const QString TOO_LARGE = QStringLiteral("金額の合計が大きすぎるため印刷できません。");

// The 仕訳帳: every entry with its debit lines on the left and credit lines on the right,
// each page closed by its own sums (頁計) and the sums so far (次頁へ繰越), which the next
// page opens with (前頁より繰越); the last page closes with the period's sums (合計).
class JournalPages {
public:
    JournalPages(Pages& pages, Steps& steps) : m_pages(pages), m_steps(steps) {}

    bool entry(const PrintedEntry& entry)
    {
        std::vector<const PrintedLine*> debits;
        std::vector<const PrintedLine*> credits;
        for (const PrintedLine& line : entry.lines) {
            (line.type == DEBIT ? debits : credits).push_back(&line);
            m_steps.step();
        }
        const QStringList description = m_pages.wrap(entry.description, J_DESCRIPTION);
        const size_t rows = std::max({debits.size(), credits.size(), size_t(description.size()), size_t(1)});

        // An entry stays on one page when it fits on one.
        if (m_pages.page() == 0
            || (int(rows) > room() && m_pages.rows_used() > carried_rows() && int(rows) <= ROWS_PER_PAGE - 2 - 1))
            next_page();

        for (size_t i = 0; i < rows; ++i) {
            if (room() == 0)
                next_page();
            if (m_failed)
                return false;
            Row row;
            row.cells.resize(journal_columns().size());
            row.rule_above = i == 0;
            if (i == 0) {
                row.cells[J_DATE] = entry.entry_date;
                row.cells[J_NUMBER] = entry.number;
            }
            if (i < size_t(description.size()))
                row.cells[J_DESCRIPTION] = description[int(i)];
            if (i < debits.size()) {
                row.cells[J_DEBIT_ACCOUNT] = m_pages.elided(debits[i]->account, J_DEBIT_ACCOUNT);
                row.cells[J_DEBIT] = figure(debits[i]->amount);
                if (!add(m_page_debit, debits[i]->amount))
                    return false;
            }
            if (i < credits.size()) {
                row.cells[J_CREDIT_ACCOUNT] = m_pages.elided(credits[i]->account, J_CREDIT_ACCOUNT);
                row.cells[J_CREDIT] = figure(credits[i]->amount);
                if (!add(m_page_credit, credits[i]->amount))
                    return false;
            }
            m_pages.add_row(row);
        }
        return true;
    }

    // Closes the last page; false when a sum left the 64-bit range.
    bool finish()
    {
        if (m_failed)
            return false;
        if (m_pages.page() == 0)
            next_page();
        return close_page(QStringLiteral("合計"));
    }

    bool failed() const { return m_failed; }

private:
    int carried_rows() const { return m_pages.page() > 1 ? 1 : 0; }
    // Rows left for entries: the page's last two rows are its sums.
    int room() const { return m_pages.rows_left() - 2; }

    bool add(qint64& sum, qint64 amount)
    {
        if (qAddOverflow(sum, amount, &sum))
            m_failed = true;
        return !m_failed;
    }

    Row sums_row(const QString& label, qint64 debit, qint64 credit) const
    {
        Row row;
        row.cells.resize(journal_columns().size());
        row.cells[J_DESCRIPTION] = label;
        row.cells[J_DEBIT] = figure(debit);
        row.cells[J_CREDIT] = figure(credit);
        row.bold = true;
        row.rule_above = true;
        return row;
    }

    bool close_page(const QString& carried_label)
    {
        if (qAddOverflow(m_carried_debit, m_page_debit, &m_carried_debit)
            || qAddOverflow(m_carried_credit, m_page_credit, &m_carried_credit)) {
            m_failed = true;
            return false;
        }
        m_pages.add_row(sums_row(QStringLiteral("頁計"), m_page_debit, m_page_credit));
        m_pages.add_row(sums_row(carried_label, m_carried_debit, m_carried_credit));
        m_page_debit = 0;
        m_page_credit = 0;
        return true;
    }

    void next_page()
    {
        if (m_pages.page() > 0 && !close_page(QStringLiteral("次頁へ繰越")))
            return;
        m_pages.start_page({});
        if (m_pages.page() > 1)
            m_pages.add_row(sums_row(QStringLiteral("前頁より繰越"), m_carried_debit, m_carried_credit));
    }

    Pages& m_pages;
    Steps& m_steps;
    qint64 m_page_debit = 0;
    qint64 m_page_credit = 0;
    qint64 m_carried_debit = 0;
    qint64 m_carried_credit = 0;
    bool m_failed = false;
};

// The 総勘定元帳: each account from a new page, opened by its 前期繰越, its lines with the
// balance after each, a page that continues closed by 次頁へ繰越 and the next opened by
// 前頁より繰越 (the period's debit and credit sums so far and the balance), the account
// closed by 合計 (the period's sums and the closing balance).
class LedgerPages {
public:
    LedgerPages(Pages& pages, Steps& steps) : m_pages(pages), m_steps(steps) {}

    bool account(const PrintedAccount& account)
    {
        if (m_open)
            close_account();
        m_open = true;
        m_account = account;
        m_debit = 0;
        m_credit = 0;
        m_balance = account.opening_balance;
        m_pages.start_page(account_title(false));
        Row opening = carried_row(QStringLiteral("前期繰越"));
        opening.cells[L_DEBIT].clear();
        opening.cells[L_CREDIT].clear();
        m_pages.add_row(opening);
        return true;
    }

    bool line(const PrintedLedgerLine& line)
    {
        m_steps.step();
        const QStringList description = m_pages.wrap(line.description, L_DESCRIPTION);
        const int rows = int(description.size());
        // A line stays on one page when it fits on one.
        if (rows > room() && m_pages.rows_used() > 1 && rows <= ROWS_PER_PAGE - 2)
            next_page();
        // Where a line has its amount: its own side; a type of neither side (only in imported
        // books) sits where it moves the balance, against the account's growing side.
        const bool on_debit = line.type == DEBIT || (line.type != CREDIT && !m_account.is_debit_balance_account);
        if (qAddOverflow(on_debit ? m_debit : m_credit, line.amount, on_debit ? &m_debit : &m_credit)) {
            m_failed = true;
            return false;
        }
        // The line's amount and balance stand on its first row: a description that runs on
        // past the page's end carries both, the sums above and the balance here alike.
        m_balance = line.balance;
        for (int i = 0; i < rows; ++i) {
            if (room() == 0)
                next_page();
            Row row;
            row.cells.resize(ledger_columns().size());
            row.rule_above = i == 0;
            if (i == 0) {
                row.cells[L_DATE] = line.entry_date;
                row.cells[L_NUMBER] = line.number;
                row.cells[on_debit ? L_DEBIT : L_CREDIT] = figure(line.amount);
                row.cells[L_BALANCE] = figure(line.balance);
            }
            row.cells[L_DESCRIPTION] = description[i];
            m_pages.add_row(row);
        }
        return true;
    }

    bool finish()
    {
        if (m_failed)
            return false;
        if (m_open)
            close_account();
        else
            m_pages.start_page(QStringLiteral("この期間に記帳のある勘定科目はありません。"));
        return true;
    }

private:
    // Rows left for lines: the page's last row closes it.
    int room() const { return m_pages.rows_left() - 1; }

    QString account_title(bool continued) const
    {
        const QString title = QStringLiteral("%1 %2").arg(m_account.code).arg(m_account.name);
        return continued ? title + QStringLiteral("（続き）") : title;
    }

    Row carried_row(const QString& label) const
    {
        Row row;
        row.cells.resize(ledger_columns().size());
        row.cells[L_DESCRIPTION] = label;
        row.cells[L_DEBIT] = figure(m_debit);
        row.cells[L_CREDIT] = figure(m_credit);
        row.cells[L_BALANCE] = figure(m_balance);
        row.bold = true;
        row.rule_above = true;
        return row;
    }

    void next_page()
    {
        m_pages.add_row(carried_row(QStringLiteral("次頁へ繰越")));
        m_pages.start_page(account_title(true));
        m_pages.add_row(carried_row(QStringLiteral("前頁より繰越")));
    }

    void close_account() { m_pages.add_row(carried_row(QStringLiteral("合計"))); }

    Pages& m_pages;
    Steps& m_steps;
    PrintedAccount m_account;
    qint64 m_debit = 0;
    qint64 m_credit = 0;
    qint64 m_balance = 0;
    bool m_open = false;
    bool m_failed = false;
};

// One pass over the book's rows: counting pages (no painter) or painting them.
Result<int> lay_out(PageTarget& target, QPainter* painter, const BookPrintRequest& request, int total_pages,
                    Steps& steps)
{
    if (request.book == PrintedBook::Journal) {
        Pages pages(target, painter, request, journal_columns(), total_pages);
        JournalPages journal(pages, steps);
        const Status read =
            read_journal_for_print(request.db_path, request.book_id, request.start_date, request.end_date,
                                   [&](const PrintedEntry& entry) { return journal.entry(entry); });
        if (!read)
            return Result<int>::fail(read.error());
        if (!journal.finish())
            return Result<int>::fail(TOO_LARGE);
        pages.finish_page();
        return Result<int>::ok(pages.page());
    }
    Pages pages(target, painter, request, ledger_columns(), total_pages);
    LedgerPages ledger(pages, steps);
    PrintedLedgerSink sink;
    sink.account = [&](const PrintedAccount& account) { return ledger.account(account); };
    sink.line = [&](const PrintedLedgerLine& line) { return ledger.line(line); };
    const Status read =
        read_ledgers_for_print(request.db_path, request.book_id, request.start_date, request.end_date, sink);
    if (!read)
        return Result<int>::fail(read.error());
    if (!ledger.finish())
        return Result<int>::fail(TOO_LARGE);
    pages.finish_page();
    return Result<int>::ok(pages.page());
}

} // namespace

QString printed_book_title(PrintedBook book)
{
    return book == PrintedBook::Journal ? QStringLiteral("仕訳帳") : QStringLiteral("総勘定元帳");
}

// A4 portrait without margins: the layout places everything itself.
void set_up_page(QPagedPaintDevice* device)
{
    device->setPageSize(QPageSize(QPageSize::A4));
    device->setPageOrientation(QPageLayout::Portrait);
    device->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Counts the pages, then lays them out again on `target`, painting them.
Status paint_pages(PageTarget& target, const BookPrintRequest& request, const BookPrintProgress& progress)
{
    const Result<qint64> lines =
        count_lines_for_print(request.db_path, request.book_id, request.start_date, request.end_date);
    if (!lines)
        return Status::fail(lines.error());
    // Each row is read twice: once to count the pages, once to paint them.
    Steps steps(progress, 2 * *lines);
    if (progress)
        progress(0, 2 * *lines);

    const Result<int> counted = lay_out(target, nullptr, request, 0, steps);
    if (!counted)
        return Status::fail(counted.error());

    QPainter painter;
    if (!target.begin(painter))
        return Status::fail(QStringLiteral("印刷を開始できませんでした。"));
    const Result<int> painted = lay_out(target, &painter, request, *counted, steps);
    const bool ended = target.end(painter);
    if (!painted)
        return Status::fail(painted.error());
    if (!ended)
        return Status::fail(QStringLiteral("印刷を完了できませんでした。"));
    return Status::ok();
}

Status paint_book(QPagedPaintDevice* device, const BookPrintRequest& request, const BookPrintProgress& progress)
{
    set_up_page(device);
    DeviceTarget target(device);
    return paint_pages(target, request, progress);
}

Result<RecordedBook> record_book(const BookPrintRequest& request, int resolution, const BookPrintProgress& progress)
{
    PictureTarget target(resolution);
    const Status painted = paint_pages(target, request, progress);
    if (!painted)
        return Result<RecordedBook>::fail(painted.error());
    RecordedBook book;
    book.resolution = resolution;
    book.pages = target.take_pages();
    return Result<RecordedBook>::ok(std::move(book));
}

void draw_recorded_page(QPainter& painter, const RecordedBook& book, int page, double dots_per_inch)
{
    // A picture plays itself scaled from the default resolution of pictures to the
    // resolution of the painter's device; its pages were recorded at the book's instead.
    const QByteArray data = qUncompress(book.pages[size_t(page)]);
    QPicture picture;
    picture.setData(data.constData(), uint(data.size()));
    const QPaintDevice* device = painter.device();
    painter.save();
    painter.scale(dots_per_inch / book.resolution * picture.logicalDpiX() / device->logicalDpiX(),
                  dots_per_inch / book.resolution * picture.logicalDpiY() / device->logicalDpiY());
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

Status replay_book(QPagedPaintDevice* device, const RecordedBook& book, const BookPrintProgress& progress, int first,
                   int last)
{
    const int pages = int(book.pages.size());
    first = std::clamp(first, 0, qMax(0, pages - 1));
    last = last < 0 ? pages - 1 : std::clamp(last, first, pages - 1);
    set_up_page(device);
    QPainter painter;
    if (!painter.begin(device))
        return Status::fail(QStringLiteral("印刷を開始できませんでした。"));
    const qint64 total = last - first + 1;
    for (int page = first; page <= last; ++page) {
        if (page > first)
            device->newPage();
        draw_recorded_page(painter, book, page, device->logicalDpiY());
        const qint64 done = page - first + 1;
        if (progress && done % 20 == 0)
            progress(done, total);
    }
    if (!painter.end())
        return Status::fail(QStringLiteral("印刷を完了できませんでした。"));
    return Status::ok();
}

Status save_book_pdf(const QString& path, const BookPrintRequest& request, const BookPrintProgress& progress)
{
    return write_whole_file(path, [&](QIODevice& device) {
        QPdfWriter writer(&device);
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("%1 %2").arg(printed_book_title(request.book), request.book_name));
        writer.setCreator(QStringLiteral("Teverin"));
        return paint_book(&writer, request, progress);
    });
}
