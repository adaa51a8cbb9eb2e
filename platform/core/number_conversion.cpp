#include "number_conversion.h"

#include "exception.h"

#include <QLocale>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace NumberConversion {

namespace {

// The exponent stops taking digits once its value has reached this.
constexpr int s_exponentDigitLimit = 500;

// Significant digits kept from the text; the rest only count as "something more". Any number
// halfway between two neighbouring long doubles has fewer significant digits than this (about
// 11,500 for the 80-bit type), so cutting there never changes which way the number rounds.
constexpr std::size_t s_maxSignificantDigits = 12000;

// Bits of the result's significand worked out here (all of them for the 80-bit type).
constexpr int s_precision = std::min(std::numeric_limits<long double>::digits, 64);

// A non-negative integer of any size, for rounding decimal numbers exactly.
class BigUnsigned
{
public:
    explicit BigUnsigned(std::uint32_t value = 0)
    {
        if (value != 0)
            m_words.push_back(value);
    }

    void multiplyAdd(std::uint32_t factor, std::uint32_t addend)
    {
        std::uint64_t carry = addend;
        for (std::uint32_t &word : m_words) {
            const std::uint64_t product = std::uint64_t(word) * factor + carry;
            word = std::uint32_t(product);
            carry = product >> 32;
        }
        if (carry != 0)
            m_words.push_back(std::uint32_t(carry));
    }

    void multiplyByPowerOfTen(std::int64_t exponent)
    {
        for (; exponent >= 9; exponent -= 9)
            multiplyAdd(1000000000u, 0);
        std::uint32_t factor = 1;
        for (; exponent > 0; --exponent)
            factor *= 10;
        multiplyAdd(factor, 0);
    }

    void shiftLeft(std::int64_t bits)
    {
        if (m_words.empty() || bits <= 0)
            return;
        const int bitShift = int(bits % 32);
        if (bitShift != 0) {
            std::uint32_t carry = 0;
            for (std::uint32_t &word : m_words) {
                const std::uint32_t out = word >> (32 - bitShift);
                word = (word << bitShift) | carry;
                carry = out;
            }
            if (carry != 0)
                m_words.push_back(carry);
        }
        m_words.insert(m_words.begin(), std::size_t(bits / 32), 0u);
    }

    void shiftRightOne()
    {
        for (std::size_t i = 0; i < m_words.size(); ++i) {
            m_words[i] >>= 1;
            if (i + 1 < m_words.size())
                m_words[i] |= m_words[i + 1] << 31;
        }
        trim();
    }

    // Requires other <= *this.
    void subtract(const BigUnsigned &other)
    {
        std::uint64_t borrow = 0;
        for (std::size_t i = 0; i < m_words.size(); ++i) {
            const std::uint64_t subtrahend
                = (i < other.m_words.size() ? other.m_words[i] : 0u) + borrow;
            borrow = m_words[i] < subtrahend ? 1 : 0;
            m_words[i] = std::uint32_t(m_words[i] - subtrahend);
        }
        trim();
    }

    std::int64_t bitLength() const
    {
        if (m_words.empty())
            return 0;
        return std::int64_t(m_words.size() - 1) * 32 + std::bit_width(m_words.back());
    }

    friend int compare(const BigUnsigned &a, const BigUnsigned &b)
    {
        if (a.m_words.size() != b.m_words.size())
            return a.m_words.size() < b.m_words.size() ? -1 : 1;
        for (std::size_t i = a.m_words.size(); i-- > 0;) {
            if (a.m_words[i] != b.m_words[i])
                return a.m_words[i] < b.m_words[i] ? -1 : 1;
        }
        return 0;
    }

private:
    void trim()
    {
        while (!m_words.empty() && m_words.back() == 0)
            m_words.pop_back();
    }

    // Least significant first, no zero word at the top.
    std::vector<std::uint32_t> m_words;
};

// A decimal number as read from the text: digits * 10^exponent, without leading or trailing
// zeros in the digits.
class DecimalNumber
{
public:
    void addDigit(unsigned digit, bool inFraction)
    {
        if (m_digits.size() < s_maxSignificantDigits) {
            if (m_digits.empty() && digit == 0) {
                if (inFraction)
                    --m_exponent;
                return;
            }
            m_digits.push_back(std::uint8_t(digit));
            if (inFraction)
                --m_exponent;
            return;
        }
        if (!inFraction)
            ++m_exponent;
        m_dropped = m_dropped || digit != 0;
    }

