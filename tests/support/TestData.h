#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace kc::test {

// The bytes of tests/data/<folder>/<name>; a missing file fails the test that asked for it.
inline QByteArray testData(const char* folder, const char* name)
{
    QFile file(QStringLiteral(KC_TEST_DATA_DIR "/") + QString::fromUtf8(folder) + QLatin1Char('/') +
               QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << folder << '/' << name;
    return file.readAll();
}

} // namespace kc::test
