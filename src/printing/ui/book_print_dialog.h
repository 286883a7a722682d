#pragma once

#include "common/types.h"
#include "printing/ui/book_print_layout.h"

#include <QDialog>

#include <optional>

class DatePickerField;
class QComboBox;
class QPushButton;

// "帳簿の印刷": the 仕訳帳 or the 総勘定元帳 of a period, as a PDF file or on paper through
// the print preview and the platform's print dialog. Both are laid out by the same code.
class BookPrintDialog : public QDialog {
    Q_OBJECT
public:
    BookPrintDialog(QWidget* parent, QString db_path, BookId book_id, QString book_name, PrintedBook book);

    // "PDF出力...": asks for a file and writes the chosen book there.
    void export_pdf();
    // "印刷...": lays the chosen book out on a worker, then shows its pages in the print
    // preview, from which the platform's print dialog prints them.
    void print_book();
    // Lays out and records the chosen book's pages for a printer of `resolution` dots per
    // inch on a worker, the window painting and the progress bar showing meanwhile; or
    // nothing after telling the user what is wrong.
    std::optional<RecordedBook> record_chosen_book(int resolution);

    // The request the fields describe, or nothing after telling the user what is wrong
    // (dates not YYYY-MM-DD, a start after the end, nothing dated in the period).
    std::optional<BookPrintRequest> chosen_request();

    const QString db_path;
    const BookId book_id;
    const QString book_name;
    QComboBox* book_combo = nullptr;
    DatePickerField* start_field = nullptr;
    DatePickerField* end_field = nullptr;
    QPushButton* pdf_button = nullptr;
    QPushButton* print_button = nullptr;
    QPushButton* close_button = nullptr;
};
