#pragma once

#include "common/types.h"
#include "statements/statement_data.h"

#include <QWidget>

#include <optional>

class GridTableModel;
class GridTableView;
class QComboBox;
class QLabel;
class QPushButton;

// The 決算書 screen: for a year of the book, the 損益計算書 with every line of the
// 青色申告決算書（農業所得用）, the 貸借対照表 with both columns, the deduction chosen for
// that year, red messages where the statement is not whole, and the statement as CSV,
// PDF and on paper.
class StatementsFrame : public QWidget {
    Q_OBJECT
public:
    StatementsFrame(QWidget* parent, QString db_path, BookId book_id);

    // Reads the statement of the chosen year again and shows it.
    void refresh_statement();
    // "CSV出力...", "PDF出力...", "印刷...".
    void export_csv();
    void export_pdf();
    void print_statement();

    const QString db_path;
    BookId book_id;
    QComboBox* year_combo = nullptr;
    QComboBox* deduction_combo = nullptr;
    QPushButton* csv_button = nullptr;
    QPushButton* pdf_button = nullptr;
    QPushButton* print_button = nullptr;
    QLabel* warning_label = nullptr; // red: totals that disagree, unmapped accounts
    QLabel* note_label = nullptr;    // accounts added to ㉚
    GridTableView* income_view = nullptr;
    GridTableModel* income_model = nullptr;
    GridTableView* balance_view = nullptr;
    GridTableModel* balance_model = nullptr;

    // The statement shown, absent when it could not be computed.
    const std::optional<StatementData>& statement() const { return m_data; }
    int year() const;
    QString book_name() const;

private:
    void fill_years();
    void deduction_chosen(int index);
    void show_statement();

    std::optional<StatementData> m_data;
    bool m_filling = false;
};
