#include "number_conversion.h"

#include "exception.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace NumberConversion {

namespace {

// The exponent stops taking digits once its value has reached this.
constexpr int s_exponentDigitLimit = 500;

// Decimal exponents beyond this are overflow or underflow whatever the mantissa (which is below
// 2^64); clamping to it keeps the scaling loop short for texts with very many digits.
constexpr std::int64_t s_exponentClamp = 100000;

// The largest n for which 10^n is exact in long double: 5^n must fit in its significand.
constexpr int exactPowerOfTenLimit()
{
    constexpr int digits = std::numeric_limits<long double>::digits;
    constexpr std::uint64_t largest = digits >= 64 ? std::numeric_limits<std::uint64_t>::max()
                                                   : (std::uint64_t(1) << digits) - 1;
    std::uint64_t power = 1;
    int n = 0;
    while (power <= largest / 5) {
        power *= 5;
        ++n;
    }
    return n;
}

constexpr int s_exactPowerLimit = exactPowerOfTenLimit();

constexpr std::array<long double, s_exactPowerLimit + 1> exactPowersOfTen()
{
    std::array<long double, s_exactPowerLimit + 1> powers {};
    long double power = 1;
    for (auto &entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}

constexpr std::array<long double, s_exactPowerLimit + 1> s_powersOfTen = exactPowersOfTen();

// 10^n for n >= 0: exact up to the limit, from powl beyond it (infinite once too large).
long double powerOfTen(std::int64_t n)
{
    if (n <= s_exactPowerLimit)
        return s_powersOfTen[static_cast<std::size_t>(n)];
    return std::pow(10.0L, static_cast<long double>(n));
}

// mantissa * 10^exponent. A single multiplication or division while the power is exact, so the
// common texts (up to 19 digits, exponent within the exact powers) are correctly rounded.
long double scale(long double mantissa, std::int64_t exponent)
{
    if (exponent >= 0)
        return mantissa * powerOfTen(exponent);
    // Dividing by at most the largest finite power at a time lets results down to the smallest
    // subnormal come out instead of dividing by infinity.
    constexpr std::int64_t largestFinitePower = std::numeric_limits<long double>::max_exponent10;
    std::int64_t remaining = -exponent;
    while (remaining > largestFinitePower) {
        mantissa /= powerOfTen(largestFinitePower);
        remaining -= largestFinitePower;
    }
    return mantissa / powerOfTen(remaining);
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

unsigned digitValue(QChar c)
{
    return unsigned(c.unicode() - u'0');
}

QChar separatorFromSystem()
{
    const QString point = QLocale::system().decimalPoint();
    return point.size() == 1 ? point.front() : QChar(u'.');
}

// Re-reads the separator whenever any object of the GUI thread receives QEvent::LocaleChange.
class LocaleWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LocaleChange)
            refreshDecimalSeparator();
        return QObject::eventFilter(watched, event);
    }
};

QChar s_separator;
bool s_separatorKnown = false;
// Owned by the application object, so it goes (and this turns null) with it.
QPointer<LocaleWatcher> s_watcher;

void watchLocaleChanges()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (s_watcher || !application || QThread::currentThread() != application->thread())
        return;
    s_watcher = new LocaleWatcher(application);
    application->installEventFilter(s_watcher);
}

} // namespace

QChar decimalSeparator()
{
    watchLocaleChanges();
    if (!s_separatorKnown)
        refreshDecimalSeparator();
    return s_separator;
}

void refreshDecimalSeparator()
{
    watchLocaleChanges();
    s_separator = separatorFromSystem();
    s_separatorKnown = true;
}

void setDecimalSeparator(QChar separator)
{
    watchLocaleChanges();
    s_separator = separator;
    s_separatorKnown = true;
}

std::optional<long double> parse(QStringView text, QChar separator)
{
    const qsizetype size = text.size();
    qsizetype pos = 0;
    const auto at = [&](QChar c) { return pos < size && text[pos] == c; };
    const auto atDigit = [&] { return pos < size && isDigit(text[pos]); };

    while (at(u' '))
        ++pos;

    bool negative = false;
    if (at(u'+') || at(u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }

    // The digits go into a 64-bit integer while they fit; the first one that does not rounds
    // it, and the integer part's further digits only raise the decimal exponent.
    constexpr std::uint64_t mantissaMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t mantissa = 0;
    std::int64_t decimalExponent = 0;
    bool mantissaFull = false;
    bool roundUp = false;
    const auto takeDigit = [&](unsigned digit, bool inFraction) {
        if (!mantissaFull && mantissa <= (mantissaMax - digit) / 10) {
            mantissa = mantissa * 10 + digit;
            if (inFraction)
                --decimalExponent;
            return;
        }
        if (!mantissaFull) {
            mantissaFull = true;
            roundUp = digit >= 5;
        }
        if (!inFraction)
            ++decimalExponent;
    };

    const qsizetype mantissaStart = pos;
    while (atDigit())
        takeDigit(digitValue(text[pos++]), false);
    if (at(separator)) {
        ++pos;
        while (atDigit())
            takeDigit(digitValue(text[pos++]), true);
    }
    if (pos == mantissaStart)
        return std::nullopt;

    if (at(u'e') || at(u'E')) {
        ++pos;
        bool negativeExponent = false;
        if (at(u'+') || at(u'-')) {
            negativeExponent = text[pos] == u'-';
            ++pos;
        }
        int exponent = 0;
        while (atDigit() && exponent < s_exponentDigitLimit)
            exponent = exponent * 10 + int(digitValue(text[pos++]));
        decimalExponent += negativeExponent ? -exponent : exponent;
    }

    while (at(u' '))
        ++pos;
    if (pos != size)
        return std::nullopt;

    if (roundUp) {
        if (mantissa == mantissaMax) {
            mantissa = mantissaMax / 10 + 1;
            ++decimalExponent;
        } else {
            ++mantissa;
        }
    }
    if (mantissa == 0)
        return negative ? -0.0L : 0.0L;

    decimalExponent = std::clamp(decimalExponent, -s_exponentClamp, s_exponentClamp);
    const long double magnitude = scale(static_cast<long double>(mantissa), decimalExponent);
    if (std::isinf(magnitude))
        return std::nullopt;
    return negative ? -magnitude : magnitude;
}

std::int32_t toChannelValue(long double number)
{
    if (!std::isfinite(number))
        return 0;
    const long double whole = std::trunc(number);
    // 2^63 is exact in every floating-point type; converting it or more to 64 bits is undefined.
    constexpr long double twoTo63 = 9223372036854775808.0L;
    if (std::fabs(whole) >= twoTo63)
        return 0;
    const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(whole));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

std::int32_t readChannelValue(const QString &text)
{
    const std::optional<long double> number = parse(text, decimalSeparator());
    if (!number)
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return toChannelValue(*number);
}

} // namespace NumberConversion
