// Renders the pictures of resources/ that are made from drawings (see scripts/render-artwork):
//   render-artwork REPOSITORY_ROOT
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A plane of values in [0, 1], one per pixel.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    Plane(int w, int h) : width(w), height(h), values(std::size_t(w) * h, 0.0f) {}
    float at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0.0f;
        return values[std::size_t(y) * width + x];
    }
    float& operator()(int x, int y) { return values[std::size_t(y) * width + x]; }
};

Plane alphaOf(const QImage& image)
{
    Plane plane(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            plane(x, y) = qAlpha(line[x]) / 255.0f;
    }
    return plane;
}

// Three box passes each way: close enough to a Gaussian of about `radius` for shading.
Plane blurred(const Plane& source, int radius)
{
    Plane plane = source;
    Plane scratch(source.width, source.height);
    const float span = 2.0f * radius + 1.0f;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < plane.height; ++y) {
            float sum = 0;
            for (int x = -radius - 1; x < radius; ++x)
                sum += plane.at(x, y);
            for (int x = 0; x < plane.width; ++x) {
                sum += plane.at(x + radius, y) - plane.at(x - radius - 1, y);
                scratch(x, y) = sum / span;
            }
        }
        for (int x = 0; x < plane.width; ++x) {
            float sum = 0;
            for (int y = -radius - 1; y < radius; ++y)
                sum += scratch.at(x, y);
            for (int y = 0; y < plane.height; ++y) {
                sum += scratch.at(x, y + radius) - scratch.at(x, y - radius - 1);
                plane(x, y) = sum / span;
            }
        }
    }
    return plane;
}

// A repeatable pseudo-random number in [0, 1) for a cell of the picture.
float noise(int x, int y)
{
    quint32 h = quint32(x) * 73856093u ^ quint32(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h % 10000u) / 10000.0f;
}

// Feathers, as a darkening in [0, 1] for a pixel of a part: scallops on the wing and the tail,
// fine streaks on the head, none elsewhere.
float featherShade(const QString& part, float x, float y, float scale)
{
    const float u = x / scale;
    const float v = y / scale;
    if (part == QLatin1String("wing") || part == QLatin1String("primaries")) {
        const float row = (v + 3.0f * std::sin(u / 5.0f)) / 9.0f;
        const float edge = row - std::floor(row);
        return std::clamp((edge - 0.78f) / 0.22f, 0.0f, 1.0f);
    }
    if (part == QLatin1String("tail")) {
        const float stripe = std::fabs(std::sin((u * 0.9f + v * 0.12f) / 2.4f));
        return std::pow(1.0f - stripe, 6.0f);
    }
    if (part == QLatin1String("head")) {
        const float stripe = std::fabs(std::sin((u * 0.35f - v) / 2.2f + std::sin(u / 9.0f)));
        return 0.5f * std::pow(1.0f - stripe, 8.0f);
    }
    return 0.0f;
}

