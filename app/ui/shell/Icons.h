#pragma once

#include <QIcon>
#include <QStringView>

#include <span>

namespace kc::Icons {

// One symbol the views name ("trash", "flame.fill", …) and where its picture comes from: an icon
// of the freedesktop theme, or, where no theme icon fits, a drawing of our own at
// ":/icons/<symbol>.svg" (`themeName` empty).
struct Symbol {
    QStringView name;
    QStringView themeName;
};

// Every symbol of the views, sorted by name.
std::span<const Symbol> symbols();

// The icon of a symbol: the desktop's theme icon (from the fallback theme when the desktop's own
// theme has none) or our drawing. No name gives a null icon; a name not in the table gives a
// null icon and a warning.
QIcon named(QStringView symbol);

// Makes the theme icons findable on any desktop: Breeze (installed with the application) is the
// fallback theme, the XDG data folders' icon folders are searched, and where the platform names
// no theme at all (a bare X server, the offscreen platform) Breeze is the theme. Call once, after
// the application object exists and before the first icon is looked up.
void installFallbackTheme();

// The name of the fallback theme.
inline constexpr char fallbackTheme[] = "breeze";

} // namespace kc::Icons
