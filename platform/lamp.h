#pragma once

#include <QWidget>

// A round red lamp with a boolean value; setting the value it already holds does nothing, a new
// value repaints the lamp. It has one of two looks:
// - Bevelled (the default) fills the control: a raised outer and a lowered inner bevel, each a
//   tenth of the smaller side wide, frame the lens; lit, an opaque red lens with a soft glow;
//   unlit, the same red at a third of its strength; a white reflection lies on the lens in both
//   states. The background is the parent's colour.
// - Ringed is a lamp six tenths of the smaller side wide in the middle of the control, with no
//   background of its own: a grey and white ring around the lens; lit, bright red with a
//   highlight; unlit, dark red.
// A screen reader meets it as a status indicator and hears its state as its description: the one
// given for lit or for unlit, which follows every change of value.
class Lamp : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(Look look READ look WRITE setLook)
    Q_PROPERTY(QString litDescription READ litDescription WRITE setLitDescription)
    Q_PROPERTY(QString unlitDescription READ unlitDescription WRITE setUnlitDescription)

public:
    enum Look { Bevelled, Ringed };
    Q_ENUM(Look)

    explicit Lamp(QWidget *parent = nullptr);

    bool isLit() const { return m_lit; }
    void setLit(bool lit);
    Look look() const { return m_look; }
    void setLook(Look look);
    QString litDescription() const { return m_litDescription; }
    void setLitDescription(const QString &description);
    QString unlitDescription() const { return m_unlitDescription; }
    void setUnlitDescription(const QString &description);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintBevelled(QPainter &painter) const;
    void paintRinged(QPainter &painter) const;
    void describeState();

    Look m_look = Bevelled;
    bool m_lit = false;
    QString m_litDescription;
    QString m_unlitDescription;
};