    void addExponent(int exponent) { m_exponent += exponent; }

    // The nearest long double, rounding half to even; infinite when too large.
    long double nearest()
    {
        finish();
        if (m_digits.empty())
            return 0;
        const auto digitCount = std::int64_t(m_digits.size());
        // The number lies in [10^(digitCount - 1 + exponent), 10^(digitCount + exponent)).
        if (digitCount - 1 + m_exponent > std::numeric_limits<long double>::max_exponent10)
            return std::numeric_limits<long double>::infinity();
        if (digitCount + m_exponent < std::numeric_limits<long double>::min_exponent10
                - std::numeric_limits<long double>::digits10 - 3)
            return 0; // below half the smallest subnormal

        BigUnsigned numerator;
        std::uint32_t chunk = 0;
        std::uint32_t chunkScale = 1;
        for (std::uint8_t digit : m_digits) {
            chunk = chunk * 10 + digit;
            chunkScale *= 10;
            if (chunkScale == 1000000000u) {
                numerator.multiplyAdd(chunkScale, chunk);
                chunk = 0;
                chunkScale = 1;
            }
        }
        numerator.multiplyAdd(chunkScale, chunk);
        BigUnsigned denominator(1);
        if (m_exponent >= 0)
            numerator.multiplyByPowerOfTen(m_exponent);
        else
            denominator.multiplyByPowerOfTen(-m_exponent);

        // Scale by 2^shift so that the quotient has exactly s_precision bits.
        std::int64_t shift = s_precision - (numerator.bitLength() - denominator.bitLength());
        numerator.shiftLeft(shift);
        denominator.shiftLeft(-shift);
        BigUnsigned limit = denominator;
        limit.shiftLeft(s_precision);
        if (compare(numerator, limit) >= 0) {
            denominator.shiftLeft(1);
            --shift;
        }

        // Long division, one bit at a time.
        std::uint64_t quotient = 0;
        BigUnsigned step = denominator;
        step.shiftLeft(s_precision - 1);
        for (int bit = s_precision - 1; bit >= 0; --bit) {
            if (compare(numerator, step) >= 0) {
                numerator.subtract(step);
                quotient |= std::uint64_t(1) << bit;
            }
            step.shiftRightOne();
        }

        // Round half to even on the remainder.
        numerator.shiftLeft(1);
        const int half = compare(numerator, denominator);
        if (half > 0 || (half == 0 && (quotient & 1) != 0)) {
            ++quotient;
            constexpr std::uint64_t overflow = std::uint64_t(1) << (s_precision - 1) << 1;
            if (quotient == overflow) {
                quotient = std::uint64_t(1) << (s_precision - 1);
                --shift;
            }
        }
        // Exact for normal results; subnormal ones round once more here.
        return std::ldexp(static_cast<long double>(quotient), int(-shift));
    }

private:
    void finish()
    {
        if (m_dropped) {
            // Stands for the dropped digits: above the kept ones, below their next step.
            m_digits.push_back(1);
            --m_exponent;
            m_dropped = false;
        }
        while (!m_digits.empty() && m_digits.back() == 0) {
            m_digits.pop_back();
            ++m_exponent;
        }
    }

    std::vector<std::uint8_t> m_digits;
    std::int64_t m_exponent = 0;
    bool m_dropped = false;
};

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

unsigned digitValue(QChar c)
{
    return unsigned(c.unicode() - u'0');
}

} // namespace

QChar decimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 ? point.front() : QChar(u'.');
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

    DecimalNumber number;
    const qsizetype mantissaStart = pos;
    while (atDigit())
        number.addDigit(digitValue(text[pos++]), false);
    if (at(separator)) {
        ++pos;
        while (atDigit())
            number.addDigit(digitValue(text[pos++]), true);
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
        number.addExponent(negativeExponent ? -exponent : exponent);
    }

    while (at(u' '))
        ++pos;
    if (pos != size)
        return std::nullopt;

    const long double magnitude = number.nearest();
    if (std::isinf(magnitude))
        return std::nullopt;
    return negative ? -magnitude : magnitude;
}

std::int32_t toLevel(long double number)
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

std::int32_t readLevel(const QString &text)
{
    const std::optional<long double> number = parse(text, decimalSeparator());
    if (!number)
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return toLevel(*number);
}

} // namespace NumberConversion
