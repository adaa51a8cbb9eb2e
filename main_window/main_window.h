#pragma once

#include "command_codes.h"
#include "port_list.h"
#include "scheduler.h"
#include "serial_device.h"
#include "timer.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

class ComPort;
class ComPortError;
struct PortSetup;
struct Preset;

namespace Ui {
class MainWindow;
}

// The program's one window. Its controls come from the window description (main_window.ui) and
// stay its own; the non-visual components (the port and the five timers) are its children, found
// by their names as the controls are. All run-time state lives in the controls. Every handler is
// a few lines in the order of the behaviour it carries out; a send hands its code to the port's
// output and goes on, and a send that fails at once (the port not open, the line known to be
// stalled, a second of the line already waiting) raises ComPortError and leaves the handler at
// that point. A failure the output finds later is boxed as the link's own (reportLinkFailure).
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The scheduler times the five timers; the device is the port's OS backend.
    explicit MainWindow(Scheduler &scheduler = Scheduler::qt(),
        std::unique_ptr<serial::Device> device = serial::makeDevice(), QWidget *parent = nullptr);
    ~MainWindow() override;

    // The port that "Activar" opens: "COM1" unless the start names another.
    void setPortName(const QString &portName);
    // Where the port dialog finds its ports: the system's serial ports and the announced boards
    // (serial::listPortsWithAnnounced) unless another list is given.
    void setPortList(std::function<std::vector<serial::PortEntry>()> listPorts);
    // The user manual that "Manual del Usuario" opens in the browser: the one installed with the
    // program (UserManual::find) unless another is given; empty when there is none.
    void setUserManual(const QString &file);

signals:
    // The port has opened ("Activar", or "OK" in the port dialog on an open link), under this name.
    void portOpened(const QString &portName);

private:
    struct Step;

    void bindEvents();
    void send(Command command);
    void applyPreset(const Preset &preset);
    void step(const Step &step);
    void applyPortSetup(const PortSetup &setup);
    void reportLinkFailure(const ComPortError &error);

    // Menu, pictures and the credit label
    void quit();
    void showManual();
    void onManualAnswered(bool opened);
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

    std::unique_ptr<Ui::MainWindow> m_ui;
    Scheduler &m_scheduler;
    ComPort *const m_comPort;
    std::function<std::vector<serial::PortEntry>()> m_listPorts;
    QString m_userManual;
    Timer m_unlockTimer;
    Timer m_blackStepTimer;
    Timer m_redStepTimer;
    Timer m_greenStepTimer;
    Timer m_blueStepTimer;
};
