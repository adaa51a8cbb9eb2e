#pragma once

#include <QTimer>
#include <QWidget>

#include <chrono>

// A round red lamp with a boolean value; setting the value it already holds does nothing, a new
// value repaints the lamp. It has one of two looks:
// - Bevelled (the default) fills the control: a raised outer and a lowered inner bevel, each a
//   tenth of the smaller side wide, frame the lens; lit, an opaque red lens with a soft glow;
//   unlit, the same red at a third of its strength; a white reflection lies on the lens in both
//   states. The background is the parent's colour.
// - Ringed is a lamp six tenths of the smaller side wide in the middle of the control, with no
//   background of its own: a grey and white ring around the lens; lit, bright red with a
//   highlight; unlit, dark red.
// A lamp can blink, to say that something is under way: it then shows its lit and its unlit look
// in turn, kBlinkTime each, starting with the look its value does not have, whatever its value;
// when it stops it shows its value again. The value and isLit() are not touched by it.
// A screen reader meets it as a status indicator and hears its state as its description: the one
// given for lit or for unlit, which follows every change of value, and while it blinks the one
// given for blinking, where there is one.
class Lamp : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(Look look READ look WRITE setLook)
    Q_PROPERTY(QString litDescription READ litDescription WRITE setLitDescription)
    Q_PROPERTY(QString unlitDescription READ unlitDescription WRITE setUnlitDescription)
    Q_PROPERTY(bool blinking READ isBlinking WRITE setBlinking)
    Q_PROPERTY(QString blinkingDescription READ blinkingDescription WRITE setBlinkingDescription)

public:
    enum Look { Bevelled, Ringed };
    Q_ENUM(Look)

    static constexpr std::chrono::milliseconds kBlinkTime {250};

    explicit Lamp(QWidget *parent = nullptr);

    bool isLit() const { return m_lit; }
    void setLit(bool lit);
    bool isBlinking() const { return m_blinkTimer.isActive(); }
    void setBlinking(bool blinking);
    // The look it shows now: its value, or while it blinks the look of the moment.
    bool showsLit() const { return m_lit != m_blinkInverted; }
    Look look() const { return m_look; }
    void setLook(Look look);
    QString litDescription() const { return m_litDescription; }
    void setLitDescription(const QString &description);
    QString unlitDescription() const { return m_unlitDescription; }
    void setUnlitDescription(const QString &description);
    QString blinkingDescription() const { return m_blinkingDescription; }
    void setBlinkingDescription(const QString &description);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintBevelled(QPainter &painter) const;
    void paintRinged(QPainter &painter) const;
    void describeState();
    void blink();

    Look m_look = Bevelled;
    bool m_lit = false;
    QString m_litDescription;
    QString m_unlitDescription;
    QString m_blinkingDescription;
    QTimer m_blinkTimer;
    bool m_blinkInverted = false; // showing the look its value does not have
};
