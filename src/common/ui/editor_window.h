#pragma once

#include <QPointer>
#include <QWidget>

// A window that behaves as a dialog: it opens centred over the window of its parent
// widget, Esc closes it exactly as closing the window does, and the focus starts in the
// field named by set_first_field().
class EditorWindow : public QWidget {
    Q_OBJECT
public:
    explicit EditorWindow(QWidget* parent);

    // The field that holds the focus when the window opens.
    void set_first_field(QWidget* field) { m_first_field = field; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void centre_over_parent();

    QPointer<QWidget> m_first_field;
    bool m_placed = false;
};
