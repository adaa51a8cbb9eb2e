#pragma once

#include "controls.h"
#include "port_list.h"
#include "scheduler.h"
#include "serial_device.h"

#include <QColor>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

class Button;
class Can;
class Channels;
class Picture;
struct PortSetup;

namespace Ui {
class MainWindow;
}

// The program's one window. Its controls come from the window description (main_window.ui) and
// stay its own. It shows one can of the four channels (Channels) and hands the user's actions to
// the selected cans: the level boxes, "Color Resultante", the two lamps and the port dialog are
// the shown can's, every control that sends acts on the selection. The state lives in the cans;
// the controls show it. A send that fails at once ends the handler that sent; a failure a port's
// output finds later is boxed as that port's own (reportLinkFailure).
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Shows the channels, which outlive it.
    explicit MainWindow(Channels &channels, QWidget *parent = nullptr);
    // Shows channels of its own: the scheduler times their timers, the device is channel 1's
    // port's OS backend.
    explicit MainWindow(Scheduler &scheduler = Scheduler::qt(),
        std::unique_ptr<serial::Device> device = serial::makeDevice(), QWidget *parent = nullptr);
    ~MainWindow() override;

    Channels &channels() const { return m_channels; }

    // The port that "Activar" opens on channel 1: "COM1" unless the start names another.
    void setPortName(const QString &portName);
    // Where the port dialog finds its ports: the system's serial ports and the announced boards
    // (serial::listPortsWithAnnounced) unless another list is given.
    void setPortList(std::function<std::vector<serial::PortEntry>()> listPorts);
    // The user manual that "Manual del Usuario" opens in the browser: the one installed with the
    // program (UserManual::find) unless another is given; empty when there is none.
    void setUserManual(const QString &file);

signals:
    // Channel 1's port has opened ("Activar", or "OK" in the port dialog on an open link), under
    // this name.
    void portOpened(const QString &portName);

private:
    // The buttons that send, each with its control.
    std::vector<std::pair<Button *, Control>> sendingButtons() const;
    Picture *channelPicture(int number) const;

    void bindEvents();
    void bindShortcuts();
    void watch(Can &can);
    void applyPortSetup(const PortSetup &setup);
    void reportLinkFailure(const Can &can, const QString &message, const QString &hint);

    // Showing the cans
    void showCan();
    void showLevels();
    void showMix();
    void showUnlocked();
    void showConnection();
    void showPcSequence();
    void showChannelPicture(int number);
    void showChannelPictures();

    // Menu, pictures and the credit label
    void quit();
    void showManual();
    void onManualAnswered(bool opened);
    void showTheory();
    void showAbout();
    void clickChannelPicture(int number, Qt::KeyboardModifiers modifiers);
    void toggleLetterBoxes();
    // The controller link
    void selectPort();
    // Every control that sends: its action on the selected cans.
    void press(Control control);

    Channels &m_channels;
    std::unique_ptr<Ui::MainWindow> m_ui;
    std::function<std::vector<serial::PortEntry>()> m_listPorts;
    QString m_userManual;
    // "Color Resultante" before the shown can's lights were ever set.
    QColor m_unsetMixColour;
    QString m_unsetMixName;
};
