#pragma once

#include <QWidget>

class ComPort;

// The connection lamp: a round red lamp, 15 x 15 in the middle of its 25 x 25 area, with no
// background of its own. Lit (bright red with a highlight) while its port is open, dark red
// otherwise. It follows every open and close of the port it is bound to.
class ConnectionLamp : public QWidget
{
    Q_OBJECT

public:
    explicit ConnectionLamp(QWidget *parent = nullptr);

    // Binds the lamp to a port; it takes the port's present state at once.
    void setPort(ComPort *port);
    bool isLit() const { return m_lit; }

    static QColor litColor() { return QColor(255, 0, 0); }
    static QColor darkColor() { return QColor(128, 0, 0); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setLit(bool lit);

    bool m_lit = false;
};
