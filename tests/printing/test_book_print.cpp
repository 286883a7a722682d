/*
 * Prints the journal and the ledger of a temporary book and checks the pages as text and as word
 * positions. Tests fill a TempBook, build a request with request_for() and call save_book_pdf(),
 * or go through the print dialog, record the pages and replay them on a PDF device or a printer
 * set to PDF. The helpers at the top run pdftotext on the result and pick out lines, page numbers
 * or word boxes. Expected sums are worked out in the tests, so a wrong carry between pages shows.
 * FakeDialogs must exist before a button that may open a message or file dialog is pressed.
 */
#include "app/ui/app.h"
#include "common/ui/pdf_font.h"
#include "printing/book_print_rows.h"
#include "printing/ui/book_preview_dialog.h"
#include "printing/ui/book_print_dialog.h"
#include "printing/ui/book_print_layout.h"

#include "common/ui/date_picker_field.h"
#include "support/fake_dialogs.h"
#include "support/fixed_today.h"
#include "support/temp_book.h"
#include "support/whole_file_checks.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <limits>

// The printed books are written as PDF and read back with pdftotext (poppler-utils), as a
// reader of the file would see them.

namespace {

// Must equal the name TempBook gives to book 1: the navigation test compares it with the name the
// application read from the database.
const QString BOOK = QStringLiteral("農業メイン帳簿");

// Gives an empty string when the program cannot start, runs longer than two minutes or reports an
// error, so callers see a file without pages.
QString pdftotext(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of each page, columns kept in place.
QStringList pdf_pages(const QString& path)
{
    // The "-" sends the text to standard output, where a form feed ends each page. Keeping empty
    // parts means a blank page in the middle still counts as a page.
    QStringList pages =
        pdftotext({QStringLiteral("-layout"), path, QStringLiteral("-")}).split(u'\f', Qt::KeepEmptyParts);
    // The form feed after the last page leaves an empty tail: "a\fb\f" splits into three parts for
    // two pages. After a failed run the single empty part goes too, and the list is empty.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Each page's line that starts (after blanks) with `label`, blanks squeezed.
QString line_with(const QString& page, const QString& label)
{
    // The first line that contains the label wins, wherever in the line it stands. Blanks are
    // squeezed before the comparison, so neither the label nor the expected text may hold two in a
    // row. An empty result means that no line has it.
    for (const QString& line : page.split(u'\n')) {
        const QString simplified = line.simplified();
        if (simplified.contains(label))
            return simplified;
    }
    return {};
}

// Whether the page carries "n / N" (pdftotext may drop the narrow blanks around the slash).
bool has_page_number(const QString& page, int number, int total)
{
    // The number must be bounded by a blank or the edge of the text on both sides, so that page 1
    // of 3 is not found inside "11 / 3" or "1 / 30".
    const QRegularExpression pattern(QStringLiteral("(^|\\s)%1 ?/ ?%2(\\s|$)").arg(number).arg(total));
    return pattern.match(page).hasMatch();
}

// Every word of the file that lies partly outside the printable part of its page (5 mm
// from each edge), as "page:word".
QStringList words_off_the_page(const QString& path)
{
    // With -bbox pdftotext writes HTML that gives the size of each page and the box of each word
    // in points.
    const QString html = pdftotext({QStringLiteral("-bbox"), path, QStringLiteral("-")});
    static const QRegularExpression page_tag(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression word_tag(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QStringList off;
    const QStringList pages = html.split(QStringLiteral("<page "));
    int number = 0;
    for (const QString& chunk : pages) {
        // The split took away the start of the tag, so it is put back for the match. The chunk
        // before the first page has no page tag and is skipped, which keeps it out of the page
        // count.
        const auto size = page_tag.match(QStringLiteral("<page ") + chunk);
        if (!size.hasMatch())
            continue;
        ++number;
        const double width = size.captured(1).toDouble();
        const double height = size.captured(2).toDouble();
        // 5 mm is about 14.17 points, at 72 points to an inch of 25.4 mm.
        const double margin = 5 / 25.4 * 72;
        for (auto words = word_tag.globalMatch(chunk); words.hasNext();) {
            const auto word = words.next();
            // One edge beyond the margin is enough to report the word, even if the rest of it lies
            // inside.
            if (word.captured(1).toDouble() < margin || word.captured(3).toDouble() > width - margin
                || word.captured(2).toDouble() < margin || word.captured(4).toDouble() > height - margin)
                off.append(QStringLiteral("%1:%2").arg(number).arg(word.captured(5)));
        }
    }
    // A failed pdftotext run would otherwise give an empty list, which the caller takes to mean
    // that every word is in place.
    if (number == 0)
        off.append(QStringLiteral("no pages read"));
    return off;
}

// Where each word `text` of the file stands across its page: "page:left-right" in whole
// millimetres from the page's left edge, the left rounded down and the right up.
QStringList word_spans(const QString& path, const QString& text)
{
    const QString html = pdftotext({QStringLiteral("-bbox"), path, QStringLiteral("-")});
    static const QRegularExpression word_tag(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    QStringList spans;
    const QStringList pages = html.split(QStringLiteral("<page "));
    // Starts at 1 because part 0 is the HTML before the first page. The index is then the page
    // number as well.
    for (int page = 1; page < pages.size(); ++page)
        for (auto words = word_tag.globalMatch(pages[page]); words.hasNext();) {
            const auto word = words.next();
            // The whole word must match, so a number that ran into its neighbour is not found and
            // the caller's count comes out short.
            if (word.captured(3) != text)
                continue;
            const double to_mm = 25.4 / 72;
            // Rounding outwards makes the span no narrower than the word. A box from 88 to 120
            // points is 31.04 to 42.33 mm and is given as "31-43".
            spans.append(QStringLiteral("%1:%2-%3")
                             .arg(page)
                             .arg(int(std::floor(word.captured(1).toDouble() * to_mm)))
                             .arg(int(std::ceil(word.captured(2).toDouble() * to_mm))));
        }
    return spans;
}

// The default period is the whole of 2026, where most of the entries in these tests lie. Book 1 is
// the one the tests add entries to.
BookPrintRequest request_for(const TempBook& book, PrintedBook which,
                             const QString& start = QStringLiteral("2026-01-01"),
                             const QString& end = QStringLiteral("2026-12-31"))
{
    BookPrintRequest request;
    request.db_path = book.path;
    request.book_id = 1;
    request.book_name = BOOK;
    request.book = which;
    request.start_date = start;
    request.end_date = end;
    return request;
}

QString day_of_2026(int index)
{
    // 2026 has 365 days, so the wrap keeps any index from 0 up inside the year: 364 is 31 December
    // and 365 is 1 January again.
    return QDate(2026, 1, 1).addDays(index % 365).toString(Qt::ISODate);
}

// The one sale several tests print: 2026-05-01 出荷, 現金 10 against 農産物売上 10.
void add_sale(const TempBook& book)
{
    // In the journal this makes one page and in the ledger two, one for each account.
    book.add_entry(1, QStringLiteral("2026-05-01"), QStringLiteral("出荷"), {{"debit", 101, 10}, {"credit", 401, 10}});
}

// The print dialog set to the whole of 2026.
void choose_2026(BookPrintDialog& dialog)
{
    dialog.start_field->set_text(QStringLiteral("2026-01-01"));
    dialog.end_field->set_text(QStringLiteral("2026-12-31"));
}

} // namespace

// Each test owns its book and files. What the tests share is the pdftotext program, which is
// checked for once at the start.
class TestBookPrint : public QObject {
    Q_OBJECT

private slots:
    // The period opens on the calendar year so far; from January to March, while the return
    // for it is made, on the year that has just ended.
    void period_opens_on_the_year_being_filed_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("2 January") << QDate(2027, 1, 2) << "2026-01-01"
                                   << "2026-12-31";
        // 31 March and 1 April stand on either side of the switch from the past year to the
        // current one.
        QTest::newRow("31 March") << QDate(2027, 3, 31) << "2026-01-01"
                                  << "2026-12-31";
        QTest::newRow("1 April") << QDate(2027, 4, 1) << "2027-01-01"
                                 << "2027-12-31";
        QTest::newRow("31 December") << QDate(2027, 12, 31) << "2027-01-01"
                                     << "2027-12-31";
    }

    void period_opens_on_the_year_being_filed()
    {
        QFETCH(QDate, day);
        QFETCH(QString, start);
        QFETCH(QString, end);
        // Has to be in place before the dialog is built, because the dialog fills in its period
        // then.
        const FixedToday fixed(day);
        TempBook book;
        BookPrintDialog dialog(nullptr, book.path, 1, BOOK, PrintedBook::Journal);
        QCOMPARE(dialog.start_field->text(), start);
        QCOMPARE(dialog.end_field->text(), end);
    }

    // Qt Test runs this before the first test function, wherever it stands in the class. A failure
    // here ends the run, so a missing program is reported once and not as a string of empty pages.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext (poppler-utils) is needed: run scripts/deps");
    }

    void journal_pages_carry_their_sums_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("pages");
        // A page holds 49 rows; its last two are its sums, and every page after the first
        // opens with the carried sums: 47 one-row entries on the first page, 46 on the others.
        QTest::newRow("one entry") << 1 << 1;
        // 49 rows less the two for the sums leaves 47.
        QTest::newRow("first page full") << 47 << 1;
        QTest::newRow("one over") << 48 << 2;
        // 47 entries and then 46 make 93, the most that two pages can hold. One more starts a
        // third.
        QTest::newRow("second page full") << 93 << 2;
        QTest::newRow("three pages") << 94 << 3;
    }

    void journal_pages_carry_their_sums()
    {
        QFETCH(int, entries);
        QFETCH(int, pages);
        TempBook book;
        // Entry i moves i+1 thousand yen, so every page's sums differ.
        for (int i = 0; i < entries; ++i)
            book.add_entry(1, day_of_2026(i), QStringLiteral("売上 %1").arg(i + 1),
                           {{"debit", 101, (i + 1) * 1000}, {"credit", 401, (i + 1) * 1000}});
        const QString pdf = book.file_in_dir(QStringLiteral("journal.pdf"));
        const Status saved = save_book_pdf(pdf, request_for(book, PrintedBook::Journal));
        QVERIFY2(saved, qPrintable(saved.error()));

        const QStringList text = pdf_pages(pdf);
        QCOMPARE(text.size(), pages);
        // carried holds the sum of the pages already checked, and first the index of the next
        // entry expected. Both run on from page to page.
        qint64 carried = 0;
        int first = 0;
        for (int page = 0; page < pages; ++page) {
            const QString& t = text[page];
            QVERIFY2(t.contains(QStringLiteral("仕訳帳")), qPrintable(t));
            QVERIFY(t.contains(QStringLiteral("帳簿: ") + BOOK));
            QVERIFY(t.contains(QStringLiteral("期間: 2026年1月1日 〜 2026年12月31日")));
            QVERIFY(has_page_number(t, page + 1, pages));
            // The row with the carried sums costs later pages one entry.
            const int capacity = page == 0 ? 47 : 46;
            const int last = qMin(entries, first + capacity);
            qint64 page_sum = 0;
            for (int i = first; i < last; ++i)
                page_sum += (i + 1) * 1000;
            const QString opening = line_with(t, QStringLiteral("前頁より繰越"));
            if (page == 0) {
                QVERIFY(opening.isEmpty());
            } else {
                const QString figure = QLocale(QLocale::English).toString(carried);
                // Debit and credit are equal in each entry, so one figure fills both columns. With
                // 48 entries the first page sums 1 to 47 thousand, and page 2 opens with
                // 1,128,000.
                QCOMPARE(opening, QStringLiteral("前頁より繰越 %1 %1").arg(figure));
            }
            // Added after the opening line is checked and before the closing one, as the page
            // itself does: it opens with the sum before its entries and closes with the sum after
            // them.
            carried += page_sum;
            const QString page_figure = QLocale(QLocale::English).toString(page_sum);
            const QString carried_figure = QLocale(QLocale::English).toString(carried);
            QCOMPARE(line_with(t, QStringLiteral("頁計")), QStringLiteral("頁計 %1 %1").arg(page_figure));
            // The last page closes with the total of the period, the others with the sum handed to
            // the next page.
            const QString closing = page + 1 < pages ? QStringLiteral("次頁へ繰越") : QStringLiteral("合計");
            QCOMPARE(line_with(t, closing), QStringLiteral("%1 %2 %2").arg(closing, carried_figure));
            // The page's first and last entries, and no other page's.
            QVERIFY(t.contains(QStringLiteral("売上 %1 ").arg(first + 1)));
            // The blank after the number keeps "売上 4" from being found in "売上 47".
            QVERIFY(t.contains(QStringLiteral("売上 %1 ").arg(last)));
            QVERIFY(!t.contains(QStringLiteral("売上 %1 ").arg(last + 1)));
            first = last;
        }
    }

    void nothing_runs_off_the_page_data()
    {
        QTest::addColumn<int>("book");
        QTest::newRow("仕訳帳") << int(PrintedBook::Journal);
        QTest::newRow("総勘定元帳") << int(PrintedBook::Ledger);
    }

    // Long descriptions wrap within their column (every character printed), long account
    // names are cut short with "…", 12-digit amounts and the longer sums stay whole.
    void nothing_runs_off_the_page()
    {
        QFETCH(int, book);
        TempBook temp;
        const QString long_account = QStringLiteral("とても長い名前の勘定科目でございますのでございます");
        temp.add_account(1, 199, long_account, QStringLiteral("資産"), QStringLiteral("流動資産"));
        QString description;
        // The numbered parts let the check below tell which piece of a wrapped description was
        // lost.
        for (int i = 0; i < 12; ++i)
            description += QStringLiteral("長い摘要の文章その%1、").arg(i);
        const qint64 big = 999'999'999'999;
        // Thirty entries with wrapped descriptions need more than one page, so carried sums of
        // this size are printed too.
        for (int i = 0; i < 30; ++i)
            temp.add_entry(1, day_of_2026(i), description, {{"debit", 199, big}, {"credit", 401, big}});
        const QString pdf = temp.file_in_dir(QStringLiteral("long.pdf"));
        const Status saved = save_book_pdf(pdf, request_for(temp, PrintedBook(book)));
        QVERIFY2(saved, qPrintable(saved.error()));

        // The list names the offending words, so a failure shows the page and the text and not
        // just that something stuck out.
        QCOMPARE(words_off_the_page(pdf), QStringList());
        const QStringList pages = pdf_pages(pdf);
        QVERIFY(pages.size() > 1);
        const QString all = pages.join(QString());
        QVERIFY(all.contains(QStringLiteral("999,999,999,999")));
        // The period's sum of one side: 30 times the amount, 14 digits.
        QVERIFY(all.contains(QStringLiteral("29,999,999,999,970")));
        // Every part of the description is printed, in order, somewhere on the rows.
        QString squeezed = all;
        // The layout adds blanks and line breaks where a description wraps, so they are removed
        // before its parts are looked for.
        squeezed.remove(QRegularExpression(QStringLiteral("\\s")));
        for (int i = 0; i < 12; ++i)
            QVERIFY2(squeezed.contains(QStringLiteral("その%1、").arg(i)), qPrintable(QString::number(i)));
        // The journal prints account names in a column, where this one does not fit. Only the
        // shortened form may appear there.
        if (PrintedBook(book) == PrintedBook::Journal) {
            QVERIFY(all.contains(QStringLiteral("…")));
            QVERIFY(!all.contains(long_account));
        } else {
            // The ledger names its account in full in the page head.
            QVERIFY(all.contains(QStringLiteral("199 ") + long_account));
        }
    }

    void ledger_prints_each_account_with_its_balances()
    {
        TempBook book;
        // Before the period: 現金 50,000 in, and a sale of last year.
        book.add_entry(1, QStringLiteral("2025-12-20"), QStringLiteral("元入れ"),
                       {{"debit", 101, 50000}, {"credit", 401, 50000}});
        // The balance falls to 47,000 here, as 現金 is on the credit side: 50,000 less 3,000.
        book.add_entry(1, QStringLiteral("2026-01-05"), QStringLiteral("種の購入"),
                       {{"debit", 511, 3000}, {"credit", 101, 3000}});
        book.add_entry(1, QStringLiteral("2026-02-10"), QStringLiteral("出荷"),
                       {{"debit", 101, 12000}, {"credit", 401, 12000}});
        // After the period: not printed.
        book.add_entry(1, QStringLiteral("2027-01-10"), QStringLiteral("来年"),
                       {{"debit", 102, 1}, {"credit", 101, 1}});
        const QString pdf = book.file_in_dir(QStringLiteral("ledger.pdf"));
        const Status saved = save_book_pdf(pdf, request_for(book, PrintedBook::Ledger));
        QVERIFY2(saved, qPrintable(saved.error()));

        const QStringList pages = pdf_pages(pdf);
        // 現金, 農産物売上, 種苗費: one page each, by code; 普通預金 has no line in the period.
        QCOMPARE(pages.size(), 3);
        QVERIFY(pages[0].contains(QStringLiteral("101 現金")));
        // The opening balance is what the entries before the start date add up to, here the 50,000
        // of December 2025.
        QCOMPARE(line_with(pages[0], QStringLiteral("前期繰越")), QStringLiteral("前期繰越 50,000"));
        QCOMPARE(line_with(pages[0], QStringLiteral("種の購入")),
                 QStringLiteral("2026-01-05 種の購入 (種苗費) 3,000 47,000"));
        // The account on the other side stands in brackets. The last two figures are the amount
        // and the balance after it: 47,000 and 12,000 make 59,000.
        QCOMPARE(line_with(pages[0], QStringLiteral("出荷")),
                 QStringLiteral("2026-02-10 出荷 (農産物売上) 12,000 59,000"));
        // The first two figures sum the period's debits and credits without the opening balance.
        // The third is the closing balance, 50,000 + 12,000 - 3,000.
        QCOMPARE(line_with(pages[0], QStringLiteral("合計")), QStringLiteral("合計 12,000 3,000 59,000"));
        QVERIFY(pages[1].contains(QStringLiteral("401 農産物売上")));
        QCOMPARE(line_with(pages[1], QStringLiteral("前期繰越")), QStringLiteral("前期繰越 50,000"));
        // For this account the balance grows with credits, so 50,000 and 12,000 give 62,000 on the
        // positive side.
        QCOMPARE(line_with(pages[1], QStringLiteral("合計")), QStringLiteral("合計 0 12,000 62,000"));
        QVERIFY(pages[2].contains(QStringLiteral("511 種苗費")));
        // 種苗費 has no entry before the period, and the opening row is printed all the same, with 0.
        QCOMPARE(line_with(pages[2], QStringLiteral("前期繰越")), QStringLiteral("前期繰越 0"));
        for (int page = 0; page < 3; ++page) {
            QVERIFY(pages[page].contains(QStringLiteral("総勘定元帳")));
            QVERIFY(pages[page].contains(QStringLiteral("帳簿: ") + BOOK));
            QVERIFY(has_page_number(pages[page], page + 1, 3));
            // 普通預金 is used just in the entry of 2027, so its name on a page would mean that the
            // end date was not kept.
            QVERIFY(!pages[page].contains(QStringLiteral("普通預金")));
        }
    }

    // An account longer than a page goes on under "（続き）", its sums and balance carried.
    void ledger_account_continues_on_the_next_page()
    {
        TempBook book;
        // 48 rows per page for lines: the first page holds 前期繰越 and 47 lines.
        for (int i = 0; i < 60; ++i)
            book.add_entry(1, day_of_2026(i), QStringLiteral("出荷 %1").arg(i + 1),
                           {{"debit", 101, 100}, {"credit", 401, 100}});
        const QString pdf = book.file_in_dir(QStringLiteral("ledger.pdf"));
        const Status saved = save_book_pdf(pdf, request_for(book, PrintedBook::Ledger));
        QVERIFY2(saved, qPrintable(saved.error()));

        const QStringList pages = pdf_pages(pdf);
        // Sixty lines do not fit beside the opening row on one page, and both accounts have the
        // same sixty.
        QCOMPARE(pages.size(), 4); // 現金 and 農産物売上, two pages each
        // The figures are debit sum, credit sum and balance. 47 lines of 100 give 4,700.
        QCOMPARE(line_with(pages[0], QStringLiteral("次頁へ繰越")), QStringLiteral("次頁へ繰越 4,700 0 4,700"));
        QVERIFY(pages[1].contains(QStringLiteral("101 現金（続き）")));
        QCOMPARE(line_with(pages[1], QStringLiteral("前頁より繰越")), QStringLiteral("前頁より繰越 4,700 0 4,700"));
        QVERIFY(pages[1].contains(QStringLiteral("出荷 48 ")));
        // The total covers the account from its first page on: 4,700 carried and 13 more lines of
        // 100.
        QCOMPARE(line_with(pages[1], QStringLiteral("合計")), QStringLiteral("合計 6,000 0 6,000"));
        QVERIFY(pages[2].contains(QStringLiteral("401 農産物売上")));
        // The mark belongs to an account's later pages. The next account starts afresh without it,
        // on a page of its own.
        QVERIFY(!pages[2].contains(QStringLiteral("（続き）")));
        QVERIFY(has_page_number(pages[3], 4, 4));
    }

    // A line whose description runs on past the page's end carries its own amount and the
    // balance after it: its amount and balance stand on its first row, before the break.
    void ledger_line_running_onto_the_next_page_is_carried()
    {
        TempBook book;
        // A first entry gives 事業主借 a balance of 41,880, so that its carried sum differs from the
        // amount of the long line alone.
        book.add_entry(1, QStringLiteral("2025-06-01"), QStringLiteral("出資"),
                       {{"debit", 101, 41880}, {"credit", 311, 41880}});
        // About 60 rows of the 摘要 column: more than a page, less than two.
        const QString memo = QStringLiteral("固定資産税第一期分納付書控え").repeated(120);
        book.add_entry(1, QStringLiteral("2025-06-30"), memo, {{"debit", 522, 186400}, {"credit", 311, 186400}});
        const QString pdf = book.file_in_dir(QStringLiteral("ledger.pdf"));
        const Status saved = save_book_pdf(
            pdf, request_for(book, PrintedBook::Ledger, QStringLiteral("2025-01-01"), QStringLiteral("2025-12-31")));
        QVERIFY2(saved, qPrintable(saved.error()));

        // 101 現金 on page 1, 311 事業主借 on pages 2-3, 522 租税公課 on pages 4-5.
        const QStringList pages = pdf_pages(pdf);
        QCOMPARE(pages.size(), 5);
        // Collects three labels from each of five pages, fifteen in all, with an empty string
        // where a page lacks the line. A sum printed on the wrong page therefore shows as well.
        QStringList carried;
        for (const QString& page : pages)
            for (const QString& label :
                 {QStringLiteral("前頁より繰越"), QStringLiteral("次頁へ繰越"), QStringLiteral("合計")})
                carried.append(line_with(page, label));
        const QStringList expected = {
            QString(),
            QString(),
            QStringLiteral("合計 41,880 0 41,880"),
            QString(),
            QStringLiteral("次頁へ繰越 0 228,280 228,280"),
            QString(),
            QStringLiteral("前頁より繰越 0 228,280 228,280"),
            QString(),
            QStringLiteral("合計 0 228,280 228,280"),
            QString(),
            QStringLiteral("次頁へ繰越 186,400 0 186,400"),
            QString(),
            QStringLiteral("前頁より繰越 186,400 0 186,400"),
            QString(),
            QStringLiteral("合計 186,400 0 186,400"),
        };
        // 41,880 and 186,400 make 228,280. That figure already stands in the carry at the foot of
        // page 2, though the description still runs on, and it is not added a second time on page
        // 3.
        QCOMPARE(carried, expected);
        QVERIFY(pages[1].contains(QStringLiteral("311 事業主借")));
        QVERIFY(pages[2].contains(QStringLiteral("311 事業主借（続き）")));
        QVERIFY(pages[4].contains(QStringLiteral("522 租税公課（続き）")));
        // The line's own row: its amount and the balance after it, once.
        QCOMPARE(line_with(pages[3], QStringLiteral("2025-06-30")).section(u' ', -2),
                 QStringLiteral("186,400 186,400"));
    }

    void voucher_numbers_print_on_their_entries_rows_data()
    {
        QTest::addColumn<int>("book");
        QTest::addColumn<QString>("number"); // the numbered entry's number; empty: it has none
        QTest::addColumn<bool>("kept");      // whether the database keeps numbers at all
        // Five cases for each of the two books, ten rows in all. The title in the row's name tells
        // which book failed.
        for (const PrintedBook book : {PrintedBook::Journal, PrintedBook::Ledger}) {
            const QString title = printed_book_title(book);
            QTest::addRow("%s, one digit", qPrintable(title)) << int(book) << QStringLiteral("7") << true;
            QTest::addRow("%s, five digits", qPrintable(title)) << int(book) << QStringLiteral("10234") << true;
            QTest::addRow("%s, twelve digits", qPrintable(title))
                << int(book) << QStringLiteral("123456789012") << true;
            QTest::addRow("%s, entry without a number", qPrintable(title)) << int(book) << QString() << true;
            QTest::addRow("%s, no numbers kept", qPrintable(title)) << int(book) << QString() << false;
        }
    }

    // 番号 holds each entry's voucher number on the entry's first row, whole and inside its
    // column (31 to 43 mm from the page's left edge, behind 日付); an entry without
    // one, or a database without numbers, prints the row with 番号 empty.
    void voucher_numbers_print_on_their_entries_rows()
    {
        QFETCH(int, book);
        QFETCH(QString, number);
        QFETCH(bool, kept);
        TempBook temp;
        // A neighbour on each side, numbered, so a number printed on the wrong row shows.
        const qint64 before = temp.add_entry(1, QStringLiteral("2026-04-30"), QStringLiteral("前の仕訳"),
                                             {{"debit", 101, 30}, {"credit", 401, 30}});
        const qint64 numbered = temp.add_entry(1, QStringLiteral("2026-05-01"), QStringLiteral("出荷"),
                                               {{"debit", 101, 10}, {"credit", 401, 10}});
        const qint64 after = temp.add_entry(1, QStringLiteral("2026-05-02"), QStringLiteral("後の仕訳"),
                                            {{"debit", 101, 20}, {"credit", 401, 20}});
        const QString add = QStringLiteral("INSERT INTO entry_info (entry_id, book_id, voucher_no) VALUES (?, 1, ?)");
        // The numbers are written straight into entry_info. 90 and 91 differ from the numbers
        // tested and from the amounts, so a mix-up cannot pass unnoticed.
        temp.exec(add, {before, 90});
        temp.exec(add, {after, 91});
        if (!number.isEmpty())
            temp.exec(add, {numbered, number.toLongLong()});
        // Without the table the book must still print, with the column empty on the neighbours'
        // rows too.
        if (!kept)
            temp.exec(QStringLiteral("DROP TABLE entry_info"));
        const QString pdf = temp.file_in_dir(QStringLiteral("numbers.pdf"));
        const Status saved = save_book_pdf(pdf, request_for(temp, PrintedBook(book)));
        QVERIFY2(saved, qPrintable(saved.error()));

        // The blank belongs to the number. With 7 the row begins "2026-05-01 7 出荷", and without a
        // number "2026-05-01 出荷", with no double blank that a squeezed line could not have.
        const QString shown = number.isEmpty() ? QString() : number + u' ';
        const QString before_shown = kept ? QStringLiteral("90 ") : QString();
        const QString after_shown = kept ? QStringLiteral("91 ") : QString();
        QStringList expected;
        // A journal row shows both sides with their accounts. A ledger row shows the other account
        // in brackets, the amount and the running balance, which goes 30, 40, 60.
        if (PrintedBook(book) == PrintedBook::Journal) {
            expected = {QStringLiteral("2026-04-30 %1前の仕訳 現金 30 農産物売上 30").arg(before_shown),
                        QStringLiteral("2026-05-01 %1出荷 現金 10 農産物売上 10").arg(shown),
                        QStringLiteral("2026-05-02 %1後の仕訳 現金 20 農産物売上 20").arg(after_shown)};
        } else {
            // On both accounts' pages: 現金 (page 1) and 農産物売上 (page 2).
            expected = {QStringLiteral("2026-04-30 %1前の仕訳 (農産物売上) 30 30").arg(before_shown),
                        QStringLiteral("2026-05-01 %1出荷 (農産物売上) 10 40").arg(shown),
                        QStringLiteral("2026-05-02 %1後の仕訳 (農産物売上) 20 60").arg(after_shown),
                        QStringLiteral("2026-04-30 %1前の仕訳 (現金) 30 30").arg(before_shown),
                        QStringLiteral("2026-05-01 %1出荷 (現金) 10 40").arg(shown),
                        QStringLiteral("2026-05-02 %1後の仕訳 (現金) 20 60").arg(after_shown)};
        }
        const QStringList pages = pdf_pages(pdf);
        QStringList rows;
        for (const QString& page : pages)
            for (const QString& label :
                 {QStringLiteral("前の仕訳"), QStringLiteral("出荷"), QStringLiteral("後の仕訳")})
                rows.append(line_with(page, label));
        // The rows were collected page by page and by date within a page, the order in which the
        // expected ones are listed.
        QCOMPARE(rows, expected);

        if (!number.isEmpty()) {
            const QStringList spans = word_spans(pdf, number);
            // The journal prints the entry on its one page and the ledger on both accounts' pages,
            // so the number must turn up once for each page.
            QCOMPARE(spans.size(), int(pages.size()));
            for (const QString& span : spans) {
                // Takes "31-43" out of "1:31-43" and splits it into the left and right edge.
                const QStringList edges = span.section(u':', 1).split(u'-');
                QVERIFY2(edges[0].toInt() >= 31 && edges[1].toInt() <= 43, qPrintable(span));
            }
        }
    }

    void sums_beyond_the_64_bit_range_are_refused_data()
    {
        QTest::addColumn<int>("book");
        QTest::newRow("仕訳帳") << int(PrintedBook::Journal);
        QTest::newRow("総勘定元帳") << int(PrintedBook::Ledger);
    }

    void sums_beyond_the_64_bit_range_are_refused()
    {
        QFETCH(int, book);
        TempBook temp;
        // Half the largest value plus one is 2 to the power of 62. One such amount fits, while two
        // make 2 to the power of 63, one more than a qint64 can hold.
        const qint64 huge = std::numeric_limits<qint64>::max() / 2 + 1;
        for (int i = 0; i < 2; ++i)
            temp.add_entry(1, day_of_2026(i), QStringLiteral("大"), {{"debit", 511, huge}, {"credit", 401, huge}});
        const QString pdf = temp.file_in_dir(QStringLiteral("huge.pdf"));
        const Status saved = save_book_pdf(pdf, request_for(temp, PrintedBook(book)));
        QVERIFY(!saved);
        // Just the end of the message is compared, so wording in front of the cause is left open.
        // The ledger names 401 because it comes before 511 in code order.
        QVERIFY2(saved.error().endsWith(
                     PrintedBook(book) == PrintedBook::Journal
                         ? QStringLiteral("金額の合計が大きすぎるため印刷できません。")
                         : QStringLiteral("勘定科目「401 農産物売上」の残高が大きすぎるため印刷できません。")),
                 qPrintable(saved.error()));
        // The refusal must not leave a half-written file behind.
        QVERIFY(!QFile::exists(pdf));
    }

    void kanji_read_back_as_kanji_data()
    {
        QTest::addColumn<QString>("text");
        // Each has kanji whose glyph the font shares with a CJK radical (U+2E80-U+2FDF).
        QTest::newRow("kangxi radicals") << QStringLiteral("日月金木水火土一人入八");
        QTest::newRow("more kangxi radicals") << QStringLiteral("見言門食高");
        QTest::newRow("radicals supplement") << QStringLiteral("長い龍と亀と鬼と麦と黄色い");
        QTest::newRow("page heads") << QStringLiteral("日付借方貸方残高次頁へ繰越");
    }

    // The text layer of the PDF names the ideographs, never the look-alike radicals.
    void kanji_read_back_as_kanji()
    {
        QFETCH(QString, text);
        TempBook book;
        // The text goes through the book as a description, so it is printed in the same way as a
        // user's own words.
        book.add_entry(1, QStringLiteral("2026-05-01"), text, {{"debit", 101, 10}, {"credit", 401, 10}});
        const QString pdf = book.file_in_dir(QStringLiteral("kanji.pdf"));
        const Status saved = save_book_pdf(pdf, request_for(book, PrintedBook::Journal));
        QVERIFY2(saved, qPrintable(saved.error()));
        const QString all = pdf_pages(pdf).join(QString());
        QVERIFY2(all.contains(text), qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("期間: 2026年1月1日 〜 2026年12月31日")));
        // Checks the whole text and not just the description, so headings and account names are
        // covered as well.
        for (const QChar c : all)
            QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(QString(c)));
    }

