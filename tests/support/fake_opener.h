#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

// Stands in for the system's opener (xdg-open) for this process and the programs it starts: a
// script of the test's own, alone on PATH, that records each file it is asked to open and
// answers as told. PATH is as it was again when it goes. No browser of the user's ever opens.
class FakeOpener
{
public:
    enum class Answer {
        Opens, // exits with 0
        Refuses, // exits with 3, as xdg-open does with no way to open the file
        StaysOpen, // runs on for a few seconds, as xdg-open does with the browser it started
        RefusesWhenTold, // exits with 3 once tell() is called (or after 20 s)
        Missing, // there is no opener at all
    };

    explicit FakeOpener(Answer answer);
    ~FakeOpener();

    // What it was asked to open, in order, as given.
    QStringList asked() const;
    // A file as the opener is given it: its URL.
    static QString given(const QString &file);
    // Whether a run that stays open has ended by itself (so it was not killed).
    bool ended() const;
    // Lets a run that waits to be told go on.
    void tell() const;
    // PATH as it is now, for a program the test starts.
    QByteArray path() const;

private:
    QString record() const { return m_folder.filePath(QStringLiteral("asked")); }
    QStringList lines() const;

    QTemporaryDir m_folder;
    QByteArray m_oldPath;
};
