/*
 * Draws a lamp that shows whether a bound port is open. setPort() ties the port's
 * connectionChanged() to setLit() and takes the port's present state, setLit() repaints only on a
 * change, and paintEvent() draws a bezel ring, a lens in the lit or dark red, and a highlight only
 * while lit.
 */
#include "connection_lamp.h"

#include "com_port.h"

#include <QPainter>
#include <QRadialGradient>

ConnectionLamp::ConnectionLamp(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void ConnectionLamp::setPort(ComPort *port)
{
    connect(port, &ComPort::connectionChanged, this, &ConnectionLamp::setLit);
    setLit(port->isOpen());
}

void ConnectionLamp::setLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    update();
}

void ConnectionLamp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // The 15 x 15 lamp picture in the middle; sizes follow the widget's.
    const qreal side = std::min(width(), height()) * 0.6;
    const QRectF lamp((width() - side) / 2, (height() - side) / 2, side, side);

    // The bezel: a grey and white ring, lighter at the top left.
    QLinearGradient bezel(lamp.topLeft(), lamp.bottomRight());
    bezel.setColorAt(0, Qt::white);
    bezel.setColorAt(1, QColor(110, 110, 110));
    painter.setBrush(bezel);
    painter.drawEllipse(lamp);

    // The ring is 15% of the lamp's side on each edge: a 25 x 25 widget gives a lamp 15 across (25
    // × 0.6), a ring of 2.25 and a lens of 10.5.
    const qreal ring = side * 0.15;
    const QRectF lens = lamp.adjusted(ring, ring, -ring, -ring);
    painter.setBrush(m_lit ? litColor() : darkColor());
    painter.drawEllipse(lens);

    if (m_lit) {
        QRadialGradient highlight(
            lens.center() - QPointF(lens.width() * 0.2, lens.height() * 0.2), lens.width() * 0.45);
        highlight.setColorAt(0, QColor(255, 220, 220, 230));
        highlight.setColorAt(1, QColor(255, 0, 0, 0));
        painter.setBrush(highlight);
        painter.drawEllipse(lens);
    }
}
