#pragma once

#include <QColor>
#include <QWidget>

// A round lamp with a boolean Value: lit, an opaque red lens with a soft glow; unlit, the same
// red at a third of its strength. A raised outer and a lowered inner bevel, each a tenth of the
// smaller side wide, frame the lens, and a white reflection lies on it in both states. The
// background is the parent's colour.
class Lamp : public QWidget
{
    Q_OBJECT

public:
    explicit Lamp(QWidget *parent = nullptr);

    bool isLit() const { return m_value; }
    // Setting the value it already holds does nothing; a new value repaints the lamp.
    void setLit(bool value);

    QColor activeColor() const { return m_activeColor; }
    // Each of red, green and blue of the lit colour divided by 3.
    QColor inactiveColor() const;
    QColor lensColor() const { return m_value ? m_activeColor : inactiveColor(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_activeColor = QColor::fromRgba(0xFFFF0000u);
    bool m_value = false;
};
