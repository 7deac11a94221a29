/*
 * Paints the two launch splashes and prepares their pictures. EngraveArt::make turns the logo into
 * bare, burned and glowing plates plus a blurred shadow and glow, and shared() keeps one set for
 * the process. EngraveSplash holds no animation state beyond a clock: a timer asks for repaints,
 * paintEvent passes the elapsed seconds to drawFrame, and geometry derives the positions from that
 * time, so a frame can be drawn for a chosen moment by itself. MacSplash instead blurs one circle
 * when it is made and animates a single glow value. The rest asks the desktop whether animations
 * are off and hides both splash classes from accessibility.
 */
#include "app/ui/startup/EngraveSplash.h"

#include "app/model/core/Defaults.h"
#include "app/ui/shell/Artwork.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace kc {
namespace {

// Four bytes per pixel in the order R, G, B, A on every platform; boxPass and the pixel loops in
// make index bytes on that basis. Premultiplied colour lets a blur average the four channels alike
// without transparent pixels tinting the edges.
constexpr QImage::Format artFormat = QImage::Format_RGBA8888_Premultiplied;

// One pass of a box blur along rows (or columns), on every channel of a premultiplied image.
void boxPass(QImage& image, int radius, bool horizontal)
{
    // A radius of 0 would be a window of one pixel, which changes nothing.
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    // Holds one line of the unblurred pixels. The result is written back into the image, while the
    // running sum still has to subtract values from pixels already overwritten.
    std::vector<std::uint32_t> source(std::size_t(length) * 4);
    // The divisor stays at the full window even near the ends, so places beyond the image count as
    // transparent. With radius 2 the first pixel sums three real pixels and divides by 5. Shapes
    // therefore need empty space around them, or their blur is cut off at the border.
    const int window = 2 * radius + 1;
    // Addressed from the first byte once: asking the image for a line checks whether it is shared
    // on every call, which cost more than the blur itself.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // A line is a row or a column. These two steps, in bytes, are all that differs between the
    // directions; rows are stepped by bytesPerLine rather than by width × 4.
    const qsizetype lineStep = horizontal ? stride : 4;
    const qsizetype pixelStep = horizontal ? 4 : stride;
    for (int line = 0; line < lines; ++line) {
        uchar* const first = bits + line * lineStep;
        auto at = [&](int i) -> uchar* { return first + i * pixelStep; };
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 4; ++c)
                source[std::size_t(i) * 4 + c] = at(i)[c];
        // Sum for the pixel at index 0, taken over the part of the window that lies inside the
        // line. From here on the window slides, so the cost per pixel does not grow with the
        // radius.
        std::uint32_t sum[4] = {0, 0, 0, 0};
        for (int i = -radius; i <= radius; ++i)
            if (i >= 0 && i < length)
                for (int c = 0; c < 4; ++c)
                    sum[c] += source[std::size_t(i) * 4 + c];
        for (int i = 0; i < length; ++i) {
            uchar* pixel = at(i);
            for (int c = 0; c < 4; ++c)
                pixel[c] = uchar(sum[c] / std::uint32_t(window));
            // Moves the window on by one: with radius 2 at i = 5, pixel 3 leaves and pixel 8
            // enters. A pixel is subtracted only after it was added, so the unsigned sums cannot
            // wrap below zero.
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            for (int c = 0; c < 4; ++c) {
                if (leaving >= 0)
                    sum[c] -= source[std::size_t(leaving) * 4 + c];
                if (entering < length)
                    sum[c] += source[std::size_t(entering) * 4 + c];
            }
        }
    }
}

