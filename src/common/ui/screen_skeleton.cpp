#include "common/ui/screen_skeleton.h"

#include "common/ui/layout.h"
#include "common/ui/scrollable_frame.h"
#include "common/ui/theme.h"

#include <QGridLayout>
#include <QLabel>

ScreenSkeleton::ScreenSkeleton(QWidget* screen, const QString& title) : m_screen(screen)
{
    m_grid = transparent_grid(screen);
    m_grid->setColumnStretch(0, 1);

    m_top_frame = new QWidget;
    theme::make_transparent(m_top_frame);
    m_top_grid = new QGridLayout(m_top_frame);
    m_top_grid->setContentsMargins(0, 0, 0, 0);
    m_top_grid->setHorizontalSpacing(0);
    m_top_grid->setColumnStretch(1, 1);
    place(m_grid, m_top_frame, 0, 0, pad(20, 20, 20, 10), Qt::AlignTop);

    m_title = new QLabel(title);
    m_title->setFont(theme::font_of_size(24));
    m_top_grid->addWidget(m_title, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
}

ScrollableFrame* ScreenSkeleton::add_scrollable_frame(int row, const QString& caption)
{
    auto* frame = new ScrollableFrame(caption);
    place(m_grid, frame, row, 0, pad(20, 10));
    m_grid->setRowStretch(row, 1);
    return frame;
}

QWidget* ScreenSkeleton::add_settings_frame(int row)
{
    auto* frame = new QWidget;
    theme::make_panel(frame, true);
    place(m_grid, frame, row, 0, pad(20, 10), Qt::AlignTop);
    return frame;
}
