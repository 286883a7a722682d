#include "common/ui/layout.h"

#include "common/ui/theme.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <QWidget>

QWidget* place(QGridLayout* grid, QWidget* widget, int row, int column, QMargins padding, Qt::Alignment alignment,
               int row_span, int column_span)
{
    auto* holder = new QWidget;
    theme::make_transparent(holder);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    layout->addWidget(widget, 0, alignment);
    grid->addWidget(holder, row, column, row_span, column_span);
    return holder;
}

void destroy_children(QWidget* container)
{
    if (QLayout* layout = container->layout()) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    const auto children = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        delete child;
}

QGridLayout* transparent_grid(QWidget* frame)
{
    theme::make_transparent(frame);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}
