#pragma once

#include "clickable.h"

#include <QLabel>

// A static text that sizes itself to its text and may have a click handler. Its font colour is
// a property so that the window description can give it.
class Label : public Clickable<QLabel>
{
    Q_OBJECT
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)

public:
    explicit Label(QWidget *parent = nullptr);

    QColor fontColor() const;
    void setFontColor(const QColor &color);
    // Sets the text and sizes the label to it.
    void setText(const QString &text);

protected:
    // Sizes itself to its text again after a change of font.
    bool event(QEvent *event) override;
};
