#include "common/ui/scrollable_frame.h"

#include "common/ui/layout.h"
#include "common/ui/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

ScrollableFrame::ScrollableFrame(const QString& caption, QWidget* parent) : QFrame(parent)
{
    theme::make_panel(this, true);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_layout->setSpacing(6);

    m_caption = new QLabel(caption, this);
    m_caption->setProperty("caption", true);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_layout->addWidget(m_caption);
    content();
}

QString ScrollableFrame::caption() const
{
    return m_caption->text();
}

void ScrollableFrame::set_caption(const QString& caption)
{
    m_caption->setText(caption);
}

QWidget* ScrollableFrame::content()
{
    if (!m_content) {
        if (m_view_holder) {
            delete m_view_holder;
            m_view_holder = nullptr;
            m_view = nullptr;
        }
        m_scroll = new QScrollArea(this);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_content = new QWidget;
        auto* grid = transparent_grid(m_content);
        grid->setColumnStretch(0, 1);
        grid->setAlignment(Qt::AlignTop);
        m_scroll->setWidget(m_content);
        m_layout->addWidget(m_scroll, 1);
    }
    return m_content;
}

QGridLayout* ScrollableFrame::content_grid()
{
    return static_cast<QGridLayout*>(content()->layout());
}

void ScrollableFrame::clear_content()
{
    if (!m_content)
        return;
    destroy_children(m_content);
}

void ScrollableFrame::scroll_to_top()
{
    if (m_scroll)
        m_scroll->verticalScrollBar()->setValue(0);
}

int ScrollableFrame::scroll_position() const
{
    return m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
}

void ScrollableFrame::set_view(QWidget* view)
{
    if (m_scroll) {
        delete m_scroll;
        m_scroll = nullptr;
        m_content = nullptr;
    }
    delete m_view_holder;
    // The view sits in a holder that always fills the body, so the caption stays on top
    // even while the view is hidden.
    m_view_holder = new QWidget(this);
    theme::make_transparent(m_view_holder);
    auto* layout = new QVBoxLayout(m_view_holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    m_view = view;
    m_layout->addWidget(m_view_holder, 1);
}
