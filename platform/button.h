#pragma once

#include <QPushButton>

#include <functional>

// A push button with one click handler. A user's click runs it through the error guard;
// performClick(), the programmatic click, runs it directly whether or not the button is enabled,
// so an error raised in the handler travels on to the caller. Enter presses a focused button as
// Space does (QPushButton does so only in dialogs).
class Button : public QPushButton
{
    Q_OBJECT

public:
    explicit Button(QWidget *parent = nullptr);

    void setOnClick(std::function<void()> handler) { m_onClick = std::move(handler); }
    void performClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onClick;
};
