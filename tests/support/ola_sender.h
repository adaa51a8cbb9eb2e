#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

namespace ola::client {
class StreamingClient;
}

// A DMX console for tests and benchmarks: sends frames into a universe through olad on the given
// port with OLA's client library.
class OlaSender
{
public:
    explicit OlaSender(quint16 oladPort);
    ~OlaSender();

    OlaSender(const OlaSender &) = delete;
    OlaSender &operator=(const OlaSender &) = delete;

    // Connects to olad; false when it does not answer.
    bool connect();
    // One frame of the given values from channel 1 on; false when olad is not reached.
    bool send(unsigned universe, const std::vector<quint8> &values);

private:
    const quint16 m_port;
    std::unique_ptr<ola::client::StreamingClient> m_client;
};
