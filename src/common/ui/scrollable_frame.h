#pragma once

#include <QFrame>

class QGridLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// A frame with a caption bar on top and a scrolling body below. The body is either a
// scrolled widget with a grid (content(), for short lists of widgets) or a view that
// scrolls itself (set_view(), for grid tables of any length).
class ScrollableFrame : public QFrame {
    Q_OBJECT
public:
    explicit ScrollableFrame(const QString& caption, QWidget* parent = nullptr);

    QLabel* caption_label() const { return m_caption; }
    QString caption() const;
    void set_caption(const QString& caption);

    // The scrolled widget and its grid; column 0 stretches.
    QWidget* content();
    QGridLayout* content_grid();
    // Destroys every widget inside the scrolled widget.
    void clear_content();
    // Shows the start of the scrolled widget; its scroll position (0 when at the top).
    void scroll_to_top();
    int scroll_position() const;

    // Puts `view` in the body in place of the scrolled widget; the frame takes ownership.
    // The body keeps its place while the view is hidden.
    void set_view(QWidget* view);
    QWidget* view() const { return m_view; }

private:
    QVBoxLayout* m_layout;
    QLabel* m_caption;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_view = nullptr;
    QWidget* m_view_holder = nullptr;
};
