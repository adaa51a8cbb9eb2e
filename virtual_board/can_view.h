#pragma once

#include "light_show.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

// The LED can picture of the main window with its LEDs lit by the board's output. Each channel's
// level goes through the firmware's brightness curve to the light its LEDs give (the PWM duty),
// and that light is shown as the screen would show it, so the picture looks as the can would.
class CanView : public QWidget
{
    Q_OBJECT

public:
    explicit CanView(QWidget *parent = nullptr);

    void setOutput(Rgb output);
    Rgb output() const { return m_output; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Led
    {
        QPointF centre; // in the picture's coordinates
        int channel; // 0 red, 1 green, 2 blue
    };

    void loadPicture();
    QRectF pictureRect() const;

    QByteArray m_unlitPicture; // the picture with its LEDs dark
    QSizeF m_pictureSize;
    QList<Led> m_leds;
    double m_dieRadius = 0;
    double m_squeeze = 1; // an LED's width over its height
    double m_glowScale = 1; // the glow's radius over the die's
    QPointF m_lensCentre;
    QSizeF m_lensRadii;
    QPixmap m_background; // m_unlitPicture drawn at the widget's size
    Rgb m_output {0, 0, 0};
};

// The light of a channel level as a fraction of full: the PWM duty that the brightness curve
// gives the level.
double lightOfLevel(uint8_t level);
// A channel's light on the screen: the sRGB value (0..255) that shows that fraction of full
// light.
int screenValue(double light);
// The colour the can's light has for the eye.
QColor colourAsSeen(Rgb output);
