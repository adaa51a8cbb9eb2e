// libFuzzer target for the decoding of OSC datagrams (decodeOsc()), which takes whatever a
// sender on the network puts in a packet. Besides crashes and undefined behaviour it checks:
//   - a packet presses no more controls than it can hold messages of the shortest known address;
//   - a packet that is ignored as malformed presses nothing;
//   - every ignored address is kept short, and shown as printable ASCII only;
//   - decoding the same bytes again gives the same result.

#include "osc_decoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The shortest message that presses: "/latasrgb/audio" padded, with no type tags.
constexpr std::size_t kShortestPress = 16;

// The datagram, copied so that it ends where a page that cannot be read begins. oscpack is not
// built with the sanitizers, so a read past the packet inside it goes unseen by them: here it
// crashes.
class GuardedDatagram
{
public:
    GuardedDatagram(const std::uint8_t *data, std::size_t size)
    {
        const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
        m_length = (size + page - 1) / page * page + page;
        void *base
            = ::mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            fail("no memory for the datagram");
        m_base = static_cast<char *>(base);
        if (::mprotect(m_base + m_length - page, page, PROT_NONE) != 0)
            fail("no guard page");
        m_data = m_base + m_length - page - size;
        if (size > 0)
            std::memcpy(m_data, data, size);
    }
    ~GuardedDatagram() { ::munmap(m_base, m_length); }
    GuardedDatagram(const GuardedDatagram &) = delete;
    GuardedDatagram &operator=(const GuardedDatagram &) = delete;

    const char *data() const { return m_data; }

private:
    char *m_base = nullptr;
    std::size_t m_length = 0;
    char *m_data = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const GuardedDatagram datagram(data, size);
    const OscDecoded decoded = decodeOsc(datagram.data(), size);

    if (decoded.presses.size() > size / kShortestPress)
        fail("more presses than the packet can hold");
    for (const OscIgnored &ignored : decoded.ignored) {
        if (ignored.address.size() > kKeptOscAddressLength)
            fail("an ignored address kept whole");
        const QString shown = shownOscAddress(ignored.address);
        for (const QChar c : shown) {
            if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
                fail("an address shown with a byte that is not printable");
        }
        if (std::size_t(shown.size()) > kShownOscAddressLength + 3)
            fail("an address shown too long");
        if (ignored.malformed && (!decoded.presses.empty() || decoded.ignored.size() != 1))
            fail("a malformed packet pressed, or said more than once why it was ignored");
    }

    const OscDecoded again = decodeOsc(datagram.data(), size);
    if (again.presses != decoded.presses || again.ignored != decoded.ignored)
        fail("decoded twice, two results");
    return 0;
}
