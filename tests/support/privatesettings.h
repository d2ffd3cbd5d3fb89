#pragma once

#include "identity.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

// Points the program's settings (XDG_CONFIG_HOME) at a folder of its own for as long as it
// lives, so that a test never reads or writes the user's, and one test's remembered choices
// never reach the next.
class PrivateSettings
{
public:
    PrivateSettings() : m_before(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path()));
    }
    ~PrivateSettings() { qputenv("XDG_CONFIG_HOME", m_before); }
    PrivateSettings(const PrivateSettings &) = delete;
    PrivateSettings &operator=(const PrivateSettings &) = delete;

    // The program's settings file in this folder, whether or not it has been written.
    QString file() const
    {
        return QDir(m_home.path()).filePath(QStringLiteral(RINGLUME_APP_ID ".conf"));
    }

private:
    QByteArray m_before;
    QTemporaryDir m_home;
};
