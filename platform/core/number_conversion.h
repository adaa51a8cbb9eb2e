#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// How the channel levels are read from the texts of their line edits: a decimal number in the
// user's notation for numbers, cut to a whole number and wrapped to 32 bits.
//
// The number grammar, in order:
//   - leading spaces (only the space character);
//   - an optional "+" or "-";
//   - ASCII digits, then optionally the decimal separator and more digits; the two together take
//     at least one character, so a lone separator is 0 but an empty text or a lone sign is not a
//     number;
//   - optionally "E" or "e", an optional sign and digits (none is fine: "1e" is 1); the exponent
//     stops taking digits once its value has reached 500, and a digit it leaves is left over;
//   - trailing spaces, then the end of the text.
// The number is the nearest long double to the text (halfway cases to even); one too large for
// long double is not a number, one too small for it reads as 0.
//
// parse() and toLevel() can be called from any thread; the rest belongs to the GUI thread.
namespace NumberConversion {

// The decimal separator of the user's regional settings for numbers, read at each call from the
// default locale (the system's, unless a program sets another); "." where there is none.
QChar decimalSeparator();

// The grammar: the number a text stands for, or nothing when the text is outside the grammar
// or too large for the intermediate type.
std::optional<long double> parse(QStringView text, QChar separator);

// Truncation toward zero to 64 bits (magnitudes of 2^63 and more give 0), low 32 bits as signed.
std::int32_t toLevel(long double number);

// The reading rule: raises Exception("'<text>' is not a valid floating point value") when
// rejected.
std::int32_t readLevel(const QString &text);

} // namespace NumberConversion
