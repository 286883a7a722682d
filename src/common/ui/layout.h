#pragma once

#include <QMargins>
#include <Qt>

class QGridLayout;
class QWidget;

// Places `widget` in `grid` at (row, column) with padding around it, like a grid cell with
// outer padding: the widget sits in a transparent holder whose margins are the padding.
// `alignment` 0 stretches it over the cell; otherwise it keeps its size hint and sticks
// to the given sides. Returns the holder.
QWidget* place(QGridLayout* grid, QWidget* widget, int row, int column, QMargins padding, Qt::Alignment alignment = {},
               int row_span = 1, int column_span = 1);

// Makes `frame` transparent and gives it an empty grid without margins or spacing.
QGridLayout* transparent_grid(QWidget* frame);

// Destroys every widget inside `container` (its layout stays, emptied).
void destroy_children(QWidget* container);

// Padding written as left, top, right, bottom in pixels.
inline QMargins pad(int x, int y)
{
    return QMargins(x, y, x, y);
}
inline QMargins pad(int left, int top, int right, int bottom)
{
    return QMargins(left, top, right, bottom);
}
