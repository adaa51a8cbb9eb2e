#include "can_view.h"

#include "brightness.h"

#include <QDomDocument>
#include <QFile>
#include <QPainter>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {

constexpr char kPicture[] = ":/board/par_can.svg";
const QString kLedGroups[]
    = {QStringLiteral("ledR"), QStringLiteral("ledG"), QStringLiteral("ledB")};
// The colour of each channel's dies at full light, as the picture draws them lit.
const QColor kDieColours[]
    = {QColor(0xff, 0x3a, 0x3a), QColor(0x2e, 0xe8, 0x5a), QColor(0x3f, 0x6b, 0xff)};

double linearFromScreen(int value)
{
    const double v = value / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The die colour giving the given fraction of its full light.
QColor dimmed(const QColor &colour, double light)
{
    return QColor(screenValue(linearFromScreen(colour.red()) * light),
        screenValue(linearFromScreen(colour.green()) * light),
        screenValue(linearFromScreen(colour.blue()) * light));
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

} // namespace

double lightOfLevel(uint8_t level)
{
    return dutyForLevel(level) / static_cast<double>(kFullDuty);
}

int screenValue(double light)
{
    light = std::clamp(light, 0.0, 1.0);
    const double v = light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
    return static_cast<int>(std::lround(v * 255));
}

QColor colourAsSeen(Rgb output)
{
    return QColor(screenValue(lightOfLevel(output.red)), screenValue(lightOfLevel(output.green)),
        screenValue(lightOfLevel(output.blue)));
}

CanView::CanView(QWidget *parent)
    : QWidget(parent)
{
    loadPicture();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(m_pictureSize.toSize());
}

QSize CanView::sizeHint() const
{
    return (m_pictureSize * 2).toSize();
}

void CanView::setOutput(Rgb output)
{
    if (output == m_output)
        return;
    m_output = output;
    update();
}

// Reads the picture, finds its LEDs and their places, and keeps a copy whose LEDs are dark; the
// light is painted over that copy.
void CanView::loadPicture()
{
    QFile file(QString::fromLatin1(kPicture));
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return;

    double glowRadius = 0;
    double dieRadius = 0;
    const QDomNodeList groups = document.elementsByTagName(QStringLiteral("g"));
    for (int i = 0; i < groups.size(); ++i) {
        QDomElement group = groups.at(i).toElement();
        if (!std::count(std::begin(kLedGroups), std::end(kLedGroups), group.attribute("id")))
            continue;
        const QDomNodeList circles = group.elementsByTagName(QStringLiteral("circle"));
        if (circles.size() >= 2) {
            glowRadius = circles.at(0).toElement().attribute("r").toDouble();
            dieRadius = circles.at(1).toElement().attribute("r").toDouble();
        }
        // Unlit: a dark die with a faint reflection.
        while (group.hasChildNodes())
            group.removeChild(group.firstChild());
        QDomElement die = document.createElement(QStringLiteral("circle"));
        die.setAttribute("r", dieRadius);
        die.setAttribute("fill", "#1d1d22");
        group.appendChild(die);
        QDomElement glint = document.createElement(QStringLiteral("circle"));
        glint.setAttribute("cx", -dieRadius * 0.3);
        glint.setAttribute("cy", -dieRadius * 0.35);
        glint.setAttribute("r", dieRadius * 0.27);
        glint.setAttribute("fill", "#ffffff");
        glint.setAttribute("fill-opacity", "0.3");
        group.appendChild(glint);
    }

    // Each LED is a <use> of a channel's group: named, so the renderer can place it.
    QList<int> channels;
    const QDomNodeList uses = document.elementsByTagName(QStringLiteral("use"));
    for (int i = 0; i < uses.size(); ++i) {
        QDomElement use = uses.at(i).toElement();
        const QString target = use.attribute("xlink:href").mid(1);
        const auto found = std::find(std::begin(kLedGroups), std::end(kLedGroups), target);
        if (found == std::end(kLedGroups))
            continue;
        use.setAttribute("id", QStringLiteral("led-%1").arg(channels.size()));
        channels.append(static_cast<int>(found - std::begin(kLedGroups)));
    }
    const QDomNodeList ellipses = document.elementsByTagName(QStringLiteral("ellipse"));
    for (int i = 0; i < ellipses.size(); ++i) {
        const QDomElement ellipse = ellipses.at(i).toElement();
        if (ellipse.attribute("fill") == QLatin1String("url(#lensGrad)")) {
            m_lensCentre = {ellipse.attribute("cx").toDouble(), ellipse.attribute("cy").toDouble()};
            m_lensRadii = {ellipse.attribute("rx").toDouble(), ellipse.attribute("ry").toDouble()};
        }
    }

    m_unlitPicture = document.toByteArray();
    QSvgRenderer renderer(m_unlitPicture);
    m_pictureSize = renderer.viewBoxF().size();
    for (int i = 0; i < channels.size(); ++i) {
        // The bounds of a <use> are those of its (now dark) die, in the coordinates of its parent
        // group, which squeezes the array to follow the front's perspective.
        const QString id = QStringLiteral("led-%1").arg(i);
        const QRectF die = renderer.transformForElement(id).mapRect(renderer.boundsOnElement(id));
        m_leds.append({die.center(), channels[i]});
        if (die.height() > 0) {
            m_dieRadius = die.height() / 2;
            m_squeeze = die.width() / die.height();
        }
    }
    if (dieRadius > 0)
        m_glowScale = glowRadius / dieRadius;
}

QRectF CanView::pictureRect() const
{
    QSizeF size = m_pictureSize.scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void CanView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_background = QPixmap();
}

void CanView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRectF target = pictureRect();
    if (m_pictureSize.isEmpty() || target.isEmpty())
        return;
    if (m_background.isNull()) {
        const qreal ratio = devicePixelRatioF();
        m_background = QPixmap((target.size() * ratio).toSize());
        m_background.setDevicePixelRatio(ratio);
        m_background.fill(Qt::white);
        QPainter picture(&m_background);
        QSvgRenderer(m_unlitPicture).render(&picture, QRectF(QPointF(), target.size()));
    }
    painter.drawPixmap(target.topLeft(), m_background);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    painter.scale(target.width() / m_pictureSize.width(), target.height() / m_pictureSize.height());
    // Light adds to the dark front.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.setPen(Qt::NoPen);

    // The mixed light filling the lens.
    const QColor seen = colourAsSeen(m_output);
    const double strongest = std::max({seen.redF(), seen.greenF(), seen.blueF()});
    if (strongest > 0) {
        QRadialGradient beam(m_lensCentre, std::max(m_lensRadii.width(), m_lensRadii.height()));
        beam.setColorAt(0, withAlpha(seen, 0.55));
        beam.setColorAt(0.7, withAlpha(seen, 0.3));
        beam.setColorAt(1, withAlpha(seen, 0.05));
        painter.setBrush(beam);
        painter.drawEllipse(m_lensCentre, m_lensRadii.width(), m_lensRadii.height());
    }

    const double lights[]
        = {lightOfLevel(m_output.red), lightOfLevel(m_output.green), lightOfLevel(m_output.blue)};
    for (const Led &led : m_leds) {
        const double light = lights[led.channel];
        if (light <= 0)
            continue;
        const QColor lit = dimmed(kDieColours[led.channel], light);
        const double glowRadius = m_dieRadius * m_glowScale;
        QRadialGradient glow(led.centre, glowRadius);
        glow.setColorAt(0, withAlpha(lit, 0.7));
        glow.setColorAt(1, withAlpha(lit, 0));
        painter.setBrush(glow);
        painter.drawEllipse(led.centre, glowRadius * m_squeeze, glowRadius);

        QRadialGradient die(
            led.centre - QPointF(m_dieRadius * 0.2, m_dieRadius * 0.2), m_dieRadius);
        die.setColorAt(0, dimmed(QColor(255, 245, 245), light));
        die.setColorAt(0.45, lit);
        die.setColorAt(1, dimmed(kDieColours[led.channel], light * 0.35));
        painter.setBrush(die);
        painter.drawEllipse(led.centre, m_dieRadius * m_squeeze, m_dieRadius);
    }
}
