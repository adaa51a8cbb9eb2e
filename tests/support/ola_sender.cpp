#include "ola_sender.h"

#include <ola/DmxBuffer.h>
#include <ola/client/StreamingClient.h>

OlaSender::OlaSender(quint16 oladPort)
    : m_port(oladPort)
{ }

OlaSender::~OlaSender() = default;

bool OlaSender::connect()
{
    ola::client::StreamingClient::Options options;
    // Never an olad of its own: the test's, or none.
    options.auto_start = false;
    options.server_port = m_port;
    m_client = std::make_unique<ola::client::StreamingClient>(options);
    if (m_client->Setup())
        return true;
    m_client.reset();
    return false;
}

bool OlaSender::send(unsigned universe, const std::vector<quint8> &values)
{
    if (!m_client)
        return false;
    ola::DmxBuffer buffer;
    buffer.Set(values.data(), unsigned(values.size()));
    return m_client->SendDmx(universe, buffer);
}
