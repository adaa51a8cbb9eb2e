#include "osc_decoder.h"

#include <oscpack/osc/OscReceivedElements.h>

#include <algorithm>
#include <cmath>

namespace {

enum class PressValue { Press, NoPress, NotAValue };

PressValue pressValueOf(const osc::ReceivedMessage &message)
{
    if (message.ArgumentCount() == 0)
        return PressValue::Press;
    const osc::ReceivedMessageArgument first = *message.ArgumentsBegin();
    const auto number = [](auto value) {
        if (std::isnan(double(value)))
            return PressValue::NotAValue;
        return value != 0 ? PressValue::Press : PressValue::NoPress;
    };
    switch (first.TypeTag()) {
    case osc::TRUE_TYPE_TAG:
        return PressValue::Press;
    case osc::FALSE_TYPE_TAG:
        return PressValue::NoPress;
    case osc::INT32_TYPE_TAG:
        return number(first.AsInt32Unchecked());
    case osc::INT64_TYPE_TAG:
        return number(first.AsInt64Unchecked());
    case osc::FLOAT_TYPE_TAG:
        return number(first.AsFloatUnchecked());
    case osc::DOUBLE_TYPE_TAG:
        return number(first.AsDoubleUnchecked());
    default:
        return PressValue::NotAValue;
    }
}

// oscpack walks a bundle's elements by their sizes without checking the sign: an element of
// size -4 keeps it on the same spot for ever. The sizes are checked here first, each one whole
// within what is left, so that the walk always moves on.
void checkElementSizes(const char *bundle, std::size_t size)
{
    constexpr std::size_t kHeader = 16; // "#bundle", then the time tag
    if (size < kHeader)
        return; // oscpack refuses it itself
    for (std::size_t at = kHeader; at < size;) {
        if (size - at < 4)
            return;
        const auto *bytes = reinterpret_cast<const unsigned char *>(bundle + at);
        const std::size_t elementSize = std::size_t(bytes[0]) << 24 | std::size_t(bytes[1]) << 16
            | std::size_t(bytes[2]) << 8 | bytes[3];
        if (elementSize > size - at - 4)
            throw osc::MalformedBundleException("bundle element size out of range");
        at += 4 + elementSize;
    }
}

// oscpack checks a blob's size against the message's end but does not stop there, so a blob
// that claims more bytes than there are sends it reading far outside the packet. A blob presses
// nothing here: a message with one is ignored before oscpack reads its arguments.
bool hasBlob(const char *message, std::size_t size)
{
    // The type tags where oscpack finds them: after the first group of four bytes that ends in a
    // zero byte, or after the first four when the first byte is zero (an address that is a
    // number).
    std::size_t typeTags = 4;
    if (size == 0)
        return false;
    if (message[0] != '\0') {
        std::size_t last = 3;
        while (last < size && message[last] != '\0')
            last += 4;
        typeTags = last + 1;
    }
    if (typeTags >= size || message[typeTags] != ',')
        return false; // no type tags, or oscpack refuses the message itself
    const char *end = message + size;
    const char *typeTagsEnd = std::find(message + typeTags, end, '\0');
    return std::find(message + typeTags, typeTagsEnd, osc::BLOB_TYPE_TAG) != typeTagsEnd;
}

// The leading text of an element, up to its first zero byte: the address, or "#bundle".
std::string leadingText(const char *data, std::size_t size)
{
    const std::size_t length = std::min(size, kKeptOscAddressLength);
    return std::string(data, std::find(data, data + length, '\0'));
}

class Decoder
{
public:
    OscDecoded decode(const char *data, std::size_t size)
    {
        try {
            enter(data, size);
            const osc::ReceivedPacket packet(data, osc::osc_bundle_element_size_t(size));
            if (packet.IsBundle()) {
                checkElementSizes(data, size);
                bundle(osc::ReceivedBundle(packet), 1);
            } else if (!ignoreBlob(data, size)) {
                message(osc::ReceivedMessage(packet));
            }
        } catch (const osc::Exception &e) {
            // One fault spoils the whole packet: a bundle is run whole or not at all.
            return OscDecoded {{}, {{leadingText(m_element, m_elementSize), e.what(), true}}};
        }
        return std::move(m_decoded);
    }

private:
    void enter(const char *element, std::size_t size)
    {
        m_element = element;
        m_elementSize = size;
    }

    void bundle(const osc::ReceivedBundle &bundle, int depth)
    {
        for (auto it = bundle.ElementsBegin(); it != bundle.ElementsEnd(); ++it) {
            enter(it->Contents(), std::size_t(it->Size()));
            if (it->IsBundle()) {
                if (depth == kMaxOscBundleDepth)
                    throw osc::MalformedBundleException("bundles nested too deep");
                checkElementSizes(it->Contents(), m_elementSize);
                this->bundle(osc::ReceivedBundle(*it), depth + 1);
            } else if (!ignoreBlob(it->Contents(), m_elementSize)) {
                message(osc::ReceivedMessage(*it));
            }
        }
    }

    void message(const osc::ReceivedMessage &message)
    {
        const std::string_view address = message.AddressPattern();
        const std::optional<RemotePress> press = pressAtOscAddress(address);
        if (!press) {
            ignore(address, "unknown address");
            return;
        }
        switch (pressValueOf(message)) {
        case PressValue::Press:
            m_decoded.presses.push_back(*press);
            break;
        case PressValue::NoPress:
            break;
        case PressValue::NotAValue:
            ignore(address, std::string("first argument of type '") + message.TypeTags()[0] + '\'');
            break;
        }
    }

    bool ignoreBlob(const char *message, std::size_t size)
    {
        if (!hasBlob(message, size))
            return false;
        ignore(leadingText(message, size), "blob argument");
        return true;
    }

    void ignore(std::string_view address, std::string reason)
    {
        m_decoded.ignored.push_back(
            {std::string(address.substr(0, kKeptOscAddressLength)), std::move(reason)});
    }

    OscDecoded m_decoded;
    const char *m_element = nullptr;
    std::size_t m_elementSize = 0;
};

} // namespace

OscDecoded decodeOsc(const char *data, std::size_t size)
{
    if (size > std::size_t(osc::OSC_BUNDLE_ELEMENT_SIZE_MAX))
        return OscDecoded {{}, {{leadingText(data, size), "packet too large", true}}};
    return Decoder().decode(data, size);
}

QString shownOscAddress(std::string_view address)
{
    QString shown;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        const QString piece = c >= 0x20 && c < 0x7f && c != '\\' && c != '"'
            ? QString(QLatin1Char(char(c)))
            : QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        if (shown.size() + piece.size() > qsizetype(kShownOscAddressLength))
            return shown + QStringLiteral("...");
        shown += piece;
    }
    return shown;
}
