/*
 * Collects a book and a period, checks them, and has a worker either write the pages to a PDF or
 * record them for the preview. Both paths start in chosen_request(), so nothing is laid out and no
 * file name is asked for until the dates are valid and the period has lines. The request is then
 * copied into the worker, which therefore never reads the dialog's fields. Progress comes back
 * through on_gui_thread(), and the progress display is closed before the outcome is shown.
 */
#include "printing/ui/book_print_dialog.h"

#include "bookfile/ui/book_file_progress_dialog.h"
#include "common/clock.h"
#include "common/ui/background_task.h"
#include "common/ui/date_picker_field.h"
#include "common/ui/dialogs.h"
#include "common/ui/pdf_font.h"
#include "printing/book_print_rows.h"
#include "printing/ui/book_preview_dialog.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>

#include <utility>

namespace {

const QString INPUT_ERROR = QStringLiteral("入力エラー");

} // namespace

// The database path, book id and name are const members fixed here; the user can change only the
// kind of book and the period. `book` merely preselects the combo box.
BookPrintDialog::BookPrintDialog(QWidget* parent, QString database_path, BookId id, QString name, PrintedBook book)
    : QDialog(parent), db_path(std::move(database_path)), book_id(id), book_name(std::move(name))
{
    setWindowTitle(QStringLiteral("帳簿の印刷"));
    // Registers the printing font here, on the GUI thread, before any worker sets text in it.
    pdf_font_family();
    // Constructed on the dialog, the grid becomes its layout: the parentless widgets added below
    // become the dialog's children and are deleted with it.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);

    grid->addWidget(new QLabel(QStringLiteral("帳簿:")), 0, 0);
    book_combo = new QComboBox;
    book_combo->setAccessibleName(QStringLiteral("印刷する帳簿"));
    book_combo->addItem(printed_book_title(PrintedBook::Journal), int(PrintedBook::Journal));
    book_combo->addItem(printed_book_title(PrintedBook::Ledger), int(PrintedBook::Ledger));
    // Looked up by the stored enum value, not by position, so the order of the entries above is
    // free to change.
    book_combo->setCurrentIndex(book_combo->findData(int(book)));
    grid->addWidget(book_combo, 0, 1, 1, 3);

    // The calendar year so far is what is printed most often; from January to March, while
    // the return for it is made, the year that has just ended.
    const QDate day = today();
    // In March 2025 this gives 2024, in April 2025 it gives 2025.
    const int year = day.month() <= 3 ? day.year() - 1 : day.year();
    grid->addWidget(new QLabel(QStringLiteral("期間:")), 1, 0);
    start_field = new DatePickerField;
    start_field->set_accessible_name(QStringLiteral("開始日"));
    start_field->set_date(QDate(year, 1, 1));
    grid->addWidget(start_field, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("〜")), 1, 2);
    end_field = new DatePickerField;
    end_field->set_accessible_name(QStringLiteral("終了日"));
    // The end is the year's last day even in the current year, so entries dated ahead of today are
    // included.
    end_field->set_date(QDate(year, 12, 31));
    grid->addWidget(end_field, 1, 3);

    auto* buttons = new QHBoxLayout;
    pdf_button = new QPushButton(QStringLiteral("PDF出力..."));
    print_button = new QPushButton(QStringLiteral("印刷..."));
    close_button = new QPushButton(QStringLiteral("閉じる"));
    buttons->addWidget(pdf_button);
    buttons->addWidget(print_button);
    buttons->addStretch(1);
    buttons->addWidget(close_button);
    grid->addLayout(buttons, 2, 0, 1, 4);

    connect(pdf_button, &QPushButton::clicked, this, &BookPrintDialog::export_pdf);
    connect(print_button, &QPushButton::clicked, this, &BookPrintDialog::print_book);
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<BookPrintRequest> BookPrintDialog::chosen_request()
{
    const std::optional<QDate> start = start_field->date();
    const std::optional<QDate> end = end_field->date();
    if (!start || !end) {
        dialogs().warning(this, INPUT_ERROR, QStringLiteral("日付はYYYY-MM-DDの形式で入力してください。"));
        return std::nullopt;
    }
    // Equal dates pass: a period of a single day is valid.
    if (*start > *end) {
        dialogs().warning(this, INPUT_ERROR, QStringLiteral("開始日は終了日以前の日付にしてください。"));
        return std::nullopt;
    }
    BookPrintRequest request;
    request.db_path = db_path;
    request.book_id = book_id;
    request.book_name = book_name;
    request.book = PrintedBook(book_combo->currentData().toInt());
    // The dates travel as text; japanese_date() parses them back as ISO dates for the page head.
    request.start_date = DatePickerField::format(*start);
    request.end_date = DatePickerField::format(*end);

    // The layout itself would still paint a page for a period without entries, so this count is
    // what stops an empty print. It comes last because it is the only check that needs the
    // database.
    const Result<qint64> lines = count_lines_for_print(db_path, book_id, request.start_date, request.end_date);
    if (!lines) {
        dialogs().error(this, QStringLiteral("データベースエラー"),
                        QStringLiteral("帳簿を読み込めませんでした: ") + lines.error());
        return std::nullopt;
    }
    if (*lines == 0) {
        dialogs().info(this, QStringLiteral("情報"), QStringLiteral("この期間に印刷する仕訳はありません。"));
        return std::nullopt;
    }
    return request;
}

