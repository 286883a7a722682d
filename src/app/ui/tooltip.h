#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// A hover hint for one widget: a borderless window kept above the others, 5 px right of
// and 25 px below the widget's top-left corner, while the pointer is over the widget.
class Tooltip : public QObject {
    Q_OBJECT
public:
    Tooltip(QWidget* widget, const QString& text);

    QWidget* widget;
    QString text;
    QPointer<QWidget> tooltip_window;

    void show_tooltip();
    void hide_tooltip();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
