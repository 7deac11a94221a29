#pragma once

#include <QHashFunctions>
#include <QString>

namespace kc::WhatsNew {

// One release note: a system symbol's name and one or two plain sentences.
struct Item {
    QString icon;
    QString text;

    bool operator==(const Item&) const = default;
};

inline size_t qHash(const Item& item, size_t seed = 0) noexcept { return qHashMulti(seed, item.icon, item.text); }

} // namespace kc::WhatsNew
