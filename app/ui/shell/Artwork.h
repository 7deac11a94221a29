#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

// The application's own pictures, compiled in under ":/" (their files are in resources/).
namespace kc::Artwork {

// "BrandBackground": the brand's colour, a deep slate blue, behind the launch splash and the
// application icon's mark.
inline constexpr QRgb brandBackground = 0xff1d2733;
inline QColor brandBackgroundColor() { return QColor::fromRgb(brandBackground); }

// "KestrelcutMascot": the kestrel as an SVG of closed filled outlines, one colour each.
inline const QString mascotPath = QStringLiteral(":/KestrelcutMascot.svg");
// "KestrelcutDetailed": the mascot as a shaded picture (PNG), made from the SVG by
// resources/render-detailed.
inline const QString detailedPath = QStringLiteral(":/KestrelcutDetailed.png");
// "Logo": the product's mark, square, transparent around it.
inline const QString logoPath = QStringLiteral(":/Logo.png");
// The application icon, as drawn and in the sizes the desktop asks for.
inline const QString applicationIconPath = QStringLiteral(":/appicon/kestrelcut.svg");

// "KestrelcutShout": a voice saying "Kestrel Cut!", played when a burn finishes; spoken by
// scripts/make-finish-shout.
inline const QString finishShoutPath = QStringLiteral(":/sounds/KestrelcutShout.wav");

// The compiled-in pictures are registered by the first call; every reader of ":/" paths of
// resources/ calls it first (it is cheap after the first time).
void registerResources();

QImage logo();
QIcon applicationIcon();

} // namespace kc::Artwork
