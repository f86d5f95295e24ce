#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

// Committed files of the project, found through TEVRIN_SOURCE_DIR (set by ctest).
inline QString sourcePath(const QString& relative)
{
    return qEnvironmentVariable("TEVRIN_SOURCE_DIR") + QLatin1Char('/') + relative;
}

inline QByteArray readSourceFile(const QString& relative)
{
    QFile file(sourcePath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
