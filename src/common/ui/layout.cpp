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
