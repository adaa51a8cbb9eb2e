#pragma once

#include "command_codes.h"
#include "scheduler.h"
#include "serial_device.h"
#include "tcomport.h"
#include "ttimer.h"
#include "ui_Unit1.h"

#include <QMainWindow>

#include <memory>

// The program's one window. Its controls come from the window description (Unit1.ui); the
// non-visual components (the port and the five timers) are members here. All run-time state
// lives in the controls. Every handler is a few lines in the order of the behaviour it carries
// out; a send that fails raises EComPort and leaves the handler at that point.
class TForm1 : public QMainWindow, public Ui::TForm1
{
    Q_OBJECT

public:
    // The scheduler times the five timers; the device is the port's OS backend.
    explicit TForm1(Scheduler &scheduler = Scheduler::qt(),
                    std::unique_ptr<serial::Device> device = serial::makeDevice(),
                    QWidget *parent = nullptr);
    ~TForm1() override;

    TComPort *const ComPort1;
    TTimer Timer1;
    TTimer Timer2;
    TTimer Timer3;
    TTimer Timer4;
    TTimer Timer5;

    // Window
    void FormCreate();
    // Menu, pictures and the credit label
    void Salir1Click();
    void ManualdelUsuario1Click();
    void Teoria1Click();
    void Acercade1Click();
    void Image2Click();
    void Image3Click();
    void Image4Click();
    void Label1Click();
    // Controller link
    void Button1Click();
    void Button2Click();
    void Timer1Timer();
    void Button17Click();
    // Channel steps
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    // Presets
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();
    void Button13Click();
    void Button18Click();
    void Button19Click();
    void Button20Click();
    // Sequences and controller modes
    void Button14Click();
    void Timer2Timer();
    void Timer3Timer();
    void Timer4Timer();
    void Timer5Timer();
    void Button15Click();
    void Button16Click();
    void Button21Click();
    void Button23Click();
    void Button22Click();

private:
    struct Preset;
    struct Step;

    void bindEvents();
    void send(Command command);
    void applyPreset(const Preset &preset);
    void step(const Step &step);
};

// The one instance, once it is created.
extern TForm1 *Form1;
