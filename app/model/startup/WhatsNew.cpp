#include "app/model/startup/WhatsNew.h"

#include "app/model/core/Defaults.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#ifndef KC_NOTES_BUILD
#define KC_NOTES_BUILD 0
#endif

// The notes live in the model's own resources; a static library registers them on first use.
static void initNotesResource()
{
    Q_INIT_RESOURCE(startup);
}

namespace kc::WhatsNew {

std::vector<Build> parse(const QByteArray& json)
{
    std::vector<Build> table;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    for (const QJsonValue& entry : document.object().value(QLatin1String("builds")).toArray()) {
        Build build;
        build.build = qint64(entry.toObject().value(QLatin1String("build")).toDouble());
        for (const QJsonValue& item : entry.toObject().value(QLatin1String("items")).toArray())
            build.items.push_back(Item{item.toObject().value(QLatin1String("icon")).toString(),
                                       item.toObject().value(QLatin1String("text")).toString()});
        table.push_back(std::move(build));
    }
    return table;
}

const std::vector<Build>& builds()
{
    static const std::vector<Build> table = [] {
        initNotesResource();
        QFile file(QStringLiteral(":/startup/whatsnew.json"));
        if (!file.open(QIODevice::ReadOnly))
            return std::vector<Build>{};
        return parse(file.readAll());
    }();
    return table;
}

qint64 currentBuild()
{
    return KC_NOTES_BUILD;
}

std::vector<Item> current(qint64 running)
{
    const Build* best = nullptr;
    for (const Build& build : builds()) {
        if (build.build <= running && (!best || build.build > best->build))
            best = &build;
    }
    return best ? best->items : std::vector<Item>{};
}

std::optional<std::vector<Item>> unseen(Defaults& defaults, bool skipForNewUser, qint64 running)
{
    const std::optional<qint64> stored = defaults.integerObject(seenBuildKey);
    defaults.setInteger(seenBuildKey, running);
    if (!stored && skipForNewUser)
        return std::nullopt;
    std::vector<Item> items;
    for (const Build& build : builds()) {
        const bool notSeen = stored ? build.build > *stored : build.build > 0;
        if (build.build <= running && notSeen)
            items.insert(items.end(), build.items.begin(), build.items.end());
    }
    if (items.empty())
        return std::nullopt;
    return items;
}

} // namespace kc::WhatsNew
