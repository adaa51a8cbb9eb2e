#include "dmx_input.h"

#include <ola/Callback.h>
#include <ola/DmxBuffer.h>
#include <ola/client/OlaClient.h>
#include <ola/io/SelectServer.h>
#include <ola/network/TCPSocket.h>

#include <QMetaObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// OLA's side: the connection to olad and the registration, all on OLA's thread. What it learns
// goes to the DmxInput by its post() functions.
class DmxInput::Client
{
public:
    static constexpr std::chrono::milliseconds kConnectTimeout {2000};

    Client(DmxInput &input)
        : m_input(input)
    { }

    // The thread's body: until stop().
    void run()
    {
        connect();
        m_server.Run();
        drop();
    }

    // From any thread.
    void stop() { m_server.Execute(ola::NewSingleCallback(this, &Client::terminate)); }

private:
    void terminate() { m_server.Terminate(); }

    // A non-blocking connect, finished in the loop: nothing here waits for olad.
    void connect()
    {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket < 0) {
            failed(errno);
            return;
        }
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_input.m_oladPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
            connected(socket);
        } else if (errno == EINPROGRESS) {
            m_connecting = std::make_unique<ola::io::UnmanagedFileDescriptor>(socket);
            m_connecting->SetOnWritable(ola::NewCallback(this, &Client::connectDecided));
            m_server.AddWriteDescriptor(m_connecting.get());
            m_connectTimeout = m_server.RegisterSingleTimeout(unsigned(kConnectTimeout.count()),
                ola::NewSingleCallback(this, &Client::connectTimedOut));
        } else {
            const int error = errno;
            ::close(socket);
            failed(error);
        }
    }

    void connectDecided()
    {
        const int socket = stopConnecting();
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = errno;
        if (error == 0) {
            connected(socket);
        } else {
            ::close(socket);
            failed(error);
        }
    }

    // olad's queue of new clients is full: it hangs.
    void connectTimedOut()
    {
        m_connectTimeout = ola::thread::INVALID_TIMEOUT;
        ::close(stopConnecting());
        failed(ETIMEDOUT);
    }

    // Ends the wait for a connect; returns its socket.
    int stopConnecting()
    {
        const int socket = m_connecting->WriteDescriptor();
        m_server.RemoveWriteDescriptor(m_connecting.get());
        m_connecting.reset();
        if (m_connectTimeout != ola::thread::INVALID_TIMEOUT)
            m_server.RemoveTimeout(m_connectTimeout);
        m_connectTimeout = ola::thread::INVALID_TIMEOUT;
        return socket;
    }

    void failed(int error)
    {
        m_input.post(Event::Unavailable, QString::fromLocal8Bit(std::strerror(error)));
        retryLater();
    }

    void connected(int socket)
    {
        m_socket = std::make_unique<ola::network::TCPSocket>(socket);
        m_server.AddReadDescriptor(m_socket.get());
        m_client = std::make_unique<ola::client::OlaClient>(m_socket.get());
        m_client->Setup();
        // OLA's client runs its close handler once olad closes, which deletes it; a client
        // dropped before that forgets it without deleting it, so this one deletes it then.
        m_onClose = ola::NewSingleCallback(this, &Client::closed);
        m_client->SetCloseHandler(m_onClose);
        m_client->SetDMXCallback(ola::NewCallback(this, &Client::received));
        m_client->RegisterUniverse(m_input.m_universe, ola::client::REGISTER,
            ola::NewSingleCallback(this, &Client::registered));
    }

    void registered(const ola::client::Result &result)
    {
        if (result.Success()) {
            m_input.post(Event::Registered, {});
            return;
        }
        m_input.post(Event::Refused, QString::fromStdString(result.Error()));
        // Not from inside OLA's callback: the client goes once it has returned.
        m_server.Execute(ola::NewSingleCallback(this, &Client::dropAndRetry));
    }

    // olad closed the connection (or a send to it failed).
    void closed()
    {
        m_onClose = nullptr;
        m_input.post(Event::Lost, {});
        m_server.Execute(ola::NewSingleCallback(this, &Client::dropAndRetry));
    }

    void received(const ola::client::DMXMetadata &metadata, const ola::DmxBuffer &buffer)
    {
        if (metadata.universe != m_input.m_universe)
            return;
        DmxFrame frame {};
        unsigned int length = frame.size();
        buffer.Get(frame.data(), &length);
        m_input.post(frame);
    }

    void drop()
    {
        if (m_connecting)
            ::close(stopConnecting());
        if (m_socket && m_socket->ValidReadDescriptor())
            m_server.RemoveReadDescriptor(m_socket.get());
        m_client.reset();
        delete m_onClose;
        m_onClose = nullptr;
        m_socket.reset();
    }

    void dropAndRetry()
    {
        drop();
        retryLater();
    }

    void retryLater()
    {
        m_server.RegisterSingleTimeout(
            unsigned(kRetryInterval.count()), ola::NewSingleCallback(this, &Client::connect));
    }

    DmxInput &m_input;
    ola::io::SelectServer m_server;
    std::unique_ptr<ola::io::UnmanagedFileDescriptor> m_connecting;
    ola::thread::timeout_id m_connectTimeout = ola::thread::INVALID_TIMEOUT;
    std::unique_ptr<ola::network::TCPSocket> m_socket;
    std::unique_ptr<ola::client::OlaClient> m_client;
    // The close handler given to m_client, until it has run.
    ola::SingleUseCallback0<void> *m_onClose = nullptr;
};

