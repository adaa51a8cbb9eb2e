#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <cstring>

// OSC packets written by hand, byte by byte, for tests: well-formed ones and the faults a
// sender can make, independently of the library that decodes them.
namespace OscPackets {

// A string padded with zero bytes to a multiple of four, with at least one.
inline QByteArray string(QByteArray text)
{
    text.append('\0');
    while (text.size() % 4)
        text.append('\0');
    return text;
}

inline QByteArray int32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray int64(qint64 value)
{
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray float32(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return int32(qint32(bits));
}

inline QByteArray float64(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return int64(qint64(bits));
}

// A message: the address, "," and the type tags, then the arguments' bytes as given.
inline QByteArray message(
    const QByteArray &address, const QByteArray &typeTags = {}, const QByteArray &arguments = {})
{
    return string(address) + string(',' + typeTags) + arguments;
}

// A message with no type tag string at all, as early senders wrote them.
inline QByteArray bareMessage(const QByteArray &address)
{
    return string(address);
}

// A bundle of elements, each after its size.
inline QByteArray bundle(const QList<QByteArray> &elements, quint64 timeTag = 1)
{
    QByteArray bytes = string("#bundle") + int64(qint64(timeTag));
    for (const QByteArray &element : elements)
        bytes += int32(qint32(element.size())) + element;
    return bytes;
}

// A bundle holding a bundle ... depth bundles deep around the message.
inline QByteArray nested(const QByteArray &message, int depth)
{
    QByteArray bytes = message;
    for (int i = 0; i < depth; ++i)
        bytes = bundle({bytes});
    return bytes;
}

} // namespace OscPackets
