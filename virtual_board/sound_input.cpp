#include "sound_input.h"

#ifdef LATAS_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>
#endif

#include <algorithm>

#ifdef LATAS_HAVE_MULTIMEDIA

namespace {

constexpr int kSampleRate = 8000;
// A microphone module amplifies: speech at a tenth of the full scale swings about 200 counts.
constexpr double kGain = 4.0;

uint16_t counts(double sample)
{
    return static_cast<uint16_t>(std::clamp(512.0 + sample * kGain * 511.0, 0.0, 1023.0));
}

} // namespace

struct SoundInput::Device
{
    // Looked up once the board first listens: asking for it starts the sound system, which
    // complains on standard error when there is no sound server.
    bool lookedUp = false;
    QAudioDevice input;
    QAudioFormat format;
    std::unique_ptr<QAudioSource> source;
    QIODevice *stream = nullptr;
    int samplesPerMs = 1;
    int inMs = 0;
    double lowest = 0;
    double highest = 0;
};

SoundInput::SoundInput(QObject *parent)
    : QObject(parent)
    , m_device(std::make_unique<Device>())
{ }

void SoundInput::lookUp()
{
    Device &device = *m_device;
    if (device.lookedUp)
        return;
    device.lookedUp = true;
    device.input = QMediaDevices::defaultAudioInput();
    if (device.input.isNull())
        return;
    device.format.setSampleRate(kSampleRate);
    device.format.setChannelCount(1);
    device.format.setSampleFormat(QAudioFormat::Int16);
    if (!device.input.isFormatSupported(device.format))
        device.format = device.input.preferredFormat();
    device.samplesPerMs = std::max(1, device.format.sampleRate() / 1000);
}

SoundInput::~SoundInput() = default;

QString SoundInput::description() const
{
    return m_device->input.description();
}

void SoundInput::setActive(bool active)
{
    if (active)
        lookUp();
    Device &device = *m_device;
    if (device.input.isNull() || active == (device.source != nullptr))
        return;
    if (!active) {
        device.source->stop();
        device.source.reset();
        device.stream = nullptr;
        return;
    }
    device.source = std::make_unique<QAudioSource>(device.input, device.format);
    device.stream = device.source->start();
    if (!device.stream) {
        device.source.reset();
        return;
    }
    device.inMs = 0;
    connect(device.stream, &QIODevice::readyRead, this, [this] {
        Device &device = *m_device;
        const QByteArray data = device.stream->readAll();
        const int frameBytes = device.format.bytesPerFrame();
        std::vector<VirtualBoard::Sound> sounds;
        for (qsizetype at = 0; at + frameBytes <= data.size(); at += frameBytes) {
            const double sample = device.format.normalizedSampleValue(data.constData() + at);
            if (device.inMs == 0)
                device.lowest = device.highest = sample;
            device.lowest = std::min(device.lowest, sample);
            device.highest = std::max(device.highest, sample);
            if (++device.inMs == device.samplesPerMs) {
                sounds.push_back({counts(device.lowest), counts(device.highest)});
                device.inMs = 0;
            }
        }
        if (!sounds.empty())
            emit heard(sounds);
    });
}

#else

struct SoundInput::Device
{
};

SoundInput::SoundInput(QObject *parent)
    : QObject(parent)
{ }

SoundInput::~SoundInput() = default;

QString SoundInput::description() const
{
    return {};
}

void SoundInput::setActive(bool) { }

void SoundInput::lookUp() { }

#endif
