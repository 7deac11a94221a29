#include "LaserCore/machine/LaserReport.h"

#include "LaserCore/base/UserText.h"

#include <QJsonArray>

namespace kc {

namespace {

constexpr qsizetype firmwareLimit = 300;
constexpr qsizetype detailLimit = 200;

QString lastPathComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    if (trimmed == QStringLiteral("/"))
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

} // namespace

LaserReport::LaserReport(Event event, std::optional<QString> firmware, const QMap<QString, QString>& settings,
                         std::optional<QString> profile, bool picked, std::optional<double> watts,
                         std::optional<QString> link, const QStringList& ports, std::optional<QString> detail)
    : event(event),
      profile(std::move(profile)),
      picked(picked),
      watts(watts),
      link(std::move(link))
{
    if (firmware)
        this->firmware = UserText::firstCharacters(firmware->trimmed(), firmwareLimit);
    for (const QString& key : keptSettingKeys()) {
        if (const auto found = settings.constFind(key); found != settings.constEnd())
            this->settings.insert(key, *found);
    }
    for (const QString& port : ports)
        this->ports.append(lastPathComponent(port));
    if (detail)
        this->detail = UserText::firstCharacters(*detail, detailLimit);
}

const QStringList& LaserReport::keptSettingKeys()
{
    static const QStringList keys{"22", "30", "31", "32", "110", "111", "120", "121", "130", "131"};
    return keys;
}

QString LaserReport::rawValue(Event event)
{
    switch (event) {
    case Event::connected: return QStringLiteral("connected");
    case Event::picked: return QStringLiteral("picked");
    case Event::burned: return QStringLiteral("burned");
    case Event::burnFailed: return QStringLiteral("burn_failed");
    case Event::noAnswer: return QStringLiteral("no_answer");
    }
    return {};
}

std::optional<LaserReport::Event> LaserReport::eventFromRawValue(const QString& raw)
{
    for (Event event : {Event::connected, Event::picked, Event::burned, Event::burnFailed, Event::noAnswer}) {
        if (rawValue(event) == raw)
            return event;
    }
    return std::nullopt;
}

QString LaserReport::dedupeKey() const
{
    const QStringList parts{firmware.value_or(QString()), settings.value(QStringLiteral("130")),
                            settings.value(QStringLiteral("131")), settings.value(QStringLiteral("30")),
                            profile.value_or(QString())};
    return parts.join(u'|');
}

QJsonObject LaserReport::payload(const QString& app, const QString& platform, const QString& install) const
{
    QJsonObject settingsObject;
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
        settingsObject.insert(it.key(), it.value());

    QJsonObject object{
        {QStringLiteral("event"), rawValue(event)},
        {QStringLiteral("app"), app},
        {QStringLiteral("platform"), platform},
        {QStringLiteral("install"), install},
        {QStringLiteral("settings"), settingsObject},
        {QStringLiteral("picked"), picked},
    };
    if (firmware)
        object.insert(QStringLiteral("firmware"), *firmware);
    if (profile)
        object.insert(QStringLiteral("profile"), *profile);
    if (watts)
        object.insert(QStringLiteral("watts"), *watts);
    if (link)
        object.insert(QStringLiteral("link"), *link);
    if (!ports.isEmpty())
        object.insert(QStringLiteral("ports"), QJsonArray::fromStringList(ports));
    if (detail)
        object.insert(QStringLiteral("detail"), *detail);
    return object;
}

} // namespace kc
