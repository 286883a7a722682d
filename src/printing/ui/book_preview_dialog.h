#pragma once

#include "printing/ui/book_print_layout.h"

#include <QAbstractScrollArea>
#include <QDialog>

class QLabel;
class QPrinter;
class QPushButton;

// The pages of a recorded book one under the other, on a grey ground. Only the pages in
// view are drawn, from their recorded pictures, so a book of thousands of pages opens at
// once and scrolls without reading anything.
class BookPreviewView : public QAbstractScrollArea {
    Q_OBJECT
public:
    BookPreviewView(const RecordedBook& book, QWidget* parent = nullptr);

    // 1: the page at its size on paper.
    double zoom() const { return m_zoom; }
    void set_zoom(double zoom);
    // The page (from 0) at the top of the view; the last one once scrolled to the end.
    int current_page() const;
    // Scrolls the view so that `page` (from 0) stands at its top.
    void show_page(int page);
    // The pages drawn by the last paint, for checking what is drawn.
    const QList<int>& last_drawn() const { return m_drawn; }

signals:
    void current_page_changed(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double dots_per_inch() const;
    int page_width() const;
    int page_height() const;
    void update_ranges();
    void report_page();

    const RecordedBook& m_book;
    double m_zoom = 1;
    int m_reported = -1;
    QList<int> m_drawn;
};

// "印刷プレビュー": the recorded pages of a printed book, and "印刷..." to print them through
// the platform's print dialog.
class BookPreviewDialog : public QDialog {
    Q_OBJECT
public:
    BookPreviewDialog(QWidget* parent, RecordedBook book, PrintedBook which, const QString& book_name);

    // "印刷...": the platform's print dialog, then print_on its printer.
    void print_book();
    // Replays the pages on `printer` (those of its page range, when the print dialog set
    // one) on a worker, the window painting and the progress bar showing meanwhile; tells
    // the user when it fails.
    bool print_on(QPrinter* printer);

    const RecordedBook book;
    const PrintedBook which;
    const QString document_name;
    BookPreviewView* view = nullptr;
    QLabel* page_label = nullptr;
    QPushButton* zoom_out_button = nullptr;
    QPushButton* zoom_in_button = nullptr;
    QPushButton* print_button = nullptr;
    QPushButton* close_button = nullptr;

private:
    void show_page_number(int page);
};