// The mascot, each part shaded as if lit from the top left, with feathers and a soft shadow.
QImage detailedMascot(const QString& svgPath, int size)
{
    QSvgRenderer drawing(svgPath);
    const QRectF view = drawing.viewBoxF();
    const double margin = size * 0.07;
    const double scale = std::min((size - 2 * margin) / view.width(), (size - 2 * margin) / view.height());
    const QPointF origin((size - view.width() * scale) / 2, (size - view.height() * scale) / 2);
    auto place = [&](const QRectF& bounds) {
        return QRectF(origin + (bounds.topLeft() - view.topLeft()) * scale, bounds.size() * scale);
    };

    const QStringList parts = {"tail", "tailband", "body", "wing", "primaries", "spots", "head", "moustache",
                               "eye", "beak", "cere", "perch", "foot", "talons"};
    QImage whole(size, size, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    {
        QPainter painter(&whole);
        painter.setRenderHint(QPainter::Antialiasing);
        drawing.render(&painter, place(view));
    }

    QImage result(size, size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);

    // The shadow on the ground behind the bird.
    const int shadowOffset = int(size * 0.012);
    const Plane shadow = blurred(alphaOf(whole), int(size * 0.012));
    QImage shadowImage(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(shadowImage.scanLine(y));
        for (int x = 0; x < size; ++x)
            line[x] = qPremultiply(qRgba(20, 16, 12, int(70 * shadow.at(x - shadowOffset, y - shadowOffset))));
    }
    painter.drawImage(0, 0, shadowImage);

    const int light = int(size * 0.010);
    for (const QString& part : parts) {
        if (!drawing.elementExists(part))
            continue;
        QImage layer(size, size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter partPainter(&layer);
            partPainter.setRenderHint(QPainter::Antialiasing);
            partPainter.setClipRect(place(view));
            QSvgRenderer single(svgPath);
            single.render(&partPainter, part, place(single.boundsOnElement(part)));
        }
        const Plane alpha = alphaOf(layer);
        const Plane soft = blurred(alpha, std::max(2, light));
        for (int y = 0; y < size; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
            for (int x = 0; x < size; ++x) {
                const float a = alpha.at(x, y);
                if (a <= 0)
                    continue;
                const float lit = std::clamp(a - soft.at(x - light, y - light), 0.0f, 1.0f);
                const float shaded = std::clamp(a - soft.at(x + light, y + light), 0.0f, 1.0f);
                const float rim = 1.0f - soft.at(x, y);
                const float feather = featherShade(part, x - origin.x(), y - origin.y(), float(scale));
                const float grain = (noise(x, y) - 0.5f) * 0.06f;
                const float darken = std::clamp(0.42f * shaded + 0.18f * rim + 0.22f * feather - grain, 0.0f, 0.8f);
                const float brighten = 0.30f * lit;
                const QRgb pixel = qUnpremultiply(line[x]);
                auto tone = [&](int channel) {
                    const float value = channel * (1.0f - darken) + (255.0f - channel) * brighten;
                    return std::clamp(int(std::lround(value)), 0, 255);
                };
                line[x] = qPremultiply(qRgba(tone(qRed(pixel)), tone(qGreen(pixel)), tone(qBlue(pixel)), qAlpha(pixel)));
            }
        }
        painter.drawImage(0, 0, layer);
    }

    // A glint in the eye.
    const QRectF eye = place(drawing.boundsOnElement(QStringLiteral("eye")));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawEllipse(QPointF(eye.center().x() + eye.width() * 0.18, eye.center().y() + eye.height() * 0.05),
                        eye.width() * 0.10, eye.width() * 0.10);
    return result;
}

QImage rendered(const QString& svgPath, int size, double margin)
{
    QSvgRenderer drawing(svgPath);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF fitted = drawing.viewBoxF().size().scaled(QSizeF(size - 2 * margin, size - 2 * margin), Qt::KeepAspectRatio);
    drawing.render(&painter, QRectF(QPointF((size - fitted.width()) / 2, (size - fitted.height()) / 2), fitted));
    return image;
}

bool save(const QImage& image, const QString& path)
{
    const bool saved = image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG");
    QTextStream(stdout) << (saved ? "wrote " : "could not write ") << path << '\n';
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2)
        return 64;
    const QDir root(QString::fromLocal8Bit(argv[1]));
    bool saved = save(rendered(root.filePath("scripts/artwork/Logo.svg"), 512, 16), root.filePath("resources/Logo.png"));
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        saved = save(rendered(root.filePath("resources/appicon/kestrelcut.svg"), size, 0),
                     root.filePath(QStringLiteral("resources/appicon/kestrelcut-%1.png").arg(size)))
            && saved;
    }
    saved = save(detailedMascot(root.filePath("resources/KestrelcutMascot.svg"), 1024),
                 root.filePath("resources/KestrelcutDetailed.png"))
        && saved;
    return saved ? 0 : 1;
}
