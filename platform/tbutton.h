#pragma once

#include <QPushButton>

#include <functional>

// A push button with one click handler. A user's click runs it through the error guard;
// Click(), the programmatic click, runs it directly whether or not the button is enabled, so an
// error raised in the handler travels on to the caller.
class TButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TButton(QWidget *parent = nullptr);

    void setOnClick(std::function<void()> handler) { m_onClick = std::move(handler); }
    void Click();

private:
    std::function<void()> m_onClick;
};