// Three box passes each way come close to a Gaussian blur of about `radius`.
void blur(QImage& image, double radius)
{
    // The box radius is half the requested one, at least 1, and three passes reach three times
    // that far. A request of 6.25 gives 3, a window of 7 pixels and a reach of 9; 3.5 gives 2 and
    // a reach of 6; 80 gives 40 and a reach of 120. Callers have to leave at least that much empty
    // margin.
    const int box = std::max(1, int(std::lround(radius / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(image, box, true);
        boxPass(image, box, false);
    }
}

// A byte from a channel value: the fraction is dropped.
uchar byteOf(double value)
{
    // The clamp comes before the cast because converting a double outside the byte's range is
    // undefined.
    return uchar(std::clamp(value, 0.0, 255.0));
}

} // namespace

// Works in art pixels throughout: fit the logo onto the plate, make the grain, fill the three
// pictures in one loop, then blur the shadow and the glow. If a picture cannot be allocated the
// whole result is empty, so callers never get a partial set.
std::optional<EngraveArt> EngraveArt::make(const QImage& logo)
{
    if (logo.isNull() || logo.width() <= 0 || logo.height() <= 0)
        return std::nullopt;
    // The product is taken in 64 bits so that a tall logo cannot overflow, and the division rounds
    // down. A 1000 × 500 logo gives lh = 210 and h = 262.
    const int lh = int(qint64(logo.height()) * 420 / logo.width());
    const int w = artWidth;
    const int h = lh + 2 * margin;

    QImage logoBitmap(w, h, artFormat);
    QImage wood(w, h, artFormat);
    QImage burned(w, h, artFormat);
    QImage hot(w, h, artFormat);
    if (logoBitmap.isNull() || wood.isNull() || burned.isNull() || hot.isNull())
        return std::nullopt;
    logoBitmap.fill(Qt::transparent);
    {
        // The block ends the painter before the loop below reads the bitmap's bytes; the same
        // pattern is used before each blur.
        QPainter painter(&logoBitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The rectangle stands 26 pixels above the lower edge; with y growing downward its top
        // is at h − 26 − lh, which the equal margins make 26 as well.
        painter.drawImage(QRect(margin, h - margin - lh, 420, lh), logo);
    }

    // The grain: a few soft bands across the plate, different at every launch.
    const int n = h + 24;
    std::vector<double> profile(std::size_t(n), 0.0);
    std::random_device device;
    std::mt19937 random(device());
    std::uniform_real_distribution<double> centreOf(0.0, double(n));
    // The distribution leaves out its upper bound, so nextafter moves it one step up to let 0.13
    // itself occur; the half width does the same for 2.4.
    std::uniform_real_distribution<double> strengthOf(0.04, std::nextafter(0.13, 1.0));
    std::uniform_real_distribution<double> halfWidthOf(0.6, std::nextafter(2.4, 3.0));
    for (int band = 0; band < 34; ++band) {
        const double c = centreOf(random);
        const double s = strengthOf(random);
        const double hw = halfWidthOf(random);
        // The range is cut to the table, since a band may be centred close to either end.
        const int from = std::max(0, int(c - hw));
        const int to = std::min(int(c + hw) + 1, n - 1);
        for (int i = from; i <= to; ++i) {
            // A band is darkest at its centre and falls off linearly. With c = 50, hw = 2 and s =
            // 0.1, row 50 gains 0.1 and rows 49 and 51 gain 0.05. Overlapping bands add up, which
            // is why the tone is later kept from going below 0.
            const double distance = std::abs(i - c);
            if (distance < hw)
                profile[std::size_t(i)] += (1 - distance / hw) * s;
        }
    }

    // Sideways undulation of the grain, the same for the whole column, so it is computed once per
    // x instead of once per pixel.
    std::vector<int> waves(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x)
        waves[std::size_t(x)] = int(std::round(std::sin(x / 60.0) * 5 + std::sin(x / 19.0) * 1.2));

    for (int y = 0; y < h; ++y) {
        const uchar* logoLine = logoBitmap.constScanLine(y);
        uchar* woodLine = wood.scanLine(y);
        uchar* burnedLine = burned.scanLine(y);
        uchar* hotLine = hot.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int k = std::clamp(waves[std::size_t(x)] + y + 12, 0, n - 1);
            // In 32 bits on purpose: x × 73856093 does not fit an int.
            const std::uint32_t hash =
                (std::uint32_t(x) * 73856093u) ^ (std::uint32_t(y) * 19349663u);
            // Speckle between −0.02 and just under +0.02, derived from the position alone: it is
            // the same at each launch, and only the bands change.
            const double noise = (double(hash % 1000u) / 1000.0 - 0.5) * 0.04;
            const double tone = std::max(0.0, 1 - profile[std::size_t(k)] + noise);
            uchar* wp = woodLine + x * 4;
            wp[0] = byteOf(std::min(228 * tone, 255.0));
            wp[1] = byteOf(std::min(199 * tone, 255.0));
            wp[2] = byteOf(std::min(155 * tone, 255.0));
            wp[3] = 255;

            const uchar* lp = logoLine + x * 4;
            uchar* bp = burnedLine + x * 4;
            uchar* hp = hotLine + x * 4;
            if (lp[3] == 0) {
                // Outside the logo nothing burns and nothing glows.
                std::memset(bp, 0, 4);
                // The glow is cleared together with the burn; a new QImage has undefined contents,
                // so skipping either would leave stray pixels.
                std::memset(hp, 0, 4);
                continue;
            }
            // The copy reads results written one step earlier, so x has to run from left to right.
            // The first column has no neighbour and is computed.
            if (x > 0 && std::memcmp(lp, lp - 4, 4) == 0) {
                // The logo is flat colour: most pixels repeat their neighbour, and so do their
                // burned and hot pixels.
                std::memcpy(bp, bp - 4, 4);
                std::memcpy(hp, hp - 4, 4);
                continue;
            }
            // The logo's bytes are premultiplied, so the luminance is divided by alpha to get the
            // true brightness. Without that, half-transparent edge pixels would count as darker
            // than they are.
            const double alpha = lp[3] / 255.0;
            const double darkness =
                alpha > 0 ? std::max(0.0, 1 - (0.3 * lp[0] + 0.59 * lp[1] + 0.11 * lp[2]) / 255.0 / alpha) : 0.0;
            // How strongly the pixel burns. Opaque black has darkness 1 and reaches 1.03, capped
            // to 1, giving the bytes 50, 28, 12, 255. Opaque white has darkness 0 and keeps 0.08,
            // a faint trace with alpha 20, so light parts of the logo still show. The colours are
            // multiplied by the same q as alpha, which keeps the pixel validly premultiplied.
            const double q =
                darkness > 0 ? std::min(1.0, 0.08 * alpha + std::pow(darkness, 0.8) * alpha * 0.95) : 0.08 * alpha;
            bp[0] = byteOf(50 * q);
            bp[1] = byteOf(28 * q);
            bp[2] = byteOf(12 * q);
            bp[3] = byteOf(255 * q);
            // The glow is stronger than the burn and is full from q of about 0.71 upward. Green
            // rises as q falls, so weakly burned parts glow yellower than dark ones.
            const double g = std::min(1.0, 1.4 * q);
            hp[0] = byteOf(255 * g);
            hp[1] = byteOf((150 + 80 * (1 - q)) * g);
            hp[2] = byteOf(40 * g);
            hp[3] = byteOf(255 * g);
        }
    }

    EngraveArt art;
    art.height = h;
    art.wood = std::move(wood);
    art.burned = std::move(burned);
    art.hot = std::move(hot);

    // Both blurs are soft enough to be made at a fraction of the size and drawn stretched, which
    // keeps preparing the art quick.
    // The drop shadow of the plate (black at 50 %, blur 18 points, about 25 pixels of the art).
    constexpr int shadowScale = 4;
    // Quarter size: 472 + 2 × 40 gives 138 pixels across. The blur reaches 9 of these pixels, or
    // 36 of the art, and so stays within the padding of 40.
    art.shadow = QImage((w + 2 * shadowPad) / shadowScale, (h + 2 * shadowPad) / shadowScale, artFormat);
    art.glow = QImage(w + 2 * glowPad, h + 2 * glowPad, artFormat);
    QImage halo(art.glow.size() / 2, artFormat);
    if (art.shadow.isNull() || art.glow.isNull() || halo.isNull())
        return std::nullopt;
    art.shadow.fill(Qt::transparent);
    {
        QPainter painter(&art.shadow);
        painter.setRenderHint(QPainter::Antialiasing);
        // Lets the plate be drawn in art coordinates although the image is four times smaller.
        painter.scale(1.0 / shadowScale, 1.0 / shadowScale);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 128));
        const double radius = 0.04 * w;
        painter.drawRoundedRect(QRectF(shadowPad, shadowPad, w, h), radius, radius);
    }
    // The radius shrinks with the picture: 25 art pixels are 6.25 here.
    blur(art.shadow, 25.0 / shadowScale);

    // The hot logo over its own orange blur (sRGB 1, 0.47, 0.12 at 90 %, blur 5 points).
    halo.fill(Qt::transparent);
    {
        QPainter painter(&halo);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(0.5, 0.5);
        painter.drawImage(glowPad, glowPad, art.hot);
        // The fill below covers halo.rect(), which is in the halo's own pixels; under the half
        // scale it would reach only a quarter of the image.
        painter.resetTransform();
        // SourceIn keeps the alpha already painted and replaces the colour, turning the hot logo
        // into an orange silhouette.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(halo.rect(), QColor::fromRgbF(1, 0.47f, 0.12f, 0.9f));
    }
    // The reach of 6 half-size pixels equals 12 pixels of the art, exactly glowPad. A stronger
    // blur needs a larger pad.
    blur(halo, 3.5);
    art.glow.fill(Qt::transparent);
    {
        QPainter painter(&art.glow);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The halo is stretched back to full size first, and the sharp hot logo goes on top at the
        // offset of the padding.
        painter.drawImage(art.glow.rect(), halo);
        painter.drawImage(glowPad, glowPad, art.hot);
    }
    return art;
}

