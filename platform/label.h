#pragma once

#include "clickable.h"

#include <QLabel>

// A static text that sizes itself to its text and may have a click handler. Its font colour is
// a property so that the window description can give it. A decorative label, whose text no one
// can see (drawn in the colour behind it), is hidden from screen readers.
class Label : public Clickable<QLabel>
{
    Q_OBJECT
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(bool decorative READ isDecorative WRITE setDecorative)

public:
    explicit Label(QWidget *parent = nullptr);

    QColor fontColor() const;
    void setFontColor(const QColor &color);
    bool isDecorative() const { return m_decorative; }
    // Before a screen reader first meets the label, as the window description sets it.
    void setDecorative(bool decorative) { m_decorative = decorative; }
    // Sets the text and sizes the label to it.
    void setText(const QString &text);

protected:
    // Sizes itself to its text again after a change of font.
    bool event(QEvent *event) override;

private:
    bool m_decorative = false;
};
