#include "lamp.h"

#include <QPainter>
#include <QRadialGradient>

Lamp::Lamp(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
}

void Lamp::setLit(bool value)
{
    if (value == m_value)
        return;
    m_value = value;
    update();
}

QColor Lamp::inactiveColor() const
{
    return QColor(m_activeColor.red() / 3, m_activeColor.green() / 3, m_activeColor.blue() / 3,
        m_activeColor.alpha());
}

void Lamp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal bevel = std::min(width(), height()) * 0.1;

    // Raised outer bevel: light from the top left, shadow to the bottom right.
    QLinearGradient raised(box.topLeft(), box.bottomRight());
    raised.setColorAt(0, Qt::white);
    raised.setColorAt(1, QColor(96, 96, 96));
    painter.setPen(Qt::NoPen);
    painter.setBrush(raised);
    painter.drawEllipse(box);

    // Lowered inner bevel: the same light the other way round.
    const QRectF inner = box.adjusted(bevel, bevel, -bevel, -bevel);
    QLinearGradient lowered(inner.topLeft(), inner.bottomRight());
    lowered.setColorAt(0, QColor(96, 96, 96));
    lowered.setColorAt(1, Qt::white);
    painter.setBrush(lowered);
    painter.drawEllipse(inner);

    const QRectF lens = inner.adjusted(bevel, bevel, -bevel, -bevel);
    const QColor colour = lensColor();
    if (m_value) {
        // A soft glow: the lens colour fading out from its middle over the bevels.
        QRadialGradient glow(box.center(), box.width() / 2);
        QColor halo = colour;
        halo.setAlpha(110);
        glow.setColorAt(0.55, halo);
        halo.setAlpha(0);
        glow.setColorAt(1, halo);
        painter.setBrush(glow);
        painter.drawEllipse(box);
    }
    painter.setBrush(colour);
    painter.drawEllipse(lens);

    // The reflection: a white highlight in the upper left of the lens.
    QRadialGradient shine(
        lens.topLeft() + QPointF(lens.width() * 0.35, lens.height() * 0.3), lens.width() * 0.4);
    shine.setColorAt(0, QColor(255, 255, 255, 220));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setBrush(shine);
    painter.drawEllipse(lens);
}
