#include "tbutton.h"

#include "error_box.h"

TButton::TButton(QWidget *parent)
    : QPushButton(parent)
{
    // Like the stored form's buttons, a press never becomes the dialog-style default.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { Click(); }); });
}

void TButton::Click()
{
    if (m_onClick)
        m_onClick();
}
