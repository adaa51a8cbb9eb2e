#include "label.h"

#include "accessibility.h"

Label::Label(QWidget *parent)
    : Clickable<QLabel>(parent)
{
    Accessibility::installInterfaces();
}

QColor Label::fontColor() const
{
    return palette().color(QPalette::WindowText);
}

void Label::setFontColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

bool Label::event(QEvent *event)
{
    const bool handled = Clickable<QLabel>::event(event);
    if (event->type() == QEvent::FontChange)
        adjustSize();
    return handled;
}

void Label::setText(const QString &text)
{
    QLabel::setText(text);
    adjustSize();
}
