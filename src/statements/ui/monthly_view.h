#pragma once

#include "common/result.h"
#include "statements/monthly_data.h"

#include <QWidget>

#include <optional>

class GridTableModel;
class GridTableView;
class QChart;
class QChartView;
class QPushButton;
class QSplitter;

// The 月次推移 tab of the 決算書 screen: for the year, the table of each revenue and
// expense account by month (1月〜12月, 合計) and a bar chart of each month's 収入 and 経費
// with the running 差引 as a line; the table as CSV, the chart as PNG.
class MonthlyView : public QWidget {
    Q_OBJECT
public:
    explicit MonthlyView(QWidget* parent = nullptr);

    // Shows `data` (absent: an empty table and chart).
    void show_data(const std::optional<MonthlyData>& data);
    // "CSV出力...", "グラフをPNG保存...".
    void export_csv();
    void export_png();
    // Writes the chart as a PNG file at `path`, whole or not at all; a failure names the file.
    Status save_chart_png(const QString& path) const;

    const std::optional<MonthlyData>& data() const { return m_data; }

    QPushButton* csv_button = nullptr;
    QPushButton* png_button = nullptr;
    GridTableView* table_view = nullptr;
    GridTableModel* table_model = nullptr;
    QChartView* chart_view = nullptr;
    QSplitter* splitter = nullptr;

    // The table's height when it shows `rows` rows, its heading and its scroll bar.
    int table_height(int rows) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void split();

    void fill_chart();

    std::optional<MonthlyData> m_data;
};
