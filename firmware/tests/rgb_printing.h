#pragma once

#include "light_show.h"

#include <QtTest>

// Lets Qt Test tables carry colours and print them as "r,g,b" when a comparison fails.
Q_DECLARE_METATYPE(Rgb)

namespace QTest {
template <>
inline char *toString(const Rgb &colour)
{
    return qstrdup(QByteArray::number(colour.red) + "," + QByteArray::number(colour.green) + ","
                   + QByteArray::number(colour.blue));
}
} // namespace QTest
