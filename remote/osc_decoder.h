#pragma once

#include "remote_control.h"

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A message that presses nothing, with why: an unknown address, a first argument that is no
// press value, or the packet's fault when it is malformed.
struct OscIgnored
{
    // As received: any bytes, cut after kKeptOscAddressLength.
    std::string address;
    std::string reason;
    // The packet is malformed: nothing of it pressed.
    bool malformed = false;

    bool operator==(const OscIgnored &) const = default;
};

// What one OSC datagram asks for.
struct OscDecoded
{
    // In the order of the packet; a bundle's messages run at once, whatever its time tag says.
    std::vector<RemotePress> presses;
    std::vector<OscIgnored> ignored;
};

// How much of an ignored address is shown, and kept to show it: each byte is at least one
// character, so one more byte than is shown tells that it was cut.
inline constexpr std::size_t kShownOscAddressLength = 48;
inline constexpr std::size_t kKeptOscAddressLength = kShownOscAddressLength + 1;
// Bundles inside bundles deeper than this make the packet malformed.
inline constexpr int kMaxOscBundleDepth = 8;

// Decodes one datagram with oscpack. A message at a known address presses its control when it
// has no argument, or its first argument is true or a non-zero number; false or zero press
// nothing. A message with a blob argument is ignored (oscpack does not keep a blob inside its
// message). A malformed packet presses nothing at all, not even its well-formed messages, and
// is one ignored entry.
OscDecoded decodeOsc(const char *data, std::size_t size);

// An address as a log line shows it: printable ASCII as it is, backslash, quote and every other
// byte as \xHH, shortened to kShownOscAddressLength characters with "..." after.
QString shownOscAddress(std::string_view address);
