#include "picture.h"

#include "accessibility.h"

#include <QHash>
#include <QPainter>

#include <QSvgRenderer>
#include <algorithm>

namespace {

QImage render(const QString &source)
{
    if (!source.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return QImage(source);
    QSvgRenderer renderer(source);
    if (!renderer.isValid())
        return QImage();
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// Pictures by source and greyness, drawn once for all the controls that show them.
QImage sharedPicture(const QString &source, bool greyscale)
{
    static QHash<QString, QImage> pictures;
    const QString key = (greyscale ? QStringLiteral("grey:") : QStringLiteral("colour:")) + source;
    auto found = pictures.constFind(key);
    if (found != pictures.constEnd())
        return *found;
    QImage picture = greyscale
        ? sharedPicture(source, false).convertToFormat(QImage::Format_Grayscale8)
        : render(source);
    pictures.insert(key, picture);
    return picture;
}

} // namespace

Picture::Picture(QWidget *parent)
    : Clickable<QWidget>(parent)
{
    Accessibility::installInterfaces();
}

void Picture::setSource(const QString &source)
{
    m_source = source;
    load();
}

void Picture::setGreyscale(bool greyscale)
{
    if (greyscale == m_greyscale)
        return;
    m_greyscale = greyscale;
    load();
}

void Picture::setBand(const QColor &colour)
{
    if (colour == m_band)
        return;
    m_band = colour;
    update();
}

void Picture::setFramed(bool framed)
{
    if (framed == m_framed)
        return;
    m_framed = framed;
    update();
}

void Picture::setMarked(bool marked)
{
    if (marked == m_marked)
        return;
    m_marked = marked;
    update();
}

void Picture::load()
{
    m_picture = m_source.isEmpty() ? QImage() : sharedPicture(m_source, m_greyscale);
    update();
}

void Picture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_picture);
    }
    // Every size from the control's own, so that the marks scale with it.
    const int line = std::max(2, width() / 40);
    if (m_band.isValid()) {
        const int bandHeight = std::max(4, height() / 10);
        const QRect bandRect(0, height() - bandHeight, width(), bandHeight);
        painter.fillRect(bandRect, m_band);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
        painter.drawRect(bandRect.adjusted(0, 0, -1, -1));
    }
    if (m_framed) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), line, Qt::SolidLine,
            Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(line / 2.0, line / 2.0, -line / 2.0, -line / 2.0));
    }
    if (m_marked) {
        // A triangle pointing at the picture from its left edge.
        const qreal size = std::max(6, height() / 8);
        const qreal middle = height() / 2.0;
        const QPointF corners[] = {{0, middle - size}, {size, middle}, {0, middle + size}};
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawPolygon(corners, 3);
    }
}
