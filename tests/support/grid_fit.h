#pragma once

#include <QAbstractItemModel>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTableView>

// What a grid table cuts off in `columns`: a line for each cell whose text does not fit the
// room the item delegate gives it (the cell less its text margin on either side), and for
// each column that lies past the view with no scroll bar to reach it. Empty when all shows.
inline QStringList cut_cells(const QTableView& view, const QList<int>& columns)
{
    QStringList cut;
    const QAbstractItemModel* model = view.model();
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const QScrollBar* scroll = view.horizontalScrollBar();
    const int reach = view.viewport()->width() + (scroll->isVisible() ? scroll->maximum() : 0);
    for (int column : columns) {
        const int right = view.horizontalHeader()->sectionPosition(column) + view.columnWidth(column);
        if (right > reach)
            cut.append(QStringLiteral("column %1 ends at %2, out of reach past %3").arg(column).arg(right).arg(reach));
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            const QString text = index.data().toString();
            QFont font = view.font();
            if (const QVariant own = index.data(Qt::FontRole); own.isValid())
                font = qvariant_cast<QFont>(own).resolve(font);
            const int room = view.visualRect(index).width() - 2 * margin;
            if (QFontMetrics(font).horizontalAdvance(text) > room)
                cut.append(
                    QStringLiteral("row %1 column %2: \"%3\" in %4 px").arg(row).arg(column).arg(text).arg(room));
        }
    }
    return cut;
}
