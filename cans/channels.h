#pragma once

#include "can.h"
#include "controls.h"
#include "scheduler.h"
#include "serial_device.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The four channels of "Seleccion de Canal", each a can of its own (Can), with the one the window
// shows and the selection that its controls act on. The shown channel is always selected; the
// selection is never empty. Channel 1 starts shown and selected alone.
class Channels : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCount = 4;
    using MakeDevice = std::function<std::unique_ptr<serial::Device>()>;

    // Channel 1's board is reached through `first`; the others through devices from `more`.
    Channels(Scheduler &scheduler, std::unique_ptr<serial::Device> first,
        MakeDevice more = serial::makeDevice, QObject *parent = nullptr);
    ~Channels() override;

    // What times the cans' timers.
    Scheduler &scheduler() const { return m_scheduler; }

    // The can of channel `number`, 1 to kCount.
    Can &can(int number) const;
    Can &shownCan() const { return can(m_shown); }
    int shown() const { return m_shown; }
    bool isSelected(int number) const;
    std::vector<int> selection() const;

    // A plain click on the channel's picture: shows it and selects it alone.
    void show(int number);
    // A Ctrl+click: adds the channel to the selection, showing it, or takes it out (the last one
    // selected stays; the shown one, taken out, hands the view to the first selected).
    void toggleSelected(int number);
    // Every channel that has a board, and the shown one.
    void selectAll();

    // Presses the control on every selected can that has a board and accepts it, in channel
    // order and in this turn of the event loop: a can whose action fails does not stop the
    // others. Raises the failures at the end, one as it was, several as one Exceptions. With no
    // selected can that has a board, raises why.
    void press(Control control);
    // The same on one channel alone, whatever is selected.
    void pressOn(int number, Control control);

    // The channel whose board is on that port (another name of the same device included),
    // leaving out `except`; 0 when none is.
    int channelOnPort(const QString &portName, int except) const;

signals:
    void shownChanged(int number);
    void selectionChanged();

private:
    void updateNaming();
    void pressAll(const std::vector<Can *> &cans, Control control);

    Scheduler &m_scheduler;
    std::array<Can *, kCount> m_cans {}; // children of this object
    int m_shown = 1;
    std::array<bool, kCount> m_selected {true, false, false, false};
};
