#include "statements/ui/monthly_view.h"

#include "common/amount_format.h"
#include "common/ui/dialogs.h"
#include "common/ui/grid_table.h"
#include "common/ui/theme.h"
#include "common/whole_file.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QStringList month_names()
{
    QStringList names;
    for (int month = 1; month <= 12; ++month)
        names.append(QStringLiteral("%1月").arg(month));
    return names;
}

// The account names get the room the longest needs, up to this; longer ones show whole in
// their tooltip.
const int LABEL_WIDTH_LIMIT = 260;

// Rows the table shows at least, by default, when the window leaves the chart its minimum.
const int DEFAULT_TABLE_ROWS = 8;
// The chart's least height: the title, a plot with a few figures on its axis, the legend.
const int CHART_MINIMUM_HEIGHT = 120;

// The table's share of the split as the user last dragged it, for the rest of the session
// (negative: not dragged yet).
double dragged_table_share = -1;

QPushButton* button(const QString& text)
{
    auto* result = new QPushButton(text);
    result->setAccessibleName(text);
    return result;
}

} // namespace

MonthlyView::MonthlyView(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 10);
    auto* buttons = new QHBoxLayout;
    column->addLayout(buttons);
    csv_button = button(QStringLiteral("CSV出力..."));
    png_button = button(QStringLiteral("グラフをPNG保存..."));
    buttons->addWidget(csv_button);
    buttons->addWidget(png_button);
    buttons->addStretch(1);

    QStringList headers{QStringLiteral("科目")};
    headers.append(month_names());
    headers.append(QStringLiteral("合計"));
    table_model = new GridTableModel(headers, this);
    table_view = new GridTableView;
    table_view->setModel(table_model);
    table_view->setAccessibleName(QStringLiteral("月次推移"));
    table_view->set_column_weights({4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3});
    // Every figure whole, 合計 included; the names give way first, then the table scrolls.
    table_view->set_whole_text_columns({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    table_view->setMinimumHeight(table_height(2));

    chart_view = new QChartView;
    chart_view->setRenderHint(QPainter::Antialiasing);
    chart_view->setAccessibleName(QStringLiteral("月次推移のグラフ"));
    chart_view->setMinimumHeight(CHART_MINIMUM_HEIGHT);

    // Table above, chart below; the user drags the line between them.
    splitter = new QSplitter(Qt::Vertical);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(table_view);
    splitter->addWidget(chart_view);
    splitter->installEventFilter(this);
    column->addWidget(splitter, 1);
    connect(splitter, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = splitter->sizes();
        const int both = sizes.value(0) + sizes.value(1);
        if (both > 0)
            dragged_table_share = double(sizes.value(0)) / both;
    });

    connect(csv_button, &QPushButton::clicked, this, &MonthlyView::export_csv);
    connect(png_button, &QPushButton::clicked, this, &MonthlyView::export_png);
    show_data(std::nullopt);
}

int MonthlyView::table_height(int rows) const
{
    return table_view->horizontalHeader()->sizeHint().height() + rows * table_view->body_row_height()
           + table_view->horizontalScrollBar()->sizeHint().height() + 2 * table_view->frameWidth();
}

void MonthlyView::split()
{
    const int both = splitter->height() - splitter->handleWidth();
    if (both <= 0)
        return;
    // By default the table shows its rows down to DEFAULT_TABLE_ROWS and takes at least half;
    // dragged, the split keeps the share the user gave the table.
    const int wanted = dragged_table_share >= 0 ? int(both * dragged_table_share + 0.5)
                                                : std::max(table_height(DEFAULT_TABLE_ROWS), both / 2);
    const int table = std::clamp(wanted, std::min(table_view->minimumHeight(), both),
                                 std::max(both - chart_view->minimumHeight(), table_view->minimumHeight()));
    splitter->setSizes({table, both - table});
}

bool MonthlyView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == splitter && event->type() == QEvent::Resize)
        split();
    return QWidget::eventFilter(watched, event);
}

void MonthlyView::show_data(const std::optional<MonthlyData>& data)
{
    m_data = data;
    csv_button->setEnabled(m_data.has_value());
    png_button->setEnabled(m_data.has_value());
    if (!m_data) {
        table_model->reset(0, [](int, int) { return GridCell{}; });
    } else {
        const auto rows = std::make_shared<const std::vector<MonthlyRow>>(monthly_rows(*m_data));
        table_model->reset(int(rows->size()), [rows](int row, int column) {
            const MonthlyRow& line = (*rows)[std::size_t(row)];
            GridCell cell;
            cell.bold = line.total_row;
            cell.background = line.total_row ? theme::table_subtotal : (row % 2 == 0 ? theme::table_stripe : QColor());
            if (column == 0) {
                cell.text = line.label;
                cell.tooltip = line.label;
                // Where the column gives way to the figures, the name without its code.
                cell.narrow_text = line.name;
                cell.alignment = Qt::AlignLeft | Qt::AlignVCenter;
            } else {
                cell.text = comma_grouped(column <= 12 ? line.months[std::size_t(column - 1)] : line.total);
                cell.alignment = Qt::AlignRight | Qt::AlignVCenter;
            }
            return cell;
        });
    }
    table_view->set_column_preferred_width(0, std::min(table_view->whole_text_width(0), LABEL_WIDTH_LIMIT));
    fill_chart();
}

