#include "picture.h"

#include "accessibility.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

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
    m_greyscale = greyscale;
    load();
}

void Picture::load()
{
    m_picture = m_source.isEmpty() ? QImage() : sharedPicture(m_source, m_greyscale);
    update();
}

void Picture::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_picture);
}
