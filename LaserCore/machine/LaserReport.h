#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kc {

// One anonymous record of a laser the application met. The initializer keeps no more than the
// report needs; sending it (where, with whose consent, how often) is the application's business.
struct LaserReport {
    enum class Event { connected, picked, burned, burnFailed, noAnswer };

    Event event = Event::connected;
    std::optional<QString> firmware;  // the "$I" reply, trimmed, at most 300 characters
    QMap<QString, QString> settings;  // "$" settings by number without "$", only the kept keys
    std::optional<QString> profile;   // identifier of the machine profile in use
    bool picked = false;              // the profile was the owner's choice, not recognised
    std::optional<double> watts;      // module power
    std::optional<QString> link;      // "usb" or "wifi"
    QStringList ports;                // serial port names without their folder
    std::optional<QString> detail;    // a free note, at most 200 characters

    LaserReport(Event event, std::optional<QString> firmware, const QMap<QString, QString>& settings,
                std::optional<QString> profile, bool picked, std::optional<double> watts,
                std::optional<QString> link, const QStringList& ports, std::optional<QString> detail);

    bool operator==(const LaserReport&) const = default;

    // The settings a report keeps: homing, spindle range, laser mode, X and Y rates,
    // accelerations and travel.
    static const QStringList& keptSettingKeys();

    static QString rawValue(Event event);
    static std::optional<Event> eventFromRawValue(const QString& raw);

    // Tells reports about the same laser apart: firmware, X and Y travel, full-power S value and
    // profile, joined with "|".
    QString dedupeKey() const;

    // The JSON object that is sent; absent values are left out, never written as null.
    QJsonObject payload(const QString& app, const QString& platform, const QString& install) const;
};

} // namespace kc
