#pragma once

#include <QString>

class QGridLayout;
class QLabel;
class QWidget;
class ScrollableFrame;

// The frame every screen stands on: the screen itself has no background and its grid
// column 0 takes the whole width; row 0 holds a transparent top frame (padding 20
// left/right, 20 above, 10 below) with the title (size 24) at its row 0, column 0,
// sticking west, and its column 1 taking the spare width.
class ScreenSkeleton {
public:
    ScreenSkeleton(QWidget* screen, const QString& title);

    QGridLayout* grid() const { return m_grid; }
    QWidget* top_frame() const { return m_top_frame; }
    QGridLayout* top_grid() const { return m_top_grid; }
    QLabel* title_label() const { return m_title; }

    // The captioned scrollable frame at `row` (padding 20 left/right, 10 above and below,
    // sticky on all sides); that row takes the spare height.
    ScrollableFrame* add_scrollable_frame(int row, const QString& caption);
    // A settings frame in the default frame colours at `row` (padding 20; 10, east-west).
    QWidget* add_settings_frame(int row);

private:
    QWidget* m_screen;
    QGridLayout* m_grid;
    QWidget* m_top_frame;
    QGridLayout* m_top_grid;
    QLabel* m_title;
};
