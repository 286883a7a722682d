#pragma once

// The drawing helpers of the program's A4 pages (the 決算書 and page 3 of the register):
// lengths in millimetres, text in the PDF font (common/ui/pdf_font.h).

#include "common/ui/pdf_font.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QString>

// Lengths below are in millimetres, turned into device units here.
class PdfPage {
public:
    PdfPage(QPainter& painter, QPagedPaintDevice* device)
        : m_painter(painter), m_unit(device->logicalDpiY() / 25.4), m_family(pdf_font_family())
    {
    }

    double mm(double value) const { return value * m_unit; }

    // `wrap`: the text breaks into lines within the width instead of running past it.
    void text(double x, double y, double width, double height, const QString& text, Qt::Alignment alignment,
              double points = 9, bool bold = false, bool wrap = false)
    {
        QFont font(m_family);
        font.setPointSizeF(points);
        font.setBold(bold);
        m_painter.setFont(font);
        m_painter.drawText(QRectF(mm(x), mm(y), mm(width), mm(height)),
                           int(alignment | Qt::AlignVCenter) | (wrap ? int(Qt::TextWordWrap) : 0), text);
    }

    // How tall `text` stands when it wraps within `width`.
    double wrapped_height(double width, const QString& text, double points = 9, bool bold = false) const
    {
        QFont font(m_family);
        font.setPointSizeF(points);
        font.setBold(bold);
        const QFontMetricsF metrics(font, m_painter.device());
        const QRectF bounds =
            metrics.boundingRect(QRectF(0, 0, mm(width), 1e9), int(Qt::AlignLeft | Qt::TextWordWrap), text);
        return bounds.height() / m_unit;
    }

    void set_color(const QColor& color) { m_painter.setPen(QPen(color, 0)); }

    void line(double x1, double y1, double x2, double y2)
    {
        m_painter.drawLine(QPointF(mm(x1), mm(y1)), QPointF(mm(x2), mm(y2)));
    }

    void box(double x, double y, double width, double height)
    {
        m_painter.drawRect(QRectF(mm(x), mm(y), mm(width), mm(height)));
    }

private:
    QPainter& m_painter;
    double m_unit;
    QString m_family;
};