// A failure is kept as well: once make has returned nothing, each later call gives null. The
// object lives until the process ends, so a splash may hold the plain pointer.
const EngraveArt* EngraveArt::shared()
{
    // Made under the language's once-only initialisation.
    static const std::optional<EngraveArt> art = [] { return make(Artwork::logo()); }();
    return art ? &*art : nullptr;
}

double EngraveSplash::launchDuration(Defaults& defaults)
{
    // The old value has to be read before the flag is stored. Because of that write, a second call
    // in the same launch already answers 0.6.
    const bool seen = defaults.boolValue(seenKey);
    defaults.setBool(seenKey, true);
    return seen ? 0.6 : 2.0;
}

EngraveSplash::Geometry EngraveSplash::geometry(QSizeF canvas, int artHeight, double t, double duration)
{
    Geometry g;
    // The plate takes 78 % of the canvas width up to 340: a canvas 400 wide gives 312, one 1000
    // wide gives 340. The height follows the proportions of the art.
    const double pw = std::min(340.0, 0.78 * canvas.width());
    const double ph = pw / EngraveArt::artWidth * artHeight;
    g.plate = QRectF((canvas.width() - pw) / 2, (canvas.height() - ph) / 2, pw, ph);
    g.radius = 0.04 * pw;
    // A duration of zero or less counts as finished, which also avoids dividing by it.
    g.progress = duration > 0 ? std::clamp(t / duration, 0.0, 1.0) : 1.0;
    g.burnLine = g.plate.top() + ph * g.progress;
    // The band covers about 0.35 s of the burn line's travel, at most 30 % of the plate. At 2.0 s
    // that is 0.175 of the height; at 0.6 s it would be 0.58 and is capped to 0.3.
    g.bandHeight = ph * std::min(0.3, duration > 0 ? 0.35 / duration : 0.3);
    // Falls below zero later than 0.3 s after the burn; drawFrame tests for a positive value
    // before using it as an opacity.
    g.bandFade = t < duration ? 1.0 : 1 - (t - duration) / 0.3;
    if (t < duration) {
        // One sweep across for each three art pixels of height, so an art height of 262 makes
        // about 87 sweeps. Odd sweeps run backwards: 4.25 gives phase 0.25 on the way right, 5.25
        // gives 0.75 on the way back. The dot turns 12 units outside the plate on either side.
        // After the burn no dot is set.
        const double sweep = artHeight / 3.0 * g.progress;
        const double whole = std::trunc(sweep);
        double phase = sweep - whole;
        if (std::fmod(whole, 2.0) == 1.0)
            phase = 1 - phase;
        g.dot = QPointF(g.plate.left() - 12 + (pw + 24) * phase, g.burnLine);
    }
    return g;
}

