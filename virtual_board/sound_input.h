#pragma once

#include "virtual_board.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

// The computer's default audio input as the board's microphone. While it is active, each
// millisecond of sound becomes the lowest and highest sample that the board's A0 would read from
// a microphone module biased at mid-supply. Without Qt Multimedia or without an input device
// there is nothing to hear, which is no error: the slider "Nivel de sonido" stands in. The
// device is looked up when the board first listens and opened only while it listens, so an idle
// board records nothing and, without a sound server, says nothing about it.
class SoundInput : public QObject
{
    Q_OBJECT

public:
    explicit SoundInput(QObject *parent = nullptr);
    ~SoundInput() override;

    // The input's name; empty when there is none or the board has not listened yet.
    QString description() const;
    void setActive(bool active);

signals:
    void heard(const std::vector<VirtualBoard::Sound> &sounds);

private:
    void lookUp();

    struct Device;
    std::unique_ptr<Device> m_device;
};