    void font_data_that_is_no_font_is_refused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        // The length is given because the data contains zero bytes, and a QByteArray built from
        // the bare literal would end at the first one.
        QTest::newRow("collection header only") << QByteArray("ttcf\0\1\0\0\0\0\0\1\0\0\0\14", 16);
        QTest::newRow("tables beyond the end")
            << (QByteArray("\0\1\0\0\0\2", 6) + QByteArray(6, '\0') + QByteArray("name\0\0\0\0\x7f\0\0\0\0\0\1\0", 16));
        QTest::newRow("text") << QByteArray("Noto Sans CJK JP");
    }

    // The font is read from a file of the system: whatever it holds, nothing is read or
    // written outside it, and what is not the expected font is not used.
    void font_data_that_is_no_font_is_refused()
    {
        QFETCH(QByteArray, data);
        // A refusal is an empty result. There is no error text to compare.
        QCOMPARE(font_without_radicals(data, QStringLiteral("Noto Sans CJK JP"), QStringLiteral("X"),
                                       QStringLiteral("Regular")),
                 QByteArray());
    }

    void journal_rows_come_by_date_with_their_lines()
    {
        TempBook book;
        // Added first but dated later, so a list in id order would come out the wrong way round.
        const qint64 later = book.add_entry(1, QStringLiteral("2026-03-01"), QStringLiteral("後"),
                                            {{"debit", 101, 10}, {"credit", 401, 10}});
        // The lines stand with the credit first, and the result below expects them in just that
        // order, not sorted by side. The missing description must come out as an empty string.
        const qint64 earlier = book.add_entry(1, QStringLiteral("2026-02-01"), std::nullopt,
                                              {{"credit", 101, 5}, {"debit", 511, 3}, {"debit", 102, 2}});
        book.add_entry(1, QStringLiteral("2025-12-31"), QStringLiteral("前年"),
                       {{"debit", 101, 1}, {"credit", 401, 1}});
        QStringList seen;
        const Status read = read_journal_for_print(
            book.path, 1, QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31"), [&](const PrintedEntry& entry) {
                QStringList lines;
                for (const PrintedLine& line : entry.lines)
                    lines.append(QStringLiteral("%1 %2 %3").arg(line.type, line.account, QString::number(line.amount)));
                // The id is filled in first and the three texts together afterwards, so a percent
                // sign in a description is not taken for a place marker.
                seen.append(QStringLiteral("%1|%2|%3|%4")
                                .arg(entry.id)
                                .arg(entry.entry_date, entry.description, lines.join(u',')));
                return true;
            });
        QVERIFY(read);
        // The parentheses around the list are needed because the macro would otherwise split its
        // arguments at the commas between the braces.
        QCOMPARE(seen, (QStringList{
                           QStringLiteral("%1|2026-02-01||credit 現金 5,debit 種苗費 3,debit 普通預金 2").arg(earlier),
                           QStringLiteral("%1|2026-03-01|後|debit 現金 10,credit 農産物売上 10").arg(later),
                       }));
        const Result<qint64> lines =
            count_lines_for_print(book.path, 1, QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31"));
        QVERIFY(lines);
        // Three lines and two lines within the period. The two of 2025-12-31 are left out.
        QCOMPARE(*lines, qint64(5));
    }

    void dialog_checks_the_period_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("message");
        QTest::newRow("no start") << QString() << QStringLiteral("2026-12-31")
                                  << QStringLiteral("warning|入力エラー|日付はYYYY-MM-DDの形式で入力してください。");
        // Right in form but no real day, so checking the pattern alone would let it through.
        QTest::newRow("not a date") << QStringLiteral("2026-02-30") << QStringLiteral("2026-12-31")
                                    << QStringLiteral("warning|入力エラー|日付はYYYY-MM-DDの形式で入力してください。");
        QTest::newRow("start after end") << QStringLiteral("2026-12-31") << QStringLiteral("2026-01-01")
                                         << QStringLiteral(
                                                "warning|入力エラー|開始日は終了日以前の日付にしてください。");
        // The period itself is in order here, which is why the answer is an information box and
        // not a warning.
        QTest::newRow("nothing in the period") << QStringLiteral("2020-01-01") << QStringLiteral("2020-12-31")
                                               << QStringLiteral("info|情報|この期間に印刷する仕訳はありません。");
    }

    void dialog_checks_the_period()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, message);
        TempBook book;
        add_sale(book);
        FakeDialogs fake;
        BookPrintDialog dialog(nullptr, book.path, 1, BOOK, PrintedBook::Journal);
        dialog.start_field->set_text(start);
        dialog.end_field->set_text(end);
        dialog.pdf_button->click();
        // One message and nothing else: a file dialog opened in spite of it would appear in the
        // summary as a further line.
        QCOMPARE(fake.summary(), QStringList{message});
    }

    void dialog_writes_the_chosen_book_as_pdf_data()
    {
        QTest::addColumn<int>("book");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("pages");
        QTest::newRow("仕訳帳") << int(PrintedBook::Journal) << QStringLiteral("仕訳帳") << 1;
        // 現金 and 農産物売上, each on its own page.
        QTest::newRow("総勘定元帳") << int(PrintedBook::Ledger) << QStringLiteral("総勘定元帳") << 2;
    }

    void dialog_writes_the_chosen_book_as_pdf()
    {
        QFETCH(int, book);
        QFETCH(QString, title);
        QFETCH(int, pages);
        TempBook temp;
        temp.add_entry(1, QStringLiteral("2026-05-01"), QStringLiteral("出荷"),
                       {{"debit", 101, 10}, {"credit", 401, 10}});
        FakeDialogs fake;
        BookPrintDialog dialog(nullptr, temp.path, 1, BOOK, PrintedBook::Journal);
        // The dialog was opened for the journal, so the ledger row proves that the choice in the
        // box decides what is written. The box stores each book as an int.
        dialog.book_combo->setCurrentIndex(dialog.book_combo->findData(book));
        dialog.start_field->set_text(QStringLiteral("2026-05-01"));
        dialog.end_field->set_text(QStringLiteral("2026-05-31"));
        const QString pdf = temp.file_in_dir(QStringLiteral("out.pdf"));
        // The answer has to be ready before the click, because the save dialog asks for it while
        // the click is being handled.
        fake.answer_file(pdf);
        dialog.pdf_button->click();
        QCOMPARE(fake.summary(),
                 (QStringList{QStringLiteral("save_file|%1をPDF出力|PDFファイル|*.pdf;すべてのファイル|*.*").arg(title),
                              QStringLiteral("info|成功|%1のPDFが正常に作成されました:\n%2").arg(title, pdf)}));
        const QStringList text = pdf_pages(pdf);
        QCOMPARE(text.size(), pages);
        for (const QString& page : text) {
            QVERIFY(page.contains(title));
            QVERIFY(page.contains(QStringLiteral("期間: 2026年5月1日 〜 2026年5月31日")));
        }
        // The button must be usable after the run, so that a second book can be written from the
        // same dialog.
        QVERIFY(dialog.pdf_button->isEnabled());
    }

    void opened_from_the_navigation_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("book");
        QTest::newRow("journal screen") << QStringLiteral("journal") << int(PrintedBook::Journal);
        QTest::newRow("ledger screen") << QStringLiteral("ledger") << int(PrintedBook::Ledger);
        // A screen that shows neither book falls back to the journal.
        QTest::newRow("trial balance screen") << QStringLiteral("trial_balance") << int(PrintedBook::Journal);
    }

    // "帳簿の印刷..." opens the dialog for the current book, the ledger first from its screen.
    void opened_from_the_navigation()
    {
        QFETCH(QString, screen);
        QFETCH(int, book);
        TempBook temp;
        FakeDialogs fake;
        App app(temp.path);
        app.select_frame_by_name(screen);
        app.print_books_button->click();
        QVERIFY(app.book_print_dialog);
        QCOMPARE(app.book_print_dialog->book_combo->currentData().toInt(), book);
        QCOMPARE(app.book_print_dialog->book_id, BookId(1));
        QCOMPARE(app.book_print_dialog->book_name, BOOK);
        QCOMPARE(app.book_print_dialog->windowTitle(), QStringLiteral("帳簿の印刷"));
        // Closing leaves the dialog to a deferred delete. It is delivered by hand on the next
        // line, after which the application's pointer must be null.
        app.book_print_dialog->close_button->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!app.book_print_dialog);
        QCOMPARE(fake.summary(), QStringList());
    }

    void recorded_pages_replay_as_the_pdf_data()
    {
        QTest::addColumn<int>("book");
        // Of the device the pages are replayed on; they are recorded at 300 dpi, as the PDF.
        QTest::addColumn<int>("resolution");
        for (const PrintedBook book : {PrintedBook::Journal, PrintedBook::Ledger}) {
            const QString title = printed_book_title(book);
            // The same 300 dpi as the recording, so nothing is scaled. The 600 dpi row needs a
            // factor of two and must still read the same.
            QTest::addRow("%s, as recorded", qPrintable(title)) << int(book) << 300;
            QTest::addRow("%s, scaled", qPrintable(title)) << int(book) << 600;
        }
    }

    // The pages recorded for the preview, replayed into a PDF, read as the PDF written
    // directly: every page kind (first, continued, last), wrapped descriptions, cut names,
    // voucher numbers and amounts set smaller.
    void recorded_pages_replay_as_the_pdf()
    {
        QFETCH(int, book);
        QFETCH(int, resolution);
        TempBook temp;
        temp.add_account(1, 199, QStringLiteral("とても長い名前の勘定科目でございますのでございます"),
                         QStringLiteral("資産"), QStringLiteral("流動資産"));
        QString description;
        for (int i = 0; i < 6; ++i)
            description += QStringLiteral("長い摘要の文章その%1、").arg(i);
        // Every tenth entry has the long description, the debit side alternates between 101 and
        // the long account name, and every third voucher number has twelve digits. Seventy entries
        // spread these over several pages.
        for (int i = 0; i < 70; ++i) {
            const qint64 entry =
                temp.add_entry(1, day_of_2026(i), i % 10 == 0 ? description : QStringLiteral("出荷 %1").arg(i),
                               {{"debit", i % 2 ? 101 : 199, 999'999'999'999}, {"credit", 401, 999'999'999'999}});
            temp.exec(QStringLiteral("INSERT INTO entry_info (entry_id, book_id, voucher_no) VALUES (?, 1, ?)"),
                      {entry, i % 3 ? qint64(i + 1) : qint64(123456789000) + i});
        }
        const BookPrintRequest request = request_for(temp, PrintedBook(book));
        const QString direct = temp.file_in_dir(QStringLiteral("direct.pdf"));
        const Status saved = save_book_pdf(direct, request);
        QVERIFY2(saved, qPrintable(saved.error()));

        const Result<RecordedBook> recorded = record_book(request, 300);
        QVERIFY2(recorded, qPrintable(recorded.error()));
        const QString replayed = temp.file_in_dir(QStringLiteral("replayed.pdf"));
        {
            // The block ends the writer before the file is read, so the PDF is complete on disk by
            // then.
            QPdfWriter writer(replayed);
            writer.setResolution(resolution);
            const Status painted = replay_book(&writer, *recorded);
            QVERIFY2(painted, qPrintable(painted.error()));
        }
        const QStringList expected = pdf_pages(direct);
        // At least three pages are needed for one that is neither the first nor the last.
        QVERIFY(expected.size() > 2);
        QCOMPARE(int(recorded->pages.size()), int(expected.size()));
        QCOMPARE(pdf_pages(replayed), expected);
    }

    // The printer gets the pages recorded before the preview opened: nothing is read then,
    // so a book changed or gone meanwhile prints as it was recorded.
    void printer_gets_the_recorded_pages_without_reading()
    {
        TempBook book;
        add_sale(book);
        FakeDialogs fake;
        BookPrintDialog dialog(nullptr, book.path, 1, BOOK, PrintedBook::Journal);
        choose_2026(dialog);
        QPrinter printer(QPrinter::HighResolution);
        // The pages are recorded at the printer's own resolution, which is taken before its output
        // is switched to PDF.
        const std::optional<RecordedBook> recorded = dialog.record_chosen_book(printer.resolution());
        QVERIFY(recorded);
        // With the database gone, a read during printing could not find the entry, so the correct
        // row below can come only from the recording.
        QVERIFY(QFile::remove(book.path));
        const QString pdf = book.file_in_dir(QStringLiteral("printed.pdf"));
        // Printing to a PDF file needs no real printer and lets the result be read back.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        BookPreviewDialog preview(nullptr, *recorded, PrintedBook::Journal, BOOK);
        QVERIFY(preview.print_on(&printer));
        QCOMPARE(fake.summary(), QStringList());
        const QStringList pages = pdf_pages(pdf);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(line_with(pages[0], QStringLiteral("出荷")), QStringLiteral("2026-05-01 出荷 現金 10 農産物売上 10"));
    }

    // A book that cannot be laid out is reported before any preview opens.
    void print_reports_a_book_it_cannot_lay_out()
    {
        TempBook book;
        // Two amounts of this size overflow the sum, as in the test of sums beyond the range, but
        // here the failure comes through the print button.
        const qint64 huge = std::numeric_limits<qint64>::max() / 2 + 1;
        for (int i = 0; i < 2; ++i)
            book.add_entry(1, day_of_2026(i), QStringLiteral("大"), {{"debit", 511, huge}, {"credit", 401, huge}});
        FakeDialogs fake;
        BookPrintDialog dialog(nullptr, book.path, 1, BOOK, PrintedBook::Journal);
        choose_2026(dialog);
        dialog.print_button->click();
        // The error is the one message shown. The cause from the layout stands behind the dialog's
        // own wording.
        QCOMPARE(fake.summary(),
                 QStringList{QStringLiteral(
                     "error|印刷エラー|印刷できませんでした: 金額の合計が大きすぎるため印刷できません。")});
        QVERIFY(dialog.print_button->isEnabled());
        QVERIFY(dialog.pdf_button->isEnabled());
    }

    // The preview draws the recorded pages that are in view, and keeps its place on zooming.
    void preview_shows_the_pages()
    {
        TempBook book;
        add_sale(book);
        FakeDialogs fake;
        BookPrintDialog dialog(nullptr, book.path, 1, BOOK, PrintedBook::Ledger);
        // The ledger of this one sale has two pages, 現金 and 農産物売上, which the page labels below
        // count on.
        choose_2026(dialog);
        std::optional<RecordedBook> recorded = dialog.record_chosen_book(1200);
        QVERIFY(recorded);
        BookPreviewDialog preview(nullptr, std::move(*recorded), PrintedBook::Ledger, BOOK);
        preview.resize(880, 640);
        preview.show();
        // Sizes and the visible part are settled only once the window is on screen, and the checks
        // on drawn pages depend on them.
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(preview.windowTitle(), QStringLiteral("印刷プレビュー"));
        QCOMPARE(preview.page_label->text(), QStringLiteral("1 / 2 ページ"));

        // At its size on paper a page is taller than the view: only the first is drawn,
        // with its text in black on the white page.
        QImage shot = preview.view->viewport()->grab().toImage();
        // Filled by painting, so it is read after the grab above, which forces the view to paint.
        // Page indices count from 0.
        QCOMPARE(preview.view->last_drawn(), QList<int>{0});
        bool dark = false;
        // Looks for one pixel darker than 0x40 and stops at the first. A page left blank would
        // have none.
        for (int y = 0; y < shot.height() && !dark; ++y)
            for (int x = 0; x < shot.width() && !dark; ++x)
                dark = qGray(shot.pixel(x, y)) < 0x40;
        QVERIFY(dark);

        // Pages are passed by index from 0 while the label counts from 1, so index 1 reads "2 /
        // 2".
        preview.view->show_page(1);
        QCOMPARE(preview.page_label->text(), QStringLiteral("2 / 2 ページ"));
        preview.view->viewport()->grab();
        QCOMPARE(preview.view->last_drawn().first(), 1);
        preview.zoom_in_button->click();
        QCOMPARE(preview.view->zoom(), 1.25);
        // The zoom changes the height of the pages, and the label must still name page 2
        // afterwards.
        QCOMPARE(preview.page_label->text(), QStringLiteral("2 / 2 ページ"));
        for (int i = 0; i < 4; ++i)
            preview.zoom_out_button->click();
        // Half size, in a taller window: both pages in view.
        QCOMPARE(preview.view->zoom(), 0.5);
        preview.resize(880, 800);
        // Lets the resize take effect before the page is shown and drawn at the new height.
        QCoreApplication::processEvents();
        preview.view->show_page(0);
        preview.view->viewport()->grab();
        QCOMPARE(preview.view->last_drawn(), (QList<int>{0, 1}));
        QCOMPARE(fake.summary(), QStringList());
    }

    // Scrolled to the end, the preview names the last page, though it cannot reach the top.
    void preview_names_the_last_page_at_the_end()
    {
        TempBook book;
        add_sale(book);
        // Brings in 511 as a third account, and so a third page.
        book.add_entry(1, QStringLiteral("2026-05-02"), QStringLiteral("種"), {{"debit", 511, 5}, {"credit", 101, 5}});
        Result<RecordedBook> recorded = record_book(request_for(book, PrintedBook::Ledger), 1200);
        QVERIFY(recorded);
        BookPreviewDialog preview(nullptr, std::move(recorded.value()), PrintedBook::Ledger, BOOK);
        // At half size in a tall window the last page stays below the top.
        preview.resize(880, 1100);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // Set directly and not through the buttons, since the scrolling is what is tested here.
        preview.view->set_zoom(0.5);
        QCOMPARE(preview.page_label->text(), QStringLiteral("1 / 3 ページ"));
        QScrollBar* bar = preview.view->verticalScrollBar();
        // The scroll bar stops before the last page reaches the top, so a label that went by the
        // topmost page alone would not reach 3.
        bar->setValue(bar->maximum());
        QCOMPARE(preview.page_label->text(), QStringLiteral("3 / 3 ページ"));
        // Going back must name page 1 again, so the rule for the end holds only at the end.
        bar->setValue(0);
        QCOMPARE(preview.page_label->text(), QStringLiteral("1 / 3 ページ"));
    }

    void preview_prints_the_chosen_pages_data()
    {
        QTest::addColumn<int>("from"); // the print dialog's page range; 0: every page
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("accounts"); // the account heading each printed page
        const QString cash = QStringLiteral("101 現金");
        const QString sales = QStringLiteral("401 農産物売上");
        const QString seeds = QStringLiteral("511 種苗費");
        QTest::newRow("every page") << 0 << 0 << QStringList{cash, sales, seeds};
        QTest::newRow("first page") << 1 << 1 << QStringList{cash};
        QTest::newRow("middle page") << 2 << 2 << QStringList{sales};
        QTest::newRow("last two") << 2 << 3 << QStringList{sales, seeds};
        // The range runs past the book's three pages. What exists of it is printed, and the rest
        // is passed over without an error.
        QTest::newRow("past the end") << 3 << 9 << QStringList{seeds};
    }

    // Pages chosen in the print dialog are printed as they stand in the whole book.
    void preview_prints_the_chosen_pages()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, accounts);
        TempBook book;
        add_sale(book);
        book.add_entry(1, QStringLiteral("2026-05-02"), QStringLiteral("種"), {{"debit", 511, 5}, {"credit", 101, 5}});
        Result<RecordedBook> recorded = record_book(request_for(book, PrintedBook::Ledger), 1200);
        QVERIFY(recorded);
        FakeDialogs fake;
        BookPreviewDialog preview(nullptr, std::move(recorded.value()), PrintedBook::Ledger, BOOK);
        QPrinter printer(QPrinter::HighResolution);
        const QString pdf = book.file_in_dir(QStringLiteral("printed.pdf"));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // With 0 the printer keeps its default range, and the whole book is printed.
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        QVERIFY(preview.print_on(&printer));
        QCOMPARE(fake.summary(), QStringList());
        const QStringList pages = pdf_pages(pdf);
        QCOMPARE(pages.size(), accounts.size());
        for (int i = 0; i < pages.size(); ++i) {
            QVERIFY2(pages[i].contains(accounts[i]), qPrintable(pages[i]));
            // The printed number is the page's place in the whole book and the total stays 3:
            // pages 2 to 3 carry "2 / 3" and "3 / 3", not "1 / 2" and "2 / 2".
            QVERIFY2(has_page_number(pages[i], (from > 0 ? from : 1) + i, 3), qPrintable(pages[i]));
        }
    }

    // The preview's "印刷..." hands the printer the recorded pages.
    void preview_prints_on_a_printer()
    {
        TempBook book;
        add_sale(book);
        FakeDialogs fake;
        BookPrintDialog dialog(nullptr, book.path, 1, BOOK, PrintedBook::Ledger);
        choose_2026(dialog);
        QPrinter printer(QPrinter::HighResolution);
        const QString pdf = book.file_in_dir(QStringLiteral("printed.pdf"));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        const std::optional<RecordedBook> recorded = dialog.record_chosen_book(printer.resolution());
        QVERIFY(recorded);
        // The preview gets a copy of the recorded book here, where the tests above move it in.
        BookPreviewDialog preview(nullptr, *recorded, PrintedBook::Ledger, BOOK);
        QVERIFY(preview.print_on(&printer));
        QCOMPARE(fake.summary(), QStringList());
        // The button must be usable after printing, for another copy.
        QVERIFY(preview.print_button->isEnabled());
        const QStringList pages = pdf_pages(pdf);
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages[0].contains(QStringLiteral("101 現金")));
        // The second page carries its own number and the total of both.
        QVERIFY(has_page_number(pages[1], 2, 2));
    }

    void pdf_is_refused_where_it_cannot_be_whole_data()
    {
        QTest::addColumn<int>("book");
        QTest::newRow("仕訳帳") << int(PrintedBook::Journal);
        QTest::newRow("総勘定元帳") << int(PrintedBook::Ledger);
    }

    // On a full disk and at a link to a device the PDF is refused, naming the file and the
    // cause, and what was there stays.
    void pdf_is_refused_where_it_cannot_be_whole()
    {
        QFETCH(int, book);
        TempBook temp;
        add_sale(temp);
        const QString name = QStringLiteral("帳簿.pdf");
        // The checker chooses the paths and calls this for each of its cases. The book and request
        // stay the same, so a difference in outcome comes from the place written to.
        const auto save = [&](const QString& path) {
            return save_book_pdf(path, request_for(temp, PrintedBook(book)));
        };
        const WholeFileRefusals checked = check_whole_file_refusals(name, save);
        // Compared before the skip below, so a fault that was found is reported even when other
        // cases could not be tried.
        QCOMPARE(checked.faults, QStringList());
        // Cases that cannot be set up on this machine mark the row as skipped, with the reasons,
        // instead of letting it pass silently.
        if (!checked.skipped.isEmpty())
            QSKIP(qPrintable(checked.skipped.join(QStringLiteral("; "))));
    }
};

// The main() made here runs initTestCase() first and then each slot once for every row of its data
// function.
QTEST_MAIN(TestBookPrint)
#include "test_book_print.moc"
