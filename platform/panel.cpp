#include "panel.h"

#include <QPainter>

namespace {

// Sets a container's background colour; the children keep their own unless they show through.
void setBackgroundColor(QWidget &widget, const QColor &color)
{
    QPalette p = widget.palette();
    p.setColor(QPalette::Window, color);
    widget.setPalette(p);
    widget.setAutoFillBackground(true);
}

} // namespace

Panel::Panel(QWidget *parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setBackgroundColor(*this, palette().color(QPalette::Button));
}

QColor Panel::color() const
{
    return palette().color(QPalette::Window);
}

void Panel::setColor(const QColor &color)
{
    if (color != this->color())
        setBackgroundColor(*this, color);
}

GroupBox::GroupBox(QWidget *parent)
    : QGroupBox(parent)
{ }

QColor GroupBox::color() const
{
    return palette().color(QPalette::Window);
}

void GroupBox::setColor(const QColor &color)
{
    setBackgroundColor(*this, color);
}

QColor GroupBox::fontColor() const
{
    return palette().color(QPalette::WindowText);
}

void GroupBox::setFontColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void GroupBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));
    if (title().isEmpty())
        return;
    const QRect caption(8, 0, metrics.horizontalAdvance(title()), metrics.height());
    painter.fillRect(caption, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, title());
}