void MonthlyView::fill_chart()
{
    auto* chart = new QChart;
    chart->setTitle(m_data ? QStringLiteral("%1年 月別の収入・経費と差引（累計）").arg(m_data->year)
                           : QStringLiteral("月次推移"));
    // The legend beside the plot and little room around it: at the chart's least height the
    // plot keeps most of it.
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->setMargins(QMargins(4, 0, 4, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    if (m_data) {
        auto* revenue = new QBarSet(QStringLiteral("収入"));
        auto* expenses = new QBarSet(QStringLiteral("経費"));
        auto* running = new QLineSeries;
        running->setName(QStringLiteral("差引（累計）"));
        qint64 low = 0;
        qint64 high = 0;
        for (int month = 0; month < 12; ++month) {
            const qint64 values[] = {m_data->revenue_months[month], m_data->expense_months[month],
                                     m_data->running_difference[month]};
            *revenue << double(values[0]);
            *expenses << double(values[1]);
            running->append(month, double(values[2]));
            for (const qint64 value : values) {
                low = std::min(low, value);
                high = std::max(high, value);
            }
        }
        auto* bars = new QBarSeries;
        bars->append(revenue);
        bars->append(expenses);
        chart->addSeries(bars);
        chart->addSeries(running);
        auto* months = new QBarCategoryAxis;
        months->append(month_names());
        // Round figures from the nice ticks Qt picks, written as on the table with the unit
        // on each ("200,000円"): a rotated unit beside the axis is hard to read.
        QValueAxis ticks;
        ticks.setRange(double(low), high == low ? double(low) + 1 : double(high));
        ticks.applyNiceNumbers();
        auto* yen = new QCategoryAxis;
        yen->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        yen->setRange(ticks.min(), ticks.max());
        yen->setStartValue(ticks.min());
        yen->setTruncateLabels(false);
        const int steps = std::max(ticks.tickCount() - 1, 1);
        for (int step = 0; step <= steps; ++step) {
            const double value = ticks.min() + (ticks.max() - ticks.min()) * step / steps;
            yen->append(comma_grouped(qint64(std::llround(value))) + QStringLiteral("円"), value);
        }
        chart->addAxis(months, Qt::AlignBottom);
        chart->addAxis(yen, Qt::AlignLeft);
        for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(bars), static_cast<QAbstractSeries*>(running)}) {
            series->attachAxis(months);
            series->attachAxis(yen);
        }
    }
    QChart* old = chart_view->chart();
    chart_view->setChart(chart);
    delete old;
}

Status MonthlyView::save_chart_png(const QString& path) const
{
    // At least a readable size even when the view is small or hidden.
    const QSize size = chart_view->size().expandedTo(QSize(960, 540));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QChart* chart = chart_view->chart();
        const QSizeF shown_size = chart->size();
        chart->resize(size);
        chart_view->scene()->render(&painter, QRectF(QPointF(0, 0), size), chart->sceneBoundingRect());
        chart->resize(shown_size);
    }
    return write_whole_file(path, [&image](QIODevice& device) {
        return image.save(&device, "PNG") ? Status::ok()
                                          : device_failure(device, QStringLiteral("PNGを作成できませんでした。"));
    });
}

void MonthlyView::export_csv()
{
    if (!m_data)
        return;
    const auto path = dialogs().save_file(this, QStringLiteral("%1年 月次推移をCSVエクスポート").arg(m_data->year),
                                          QStringLiteral("csv"), csv_file_filters());
    if (!path)
        return;
    const Status written = save_monthly_csv(*path, *m_data);
    if (!written) {
        dialogs().error(this, QStringLiteral("エクスポートエラー"),
                        QStringLiteral("ファイルの書き込み中にエラーが発生しました: ") + written.error());
        return;
    }
    dialogs().info(this, QStringLiteral("成功"), QStringLiteral("月次推移が正常にエクスポートされました:\n") + *path);
}

void MonthlyView::export_png()
{
    if (!m_data)
        return;
    const auto path = dialogs().save_file(this, QStringLiteral("%1年 月次推移のグラフをPNG保存").arg(m_data->year),
                                          QStringLiteral("png"),
                                          {{QStringLiteral("PNG画像"), QStringLiteral("*.png")},
                                           {QStringLiteral("すべてのファイル"), QStringLiteral("*.*")}});
    if (!path)
        return;
    const Status written = save_chart_png(*path);
    if (!written) {
        dialogs().error(this, QStringLiteral("エクスポートエラー"),
                        QStringLiteral("ファイルの書き込み中にエラーが発生しました: ") + written.error());
        return;
    }
    dialogs().info(this, QStringLiteral("成功"), QStringLiteral("グラフを保存しました:\n") + *path);
}
