#include "fake_opener.h"

#include <QFile>
#include <QUrl>
#include <QtTest>

namespace {

// The opener's part after recording what it was asked: exit status, or a run that ends by itself.
QByteArray answerPart(FakeOpener::Answer answer)
{
    switch (answer) {
    case FakeOpener::Answer::Opens:
        return "exit 0\n";
    case FakeOpener::Answer::Refuses:
        return "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
    case FakeOpener::Answer::StaysOpen:
        return "sleep 3\necho ended >>\"$record\"\nexit 0\n";
    case FakeOpener::Answer::RefusesWhenTold:
        return "i=0\nwhile [ ! -e \"$record.go\" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i + 1)); "
               "done\nexit 3\n";
    case FakeOpener::Answer::Missing:
        break;
    }
    return {};
}

} // namespace

FakeOpener::FakeOpener(Answer answer)
    : m_oldPath(qgetenv("PATH"))
{
    QVERIFY(m_folder.isValid());
    if (answer != Answer::Missing) {
        QFile script(m_folder.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nPATH=/usr/bin:/bin\nrecord='" + QFile::encodeName(record())
            + "'\necho \"$1\" >>\"$record\"\n" + answerPart(answer));
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    qputenv("PATH", QFile::encodeName(m_folder.path()));
}

FakeOpener::~FakeOpener()
{
    qputenv("PATH", m_oldPath);
}

QStringList FakeOpener::lines() const
{
    QFile file(record());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList FakeOpener::asked() const
{
    QStringList files = lines();
    files.removeAll(QStringLiteral("ended"));
    return files;
}

bool FakeOpener::ended() const
{
    return lines().contains(QStringLiteral("ended"));
}

void FakeOpener::tell() const
{
    QFile(record() + QStringLiteral(".go")).open(QIODevice::WriteOnly);
}

QString FakeOpener::given(const QString &file)
{
    return QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded());
}

QByteArray FakeOpener::path() const
{
    return qgetenv("PATH");
}
