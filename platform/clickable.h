#pragma once

#include "error_box.h"

#include <QMouseEvent>

#include <functional>

// Gives a widget a click handler: a left-button press and release inside it runs the handler
// through the error guard, as a user's click on a label or a picture does. A handler may take the
// keyboard modifiers held at the click (a Ctrl+click).
template<class Base> class Clickable : public Base
{
public:
    using Base::Base;

    void setOnClick(std::function<void()> handler)
    {
        m_onClick = [handler = std::move(handler)](Qt::KeyboardModifiers) { handler(); };
    }
    void setOnClick(std::function<void(Qt::KeyboardModifiers)> handler)
    {
        m_onClick = std::move(handler);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        Base::mouseReleaseEvent(event);
        if (m_onClick && event->button() == Qt::LeftButton
            && this->rect().contains(event->position().toPoint())) {
            ErrorBox::guard([this, modifiers = event->modifiers()] { m_onClick(modifiers); });
        }
    }

private:
    std::function<void(Qt::KeyboardModifiers)> m_onClick;
};
