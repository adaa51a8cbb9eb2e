#pragma once

#include "clickable.h"

#include <QImage>
#include <QString>
#include <QWidget>

// A picture drawn stretched to fill the control, each axis scaled on its own. The picture comes
// from a file or resource (an SVG is drawn at its own size first), optionally in greyscale;
// controls that show the same picture share one copy. A screen reader meets it as a graphic.
class Picture : public Clickable<QWidget>
{
    Q_OBJECT
    Q_PROPERTY(QString source READ source WRITE setSource)
    Q_PROPERTY(bool greyscale READ greyscale WRITE setGreyscale)

public:
    explicit Picture(QWidget *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    bool greyscale() const { return m_greyscale; }
    void setGreyscale(bool greyscale);

    const QImage &picture() const { return m_picture; }

    // A band of this colour across the picture's foot; none when the colour is invalid.
    QColor band() const { return m_band; }
    void setBand(const QColor &colour);
    // A frame around the picture, in the highlight colour (a selected item).
    bool isFramed() const { return m_framed; }
    void setFramed(bool framed);
    // A mark at the picture's side (the item shown).
    bool isMarked() const { return m_marked; }
    void setMarked(bool marked);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load();

    QString m_source;
    bool m_greyscale = false;
    QImage m_picture;
    QColor m_band;
    bool m_framed = false;
    bool m_marked = false;
};
