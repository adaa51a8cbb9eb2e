#include "button.h"

#include "error_box.h"

#include <QKeyEvent>

Button::Button(QWidget *parent)
    : QPushButton(parent)
{
    // A press never makes it the dialog-style default button.
    setAutoDefault(false);
    connect(
        this, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { performClick(); }); });
}

void Button::performClick()
{
    if (m_onClick)
        m_onClick();
}

void Button::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // One press per key stroke, as Space gives; click() goes through the error guard.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}
