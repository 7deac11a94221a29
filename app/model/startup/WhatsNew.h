#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>
#include <vector>

namespace kc {
class Defaults;
}

namespace kc::WhatsNew {

// One release note: a system symbol's name and one or two plain sentences.
struct Item {
    QString icon;
    QString text;

    bool operator==(const Item&) const = default;
};

inline size_t qHash(const Item& item, size_t seed = 0) noexcept { return qHashMulti(seed, item.icon, item.text); }

// The notes of one build.
struct Build {
    qint64 build = 0;
    std::vector<Item> items;
};

// The build that was last asked for its unseen notes.
inline const QString seenBuildKey = QStringLiteral("whatsNewSeenBuild");

// The notes of every build, newest first; read once from the program's resources.
const std::vector<Build>& builds();

// The running build, fixed when the program is built.
qint64 currentBuild();

// The notes of the newest build not above `running` (the Help menu's "What's New"); empty when
// there is none.
std::vector<Item> current(qint64 running = currentBuild());

// The notes of the builds this user has not been shown, newest first, or nothing. Records
// `running` as seen on every call, before deciding. With no build recorded before and
// `skipForNewUser`, a new user gets nothing (the tour comes instead).
std::optional<std::vector<Item>> unseen(Defaults& defaults, bool skipForNewUser, qint64 running = currentBuild());

// The table read from JSON text ({"builds":[{"build":146,"items":[{"icon":…,"text":…}]}]});
// empty when malformed. Exposed for the table's own checks.
std::vector<Build> parse(const QByteArray& json);

} // namespace kc::WhatsNew