void BookPrintDialog::export_pdf()
{
    const std::optional<BookPrintRequest> request = chosen_request();
    if (!request)
        return;
    const QString title = printed_book_title(request->book);
    const auto path = dialogs().save_file(this, QStringLiteral("%1をPDF出力").arg(title), QStringLiteral("pdf"),
                                          {{QStringLiteral("PDFファイル"), QStringLiteral("*.pdf")},
                                           {QStringLiteral("すべてのファイル"), QStringLiteral("*.*")}});
    if (!path)
        return;

    BookFileProgressShown progress(this, QStringLiteral("帳簿の印刷"),
                                   QStringLiteral("%1を作成しています...").arg(title));
    // The lambda limits the life of `wait`: it is gone before the progress display closes and
    // before a message box opens. `progress` is declared outside because its callback is used for
    // as long as the worker runs.
    const Status written = [&] {
        BackgroundWait wait(BackgroundTask{this, {pdf_button, print_button, close_button}, {}, {}});
        const BookPrintProgress report = on_gui_thread(wait, progress.callback());
        return run_in_background(
            wait, [target = *path, request = *request, report] { return save_book_pdf(target, request, report); });
    }();
    progress.close();
    if (!written) {
        dialogs().error(this, QStringLiteral("エクスポートエラー"),
                        QStringLiteral("ファイルの書き込み中にエラーが発生しました: ") + written.error());
        return;
    }
    dialogs().info(this, QStringLiteral("成功"), QStringLiteral("%1のPDFが正常に作成されました:\n").arg(title) + *path);
}

std::optional<RecordedBook> BookPrintDialog::record_chosen_book(int resolution)
{
    const std::optional<BookPrintRequest> request = chosen_request();
    if (!request)
        return std::nullopt;
    BookFileProgressShown progress(this, QStringLiteral("帳簿の印刷"),
                                   QStringLiteral("%1を作成しています...").arg(printed_book_title(request->book)));
    // Not const, unlike the request, so that the recorded pages can be moved out below instead of
    // copied.
    Result<RecordedBook> recorded = [&] {
        BackgroundWait wait(BackgroundTask{this, {pdf_button, print_button, close_button}, {}, {}});
        const BookPrintProgress report = on_gui_thread(wait, progress.callback());
        return run_in_background(
            wait, [request = *request, resolution, report] { return record_book(request, resolution, report); });
    }();
    progress.close();
    if (!recorded) {
        dialogs().error(this, QStringLiteral("印刷エラー"),
                        QStringLiteral("印刷できませんでした: ") + recorded.error());
        return std::nullopt;
    }
    return std::move(recorded.value());
}

void BookPrintDialog::print_book()
{
    // A temporary printer supplies the resolution at which text is measured and pages are broken.
    // Replay only scales the result: pages recorded at 1200 dots per inch and drawn at 600 shrink
    // by half, with the same page breaks.
    const int resolution = QPrinter(QPrinter::HighResolution).resolution();
    std::optional<RecordedBook> recorded = record_chosen_book(resolution);
    if (!recorded)
        return;
    // The pages are moved into the preview, so `recorded` must not be read after this line.
    BookPreviewDialog preview(this, std::move(*recorded), PrintedBook(book_combo->currentData().toInt()), book_name);
    // Declared after the preview and before exec(), so it spans the whole modal loop and is
    // destroyed before the preview.
    HandlerWait wait;
    preview.exec();
}
