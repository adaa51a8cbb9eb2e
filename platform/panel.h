#pragma once

#include <QColor>
#include <QFrame>
#include <QGroupBox>

// The containers of the window, each with a colour of its own that fills its background.
// A panel has a raised bevel one pixel wide and starts in the system's button-face colour.
class Panel : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit Panel(QWidget *parent = nullptr);

    QColor color() const;
    void setColor(const QColor &color);
};

// A group box: an etched frame whose top runs through the middle of the caption, and the caption
// at the top left (8 pixels in) in the box's own font and font colour.
class GroupBox : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)

public:
    explicit GroupBox(QWidget *parent = nullptr);

    QColor color() const;
    void setColor(const QColor &color);
    QColor fontColor() const;
    void setFontColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
};
