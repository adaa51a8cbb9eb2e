#pragma once

#include "com_port.h"
#include "command_codes.h"
#include "scheduler.h"
#include "serial_device.h"
#include "timer.h"
#include "ui_main_window.h"

#include <QMainWindow>

#include <memory>

// The program's one window. Its controls come from the window description (main_window.ui); the
// non-visual components (the port and the five timers) are members here. All run-time state
// lives in the controls. Every handler is a few lines in the order of the behaviour it carries
// out; a send that fails raises ComPortError and leaves the handler at that point.
class MainWindow : public QMainWindow, public Ui::MainWindow
{
    Q_OBJECT

public:
    // The scheduler times the five timers; the device is the port's OS backend.
    explicit MainWindow(Scheduler &scheduler = Scheduler::qt(),
        std::unique_ptr<serial::Device> device = serial::makeDevice(), QWidget *parent = nullptr);

    ComPort *const comPort;
    Timer unlockTimer;
    Timer blackStepTimer;
    Timer redStepTimer;
    Timer greenStepTimer;
    Timer blueStepTimer;

    // Menu, pictures and the credit label
    void quit();
    void showManual();
    void showTheory();
    void showAbout();
    void showChannel2Unavailable();
    void showChannel3Unavailable();
    void showChannel4Unavailable();
    void toggleLetterBoxes();
    // Controller link
    void selectPort();
    void activate();
    void onUnlockTick();
    void resetController();
    // Channel steps
    void stepRedUp();
    void stepRedDown();
    void stepGreenUp();
    void stepGreenDown();
    void stepBlueUp();
    void stepBlueDown();
    // Presets
    void presetBlack();
    void presetRed();
    void presetGreen();
    void presetBlue();
    void presetWhite();
    void presetFuchsia();
    void presetYellow();
    void presetAqua();
    // Sequences and controller modes
    void togglePcSequence();
    void onBlackStepTick();
    void onRedStepTick();
    void onGreenStepTick();
    void onBlueStepTick();
    void startSequence1();
    void startSequence2();
    void startSequence3();
    void startSequence4();
    void startAudioRhythm();

private:
    struct Preset;
    struct Step;

    void bindEvents();
    void send(Command command);
    void applyPreset(const Preset &preset);
    void step(const Step &step);
};
