#include "lamp.h"

#include "accessibility.h"

#include <QPainter>
#include <QRadialGradient>

namespace {

const QColor kBevelledLit = QColor::fromRgba(0xFFFF0000u);
// Each of red, green and blue of the lit colour divided by 3.
const QColor kBevelledUnlit = QColor(kBevelledLit.red() / 3, kBevelledLit.green() / 3,
    kBevelledLit.blue() / 3, kBevelledLit.alpha());
const QColor kRingedLit = QColor(255, 0, 0);
const QColor kRingedUnlit = QColor(128, 0, 0);

} // namespace

Lamp::Lamp(QWidget *parent)
    : QWidget(parent)
{
    Accessibility::installInterfaces();
    setAutoFillBackground(true);
    m_blinkTimer.setInterval(kBlinkTime);
    connect(&m_blinkTimer, &QTimer::timeout, this, &Lamp::blink);
}

void Lamp::setBlinking(bool blinking)
{
    if (blinking == isBlinking())
        return;
    if (blinking)
        m_blinkTimer.start();
    else
        m_blinkTimer.stop();
    // The change shows at once: the other look first, and the value when it stops.
    m_blinkInverted = blinking;
    describeState();
    update();
}

void Lamp::blink()
{
    m_blinkInverted = !m_blinkInverted;
    update();
}

void Lamp::setBlinkingDescription(const QString &description)
{
    m_blinkingDescription = description;
    describeState();
}

void Lamp::setLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    describeState();
    update();
}

void Lamp::setLitDescription(const QString &description)
{
    m_litDescription = description;
    describeState();
}

void Lamp::setUnlitDescription(const QString &description)
{
    m_unlitDescription = description;
    describeState();
}

// Setting the description tells an active screen reader of the change.
void Lamp::describeState()
{
    if (isBlinking() && !m_blinkingDescription.isEmpty())
        setAccessibleDescription(m_blinkingDescription);
    else
        setAccessibleDescription(m_lit ? m_litDescription : m_unlitDescription);
}

void Lamp::setLook(Look look)
{
    if (look == m_look)
        return;
    m_look = look;
    // A ringed lamp lets its parent show around it.
    setAutoFillBackground(look == Bevelled);
    setAttribute(Qt::WA_TranslucentBackground, look == Ringed);
    update();
}

void Lamp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (m_look == Ringed)
        paintRinged(painter);
    else
        paintBevelled(painter);
}

void Lamp::paintBevelled(QPainter &painter) const
{
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal bevel = std::min(width(), height()) * 0.1;

    // Raised outer bevel: light from the top left, shadow to the bottom right.
    QLinearGradient raised(box.topLeft(), box.bottomRight());
    raised.setColorAt(0, Qt::white);
    raised.setColorAt(1, QColor(96, 96, 96));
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
    const QColor colour = showsLit() ? kBevelledLit : kBevelledUnlit;
    if (showsLit()) {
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

void Lamp::paintRinged(QPainter &painter) const
{
    // The lamp in the middle; sizes follow the widget's.
    const qreal side = std::min(width(), height()) * 0.6;
    const QRectF lamp((width() - side) / 2, (height() - side) / 2, side, side);

    // The bezel: a grey and white ring, lighter at the top left.
    QLinearGradient bezel(lamp.topLeft(), lamp.bottomRight());
    bezel.setColorAt(0, Qt::white);
    bezel.setColorAt(1, QColor(110, 110, 110));
    painter.setBrush(bezel);
    painter.drawEllipse(lamp);

    const qreal ring = side * 0.15;
    const QRectF lens = lamp.adjusted(ring, ring, -ring, -ring);
    painter.setBrush(showsLit() ? kRingedLit : kRingedUnlit);
    painter.drawEllipse(lens);

    if (showsLit()) {
        QRadialGradient highlight(
            lens.center() - QPointF(lens.width() * 0.2, lens.height() * 0.2), lens.width() * 0.45);
        highlight.setColorAt(0, QColor(255, 220, 220, 230));
        highlight.setColorAt(1, QColor(255, 0, 0, 0));
        painter.setBrush(highlight);
        painter.drawEllipse(lens);
    }
}
