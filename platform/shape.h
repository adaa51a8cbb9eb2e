#pragma once

#include <QColor>
#include <QWidget>

// A rectangle or ellipse with a black pen one pixel wide and a solid brush (white unless given).
class Shape : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor brushColor READ brushColor WRITE setBrushColor)
    Q_PROPERTY(bool ellipse READ ellipse WRITE setEllipse)

public:
    explicit Shape(QWidget *parent = nullptr);

    QColor brushColor() const { return m_brush; }
    void setBrushColor(const QColor &color);
    bool ellipse() const { return m_ellipse; }
    void setEllipse(bool ellipse);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_brush = Qt::white;
    bool m_ellipse = false;
};
