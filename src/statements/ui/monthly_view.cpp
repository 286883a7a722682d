#include "statements/ui/monthly_view.h"

#include "common/amount_format.h"
#include "common/ui/dialogs.h"
#include "common/ui/grid_table.h"
#include "common/ui/theme.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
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
    column->addWidget(table_view, 3);

    chart_view = new QChartView;
    chart_view->setRenderHint(QPainter::Antialiasing);
    chart_view->setAccessibleName(QStringLiteral("月次推移のグラフ"));
    chart_view->setMinimumHeight(260);
    column->addWidget(chart_view, 2);

    connect(csv_button, &QPushButton::clicked, this, &MonthlyView::export_csv);
    connect(png_button, &QPushButton::clicked, this, &MonthlyView::export_png);
    show_data(std::nullopt);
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
    chart->legend()->setAlignment(Qt::AlignBottom);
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
        auto* yen = new QValueAxis;
        yen->setLabelFormat(QStringLiteral("%.0f"));
        yen->setTitleText(QStringLiteral("円"));
        yen->setRange(double(low), high == low ? double(low) + 1 : double(high));
        yen->applyNiceNumbers();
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
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::fail(QStringLiteral("%1: %2").arg(shown, file.errorString()));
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
    if (!image.save(&file, "PNG")) {
        const QString reason =
            file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("PNGを作成できませんでした。");
        file.cancelWriting();
        return Status::fail(QStringLiteral("%1: %2").arg(shown, reason));
    }
    if (!file.commit())
        return Status::fail(QStringLiteral("%1: %2").arg(shown, file.errorString()));
    return Status::ok();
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
