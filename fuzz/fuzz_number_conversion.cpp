// libFuzzer target for reading channel values. Each input is taken as UTF-8 text and read with
// "." and with "," as the decimal separator. Besides crashes and undefined behaviour it checks:
//   - acceptance agrees with a second, plainer reading of the grammar, and an accepted number
//     equals the C library's strtold of the same number in C notation (correctly rounded; below
//     the smallest normal number one step of rounding is allowed);
//   - a channel value written in plain decimal reads back as itself;
//   - readChannelValue raises the documented message exactly when the text is rejected.

#include "exception.h"
#include "number_conversion.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace {

[[noreturn]] void fail(const char *what, const QString &text, QChar separator)
{
    std::fprintf(stderr, "%s: separator '%c', text '%s'\n", what, char(separator.toLatin1()),
        text.toUtf8().constData());
    std::abort();
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The grammar once more, on the UTF-8 bytes: the number in C notation for strtold, or nothing.
std::optional<std::string> cNotation(const std::string &text, char separator)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    const std::string body = text.substr(first, text.find_last_not_of(' ') + 1 - first);

    std::size_t i = 0;
    std::string result;
    if (body[i] == '+' || body[i] == '-')
        result += body[i++];
    result += '0'; // so that a lone separator is a number for strtold too
    const std::size_t mantissaStart = i;
    while (i < body.size() && isAsciiDigit(body[i]))
        result += body[i++];
    if (i < body.size() && body[i] == separator) {
        result += '.';
        ++i;
        while (i < body.size() && isAsciiDigit(body[i]))
            result += body[i++];
    }
    if (i == mantissaStart)
        return std::nullopt;

    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        std::string exponent = "e";
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-'))
            exponent += body[i++];
        const std::size_t digitsStart = i;
        while (i < body.size() && isAsciiDigit(body[i]))
            ++i;
        const std::string digits = body.substr(digitsStart, i - digitsStart);
        // Every digit is taken only if all but the last make less than 500.
        if (digits.size() > 1) {
            const std::string allButLast = digits.substr(0, digits.size() - 1);
            const std::size_t nonZero = allButLast.find_first_not_of('0');
            if (nonZero != std::string::npos
                && (allButLast.size() - nonZero > 3
                    || std::stoi(allButLast.substr(nonZero)) >= 500))
                return std::nullopt;
        }
        if (!digits.empty())
            result += exponent + digits;
    }
    if (i != body.size())
        return std::nullopt;
    return result;
}

void check(const QString &text, QChar separator)
{
    using namespace NumberConversion;

    const std::optional<long double> number = parse(text, separator);

    std::optional<long double> expected;
    if (const auto notation = cNotation(text.toStdString(), char(separator.toLatin1()))) {
        const long double value = std::strtold(notation->c_str(), nullptr);
        if (!std::isinf(value))
            expected = value;
    }
    if (number.has_value() != expected.has_value())
        fail(number ? "accepted, expected rejected" : "rejected, expected accepted", text,
            separator);

    if (number) {
        const long double smallestNormal = std::numeric_limits<long double>::min();
        const bool subnormal
            = std::fabs(*expected) <= smallestNormal || std::fabs(*number) <= smallestNormal;
        if (subnormal
                ? std::fabs(*number - *expected) > std::numeric_limits<long double>::denorm_min()
                : *number != *expected)
            fail("value differs from strtold", text, separator);
        if (std::signbit(*number) != std::signbit(*expected))
            fail("sign differs from strtold", text, separator);

        const std::int32_t channel = toLevel(*number);
        const std::optional<long double> written = parse(QString::number(channel), separator);
        if (!written || toLevel(*written) != channel)
            fail("channel value does not read back", text, separator);
    }

    QLocale::setDefault(separator == u',' ? QLocale(QLocale::German) : QLocale::c());
    try {
        const std::int32_t channel = readLevel(text);
        if (!number || channel != toLevel(*number))
            fail("readChannelValue differs from parse", text, separator);
    } catch (const Exception &e) {
        if (number
            || e.message()
                != u'\'' + text + QStringLiteral("' is not a valid floating point value"))
            fail("unexpected rejection", text, separator);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    check(text, u'.');
    check(text, u',');
    return 0;
}
