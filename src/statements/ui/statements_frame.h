#pragma once

#include "common/types.h"
#include "statements/statement_data.h"

#include <QWidget>

#include <optional>

class GridTableModel;
class MonthlyView;
class QTabWidget;
class GridTableView;
class QComboBox;
class QDialog;
class QLabel;
class QPushButton;

// The 決算書 screen: for a year of the book, the 損益計算書 with every line of the
// 青色申告決算書（農業所得用）, the 貸借対照表 with both columns, the deduction chosen for
// that year, red messages where the statement is not whole, and the statement as CSV,
// PDF and on paper; a second tab "月次推移" shows the year's revenue and expense accounts
// by month, as a table and a chart.
class StatementsFrame : public QWidget {
    Q_OBJECT
public:
    StatementsFrame(QWidget* parent, QString db_path, BookId book_id);

    // Reads the statement of the chosen year again (off the GUI thread, the screen's
    // controls disabled meanwhile) and shows it.
    void refresh_statement();
    // "CSV出力...", "PDF出力...", "印刷...".
    void export_csv();
    void export_pdf();
    void print_statement();
    // "科目の対応...", "期首残高...", "不足科目を追加".
    void open_mapping();
    void open_opening_balances();
    void add_missing_accounts();
    // The accounts' lines in the year behind a row of the 損益計算書, or behind a cell of
    // the 貸借対照表 (columns 0-2 the assets, 3-5 the other side). Returns the dialog, shown
    // and deleted on close; nullptr when the row has no accounts.
    QDialog* open_income_row(int row);
    QDialog* open_balance_cell(int row, int column);

    const QString db_path;
    BookId book_id;
    QComboBox* year_combo = nullptr;
    QComboBox* deduction_combo = nullptr;
    QPushButton* csv_button = nullptr;
    QPushButton* pdf_button = nullptr;
    QPushButton* print_button = nullptr;
    QPushButton* mapping_button = nullptr;
    QPushButton* opening_button = nullptr;
    QPushButton* add_accounts_button = nullptr;
    QLabel* warning_label = nullptr; // red: totals that disagree, unmapped accounts
    QLabel* note_label = nullptr;    // accounts added to ㉚
    GridTableView* income_view = nullptr;
    GridTableModel* income_model = nullptr;
    GridTableView* balance_view = nullptr;
    GridTableModel* balance_model = nullptr;
    QTabWidget* tabs = nullptr;          // "決算書", "月次推移"
    MonthlyView* monthly_view = nullptr; // the year at a glance

    // The statement shown, absent when it could not be computed.
    const std::optional<StatementData>& statement() const { return m_data; }
    int year() const;
    QString book_name() const;

private:
    QList<QWidget*> controls() const;
    void fill_years();
    void deduction_chosen(int index);
    void show_statement();
    QDialog* open_ledger(const QString& name, const std::vector<qint64>& account_ids);

    std::optional<StatementData> m_data;
    bool m_filling = false;
    bool m_reading = false;
    bool m_read_again = false;
};
