#pragma once

#include "light_show.h"

#include <QtTest>

// Lets Qt Test tables carry colours and print them as "r,g,b" when a comparison fails;
// colourText() gives the same text for messages of one's own.
Q_DECLARE_METATYPE(Rgb)

inline QByteArray colourText(const Rgb &colour)
{
    return QByteArray::number(colour.red) + "," + QByteArray::number(colour.green) + ","
        + QByteArray::number(colour.blue);
}

namespace QTest {
template<> inline char *toString(const Rgb &colour)
{
    return qstrdup(colourText(colour));
}
} // namespace QTest
