#include "shape.h"

#include <QPainter>

Shape::Shape(QWidget *parent)
    : QWidget(parent)
{ }

void Shape::setBrushColor(const QColor &color)
{
    if (color == m_brush)
        return;
    m_brush = color;
    update();
}

void Shape::setEllipse(bool ellipse)
{
    if (ellipse == m_ellipse)
        return;
    m_ellipse = ellipse;
    update();
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(m_brush);
    // The pen runs along the inside of the control's edge, as the window's shapes are drawn.
    const QRect outline = rect().adjusted(0, 0, -1, -1);
    if (m_ellipse) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(QRectF(outline).adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        painter.drawRect(outline);
    }
}
