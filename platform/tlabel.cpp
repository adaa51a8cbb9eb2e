#include "tlabel.h"

TLabel::TLabel(QWidget *parent)
    : Clickable<QLabel>(parent)
{
}

QColor TLabel::fontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TLabel::setFontColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

bool TLabel::event(QEvent *event)
{
    const bool handled = Clickable<QLabel>::event(event);
    if (event->type() == QEvent::FontChange)
        adjustSize();
    return handled;
}

void TLabel::setText(const QString &text)
{
    QLabel::setText(text);
    adjustSize();
}