// Paints from back to front: shadow, wood, burned logo, hot band, dot, smoke. It reads no clock
// and keeps nothing between calls, so equal arguments give the same picture.
void EngraveSplash::drawFrame(QPainter& painter, QSizeF canvas, double t, double duration, const EngraveArt& art)
{
    const Geometry g = geometry(canvas, art.height, t, duration);
    const QRectF plate = g.plate;
    const double scale = plate.width() / art.width;
    QPainterPath outline;
    outline.addRoundedRect(plate, g.radius, g.radius);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);

    // Plate and its shadow.
    const double sp = EngraveArt::shadowPad * scale;
    // Drawn before the clip is set, since the shadow lies mostly outside the plate. The rectangle
    // grows by the scaled padding so that the outline in the picture falls on the plate, then
    // moves down by 6.
    painter.drawImage(plate.adjusted(-sp, -sp, sp, sp).translated(0, 6), art.shadow);
    painter.save();
    // Rounds the corners of the wood, the burn and the band, whose pictures are square. The
    // matching restore lifts it so that the dot and the smoke can leave the plate.
    painter.setClipPath(outline);
    painter.drawImage(plate, art.wood);

    // The burned logo, uncovered from the top down to the burn line.
    painter.save();
    // Intersecting matters here: replacing the clip would lose the rounded corners.
    painter.setClipRect(QRectF(plate.left(), plate.top(), plate.width(), g.burnLine - plate.top()), Qt::IntersectClip);
    painter.drawImage(plate, art.burned);
    painter.restore();

    // The hot band, brightest at the burn line, cooling upward.
    if (g.bandFade > 0) {
        const double gp = EngraveArt::glowPad * scale;
        const QRectF glowRect = plate.adjusted(-gp, -gp, gp, gp);
        // Fourteen strips stacked upward from the burn line, each with its own opacity: full at
        // the line, about 0.33 at the eighth strip. The whole glow picture is drawn each time and
        // clipped to the strip, which keeps it aligned with the burned logo.
        for (int i = 0; i < 14; ++i) {
            const double bottom = g.burnLine - i * g.bandHeight / 14;
            // Early in the burn the upper strips lie above the plate and are skipped; one that
            // straddles the edge is shortened.
            if (bottom <= plate.top())
                continue;
            const double top = std::max(g.burnLine - (i + 1) * g.bandHeight / 14, plate.top());
            painter.save();
            painter.setOpacity(std::pow(1 - i / 14.0, 1.6) * g.bandFade);
            painter.setClipRect(QRectF(plate.left(), top, plate.width(), bottom - top), Qt::IntersectClip);
            painter.drawImage(glowRect, art.glow);
            painter.restore();
        }
    }
    painter.restore();

    // The laser dot.
    if (g.dot) {
        QRadialGradient light(*g.dot, 22);
        light.setColorAt(0, QColor::fromRgbF(1, 1, 0.92f, 1));
        light.setColorAt(0.2, QColor::fromRgbF(1, 0.67f, 0.24f, 0.9f));
        light.setColorAt(1, QColor::fromRgbF(1, 0.35f, 0, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(light);
        painter.drawEllipse(*g.dot, 22, 22);
    }

    // Smoke: puffs born along the burn, rising and drifting as they fade.
    painter.setPen(Qt::NoPen);
    for (int j = 0; j < 26; ++j) {
        // Births are spread evenly from 0 to just past the end of the burn: for 2.0 s the last
        // puff starts at about 2.02 s. Each lives 1.4 s, so smoke goes on after the dot has gone.
        const double born = j / 26.0 * duration * 1.05;
        const double age = t - born;
        if (!(age > 0 && age < 1.4))
            continue;
        // A fixed scatter in place of random numbers, so a puff keeps its column from frame to
        // frame. Puffs 1, 2 and 3 get 41/101, 82/101 and 22/101.
        const double u = double((7919 * j) % 101) / 101;
        const double cx = plate.left() + plate.width() * (0.15 + 0.7 * u);
        // Starts at the height the burn line had when the puff was born, at most the plate's lower
        // edge, and rises 46 units per second.
        const double cy = plate.top() + std::min(1.0, duration > 0 ? born / duration : 1.0) * plate.height() - 46 * age;
        const double r = 10 + 22 * age;
        const double opacity = 0.22 * (1 - age / 1.4);
        QRadialGradient puff(QPointF(cx, cy), r);
        puff.setColorAt(0, QColor::fromRgbF(0.82f, 0.82f, 0.82f, float(opacity)));
        puff.setColorAt(1, QColor::fromRgbF(0.82f, 0.82f, 0.82f, 0));
        painter.setBrush(puff);
        painter.drawEllipse(QPointF(cx + (u - 0.5) * 30 * age, cy), r, r);
    }
}

// The art is borrowed, not owned, and may be null. The clock starts here rather than at the first
// paint, so time spent before the window appears counts toward the animation.
EngraveSplash::EngraveSplash(double duration, QColor background, const EngraveArt* art, QWidget* parent)
    : QWidget(parent),
      duration_(duration),
      background_(background),
      art_(art)
{
    setObjectName(QStringLiteral("engraveSplash"));
    // Promises Qt that paintEvent covers the whole widget, which is why that method fills the
    // background before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    start_.start();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Falls back to 60 when there is no screen or it reports no usable rate.
    const double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
    frames_.setTimerType(Qt::PreciseTimer);
    // Whole milliseconds, rounded down: 60 Hz gives 16 and 144 Hz gives 6. The timer only triggers
    // repaints; the position comes from the clock, so late or dropped ticks do not slow the burn.
    frames_.setInterval(std::max(1, int(1000 / rate)));
    connect(&frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    frames_.start();
}

double EngraveSplash::elapsed() const
{
    return elapsedOverride_ ? *elapsedOverride_ : start_.nsecsElapsed() / 1e9;
}

// Passing nothing returns to the real clock, which kept running in the meantime, so the animation
// jumps ahead to the present time.
void EngraveSplash::setElapsedOverride(std::optional<double> seconds)
{
    elapsedOverride_ = seconds;
    update();
}

void EngraveSplash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    // Without art the splash is the plain background.
    if (art_)
        drawFrame(painter, size(), elapsed(), duration_, *art_);
}

MacSplash::MacSplash(QWidget* parent)
    : QWidget(parent),
      logo_(Artwork::logo())
{
    setObjectName(QStringLiteral("macSplash"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The accent colour's soft circle, blurred once.
    constexpr int pad = 160;
    // The circle of 360 sits in 680 × 680 pixels. The blur reaches 120 pixels, inside the pad of
    // 160. Painting changes only the opacity of this picture, so the costly blur is not repeated
    // while the glow swells.
    halo_ = QImage(360 + 2 * pad, 360 + 2 * pad, artFormat);
    halo_.fill(Qt::transparent);
    {
        QPainter painter(&halo_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawEllipse(QRectF(pad, pad, 360, 360));
    }
    blur(halo_, 80);
    swell_ = new QVariantAnimation(this);
    swell_->setStartValue(0.0);
    swell_->setEndValue(1.0);
    swell_->setDuration(700);
    swell_->setEasingCurve(QEasingCurve::OutCubic);
    connect(swell_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setGlow(value.toDouble()); });
}

void MacSplash::setGlow(double glow)
{
    glow_ = glow;
    update();
}

// Starts the swell only from an untouched glow. Showing the widget again after it has swollen does
// not replay it, and a glow set beforehand stays as it is.
void MacSplash::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (swell_->state() == QAbstractAnimation::Stopped && glow_ == 0)
        swell_->start();
}

void MacSplash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), Artwork::brandBackgroundColor());
    const QPointF centre = QRectF(rect()).center();
    painter.save();
    // The halo never gets stronger than 30 %, and the restore below keeps that opacity away from
    // the logo.
    painter.setOpacity(0.3 * glow_);
    painter.drawImage(QPointF(centre.x() - halo_.width() / 2.0, centre.y() - halo_.height() / 2.0), halo_);
    painter.restore();
    if (logo_.isNull())
        return;
    // The logo grows by up to 3 % with the glow. A 1000 × 500 logo is fitted to 260 × 130 and ends
    // at 267.8 × 133.9.
    const double scale = 1 + 0.03 * glow_;
    QSizeF fitted = QSizeF(logo_.size()).scaled(QSizeF(260, 260 * 4), Qt::KeepAspectRatio);
    if (fitted.width() > 260)
        fitted = QSizeF(logo_.size()).scaled(QSizeF(260, fitted.height()), Qt::KeepAspectRatio);
    fitted *= scale;
    painter.drawImage(QRectF(centre.x() - fitted.width() / 2, centre.y() - fitted.height() / 2, fitted.width(),
                             fitted.height()),
                      logo_);
}

