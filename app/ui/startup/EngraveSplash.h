#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace kc {

// The three pictures of the launch animation, made once per process from the logo: the bare
// wooden plate, the burned logo and the glowing logo, each 472 pixels wide and as tall as the logo
// scaled to 420 wide plus a 26-pixel margin above and below. Also made once, because painting
// has no shadow filter: the plate's soft drop shadow and the glow around the hot logo.
class EngraveArt {
public:
    static constexpr int artWidth = 472;
    static constexpr int margin = 26;
    // Extra pixels around `shadow` and `glow`, on every side, so that their blur is not cut.
    static constexpr int shadowPad = 40;
    static constexpr int glowPad = 12;

    // Nothing when the logo is empty or a picture cannot be made.
    static std::optional<EngraveArt> make(const QImage& logo);
    // The art of the application's "Logo", made on first use and kept; null when it cannot be.
    static const EngraveArt* shared();

    int width = artWidth;
    int height = 0;
    QImage wood;
    QImage burned;
    QImage hot;
    // The plate outline blurred in black at 50 %, `shadowPad` larger on every side.
    QImage shadow;
    // `hot` over its orange blur, `glowPad` larger on every side.
    QImage glow;
};

// The burn-in splash over the window's content at start: the logo is burned into a wooden plate
// line by line, with a glowing band behind the burn line, a sweeping laser dot and rising smoke.
// It redraws at the screen's refresh rate from the moment it is made.
class EngraveSplash final : public QWidget {
    Q_OBJECT

public:
    // Where the parts of one frame stand, in the widget's coordinates.
    struct Geometry {
        QRectF plate;
        double radius = 0;      // of the plate's corners
        double progress = 0;    // 0 … 1
        double burnLine = 0;    // y of the burn line
        double bandHeight = 0;
        double bandFade = 0;    // 1 during the burn, down to 0 within 0.3 s after it
        std::optional<QPointF> dot;
    };

    EngraveSplash(double duration, QColor background, const EngraveArt* art, QWidget* parent = nullptr);

    // 2.0 s the very first time ever, 0.6 s afterwards; records "engraveSplashSeen" on every call.
    static double launchDuration(class Defaults& defaults);
    static inline const QString seenKey = QStringLiteral("engraveSplashSeen");

    static Geometry geometry(QSizeF canvas, int artHeight, double t, double duration);
    // One frame of the animation `t` seconds in, over a transparent canvas.
    static void drawFrame(QPainter& painter, QSizeF canvas, double t, double duration, const EngraveArt& art);

    double duration() const { return duration_; }
    // Seconds since the splash was made; fixed by `setElapsedOverride` (screenshots).
    double elapsed() const;
    void setElapsedOverride(std::optional<double> seconds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double duration_;
    QColor background_;
    const EngraveArt* art_;
    QElapsedTimer start_;
    QTimer frames_;
    std::optional<double> elapsedOverride_;
};

// The still splash for Reduce Motion: the logo on the brand colour, with a soft glow that swells
// once over 0.7 s.
class MacSplash final : public QWidget {
    Q_OBJECT

public:
    explicit MacSplash(QWidget* parent = nullptr);

    double glow() const { return glow_; }
    void setGlow(double glow);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double glow_ = 0;
    QImage logo_;
    QImage halo_;
    QVariantAnimation* swell_ = nullptr;
};

// Reduce Motion, from the desktop portal's settings ("org.gnome.desktop.interface"
// "enable-animations" false); off without a portal.
bool desktopReducesMotion();

// Keeps the splashes out of the accessibility tree; installed once.
void hideSplashesFromAccessibility();

} // namespace kc
