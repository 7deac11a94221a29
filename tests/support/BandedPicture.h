#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

namespace kc::test {

// An uncompressed picture whose top and bottom rows are `edge` and whose middle rows are grey:
// two such pictures have the same size and the same bytes around the middle of the file.
inline QByteArray bandedPicture(QColor edge)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    painter.fillRect(0, 0, 16, 3, edge);
    painter.fillRect(0, 13, 16, 3, edge);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

} // namespace kc::test
