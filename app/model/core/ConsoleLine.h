#pragma once

#include <QString>
#include <QUuid>

#include <deque>

namespace kc {

// One line of the console.
struct ConsoleLine {
    QUuid id;          // fresh for every line; the identity the console view keeps
    QString text;      // as shown, without any prefix
    bool sent = false; // the line went to the laser (as opposed to a note or a reply)

    bool operator==(const ConsoleLine&) const = default;
};

// Oldest first. A deque, because once full every new line drops the oldest one: the connection
// reports every streamed line and every "ok", thousands a second during a burn.
using ConsoleLines = std::deque<ConsoleLine>;

} // namespace kc
