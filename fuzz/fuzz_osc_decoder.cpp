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
#include <vector>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The shortest message that presses: "/latasrgb/audio" padded, with no type tags.
constexpr std::size_t kShortestPress = 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // An allocation of the datagram's size: a read past its end is a read past the allocation.
    const std::vector<char> datagram(data, data + size);
    const OscDecoded decoded = decodeOsc(datagram.data(), datagram.size());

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

    const OscDecoded again = decodeOsc(datagram.data(), datagram.size());
    if (again.presses != decoded.presses || again.ignored != decoded.ignored)
        fail("decoded twice, two results");
    return 0;
}
