#include "button.h"

#include "error_box.h"

Button::Button(QWidget *parent)
    : QPushButton(parent)
{
    // Like the stored form's buttons, a press never becomes the dialog-style default.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { performClick(); }); });
}

void Button::performClick()
{
    if (m_onClick)
        m_onClick();
}
