// Writes the picture fixtures of the imaging tests into the current folder. Not part of the
// build; rebuild the fixtures with:
//   g++ -std=c++20 -fPIC make_fixtures.cpp $(pkg-config --cflags --libs Qt6Gui libheif) -o make_fixtures && ./make_fixtures
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <libheif/heif.h>

#include <cstdio>

namespace {

// EXIF block (big-endian TIFF) holding one tag: Orientation (0x0112) = 6, "turn 90° clockwise".
QByteArray exifOrientation6()
{
    const char tiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8,            // header, first IFD at 8
                         0, 1,                                    // one entry
                         0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, // Orientation, SHORT, 1, value 6
                         0, 0, 0, 0};                             // no next IFD
    QByteArray payload = QByteArray("Exif\0\0", 6) + QByteArray(tiff, sizeof tiff);
    const int length = payload.size() + 2;
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
}

// Stored 40 × 30 with the top 15 rows black: shown upright it is 30 × 40, its right half black.
bool writeOrientedJpeg()
{
    QImage stored(40, 30, QImage::Format_RGB32);
    stored.fill(Qt::white);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 40; ++x)
            stored.setPixel(x, y, qRgb(0, 0, 0));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!stored.save(&buffer, "JPEG", 95))
        return false;
    jpeg.insert(2, exifOrientation6()); // right after the start-of-image marker
    QFile file("orientation6.jpg");
    return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

// 64 × 32, left half black, right half white.
bool writeHeic()
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok)
        return false;
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    heif_image_create(64, 32, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, 64, 32, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c)
                plane[y * stride + x * 3 + c] = x < 32 ? 0 : 255;
    const bool ok = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok &&
                    heif_context_write_to_file(context, "left-dark.heic").code == heif_error_Ok;
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const bool ok = writeOrientedJpeg() && writeHeic();
    std::puts(ok ? "fixtures written" : "a fixture could not be written");
    return ok ? 0 : 1;
}