// Blocks the calling thread for up to half a second, so the answer is worth keeping. A missing
// bus, an error, a timeout or an unexpected type all count as no wish for less motion.
bool desktopReducesMotion()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage read = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    read << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    // Short: the window waits for it, and a desktop without a portal answers nothing.
    const QDBusMessage reply = bus.call(read, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QVariant value = reply.arguments().constFirst();
    // The portal wraps the value in one or two variants.
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    // The setting says whether animations are on, hence the negation. The type is checked first
    // because toBool() would also give false for a value that is no boolean.
    return value.typeId() == QMetaType::Bool && !value.toBool();
}

namespace {

// Reports a splash as an invisible element without a role or children, so assistive technology
// finds nothing to read in it.
class HiddenSplash final : public QAccessibleWidget {
public:
    explicit HiddenSplash(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    int childCount() const override { return 0; }
};

// Compares the full class name including the namespace, so renaming a splash class or moving it
// needs a change here too. Returning null leaves other objects to Qt's remaining factories. The
// new interface passes to QAccessible, which caches and deletes it.
QAccessibleInterface* splashAccessible(const QString& className, QObject* object)
{
    if (object && object->isWidgetType()
        && (className == QLatin1String("kc::EngraveSplash") || className == QLatin1String("kc::MacSplash")))
        return new HiddenSplash(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

// Call it before a splash is made: Qt keeps an accessible interface once it exists and would not
// ask the factory again.
void hideSplashesFromAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(splashAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace kc