DmxInput::DmxInput(
    unsigned universe, const DmxAddresses &addresses, quint16 oladPort, QObject *parent)
    : QObject(parent)
    , m_universe(universe)
    , m_addresses(addresses)
    , m_oladPort(oladPort)
    , m_log(writeToStandardError)
{
    qRegisterMetaType<DmxFixtureState>();
}

DmxInput::~DmxInput()
{
    if (m_thread.joinable()) {
        m_client->stop();
        m_thread.join();
    }
}

void DmxInput::start()
{
    if (m_thread.joinable())
        return;
    m_client = std::make_unique<Client>(*this);
    m_thread = std::thread([client = m_client.get()] { client->run(); });
}

void DmxInput::post(const DmxFrame &frame)
{
    const std::lock_guard lock(m_frameMutex);
    m_newest = frame;
    ++m_framesReceived;
    if (m_frameWaiting)
        return;
    m_frameWaiting = true;
    QMetaObject::invokeMethod(this, &DmxInput::takeFrame, Qt::QueuedConnection);
}

void DmxInput::post(Event event, const QString &detail)
{
    QMetaObject::invokeMethod(
        this, [this, event, detail] { handle(event, detail); }, Qt::QueuedConnection);
}

void DmxInput::takeFrame()
{
    DmxFrame frame;
    {
        const std::lock_guard lock(m_frameMutex);
        frame = m_newest;
        m_frameWaiting = false;
    }
    for (const DmxFixtureState &state : fixturesIn(frame, m_addresses)) {
        std::optional<DmxFixtureState> &last = m_last[state.channel - 1];
        if (last == state)
            continue;
        last = state;
        emit fixtureChanged(state);
    }
}

void DmxInput::handle(Event event, const QString &detail)
{
    const QString universe = QString::number(m_universe);
    switch (event) {
    case Event::Registered:
        if (m_link == Link::Waiting)
            m_log(QStringLiteral("DMX: olad is back; universe %1 registered again").arg(universe));
        m_link = Link::Registered;
        emit registeredChanged(true);
        break;
    case Event::Unavailable:
        if (m_link == Link::Starting) {
            m_log(QStringLiteral("DMX: olad does not answer on 127.0.0.1 port %1 (%2); universe "
                                 "%3 waits for it")
                      .arg(m_oladPort)
                      .arg(detail, universe));
        }
        m_link = Link::Waiting;
        break;
    case Event::Lost:
        if (m_link != Link::Waiting) {
            m_log(QStringLiteral("DMX: olad went away; universe %1 waits for it to come back")
                      .arg(universe));
        }
        if (m_link == Link::Registered)
            emit registeredChanged(false);
        m_link = Link::Waiting;
        break;
    case Event::Refused:
        if (m_link != Link::Waiting)
            m_log(QStringLiteral("DMX: olad refused universe %1: %2").arg(universe, detail));
        m_link = Link::Waiting;
        break;
    }
}
