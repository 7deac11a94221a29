#include "app/model/machine/JobPauses.h"

#include "LaserCore/document/Document.h"
#include "LaserCore/gcode/GCodeEmitter.h"

#include <QHash>

#include <string_view>

namespace kc::JobPauses {

namespace {

constexpr std::string_view pausePrefix = "; Paused after ";
constexpr std::string_view pauseSuffix = " - resume to continue";

// The comment the job carries for a pause after `name`, without its "; ".
QString commentFor(const QString& name)
{
    return GCodeEmitter::commentSafe(QStringLiteral("Paused after ") + name + QStringLiteral(" - resume to continue"));
}

} // namespace

const QString pausedByLaser =
    QStringLiteral("The laser paused the job by itself. Resume to continue, or stop it.");

QStringList layerNames(const GCodeLines& lines, const Document& burned)
{
    // The ASCII comment of every layer that pauses, back to the layer's own name.
    QHash<QString, QString> names;
    for (const Layer& layer : burned.layers) {
        if (layer.pauseAfter)
            names.insert(QStringLiteral("; ") + commentFor(layer.name), layer.name);
    }
    QStringList found;
    if (names.isEmpty())
        return found;
    std::string_view comment;
    for (const std::string_view line : lines) {
        if (line.substr(0, pausePrefix.size()) == pausePrefix) {
            comment = line;
            continue;
        }
        if (line != "M0") {
            if (!line.empty())
                comment = {};
            continue;
        }
        const QString text = QString::fromUtf8(comment.data(), qsizetype(comment.size()));
        QString name = names.value(text);
        if (name.isEmpty() && comment.size() > pausePrefix.size() + pauseSuffix.size()
            && comment.substr(comment.size() - pauseSuffix.size()) == pauseSuffix) {
            const std::string_view inner =
                comment.substr(pausePrefix.size(), comment.size() - pausePrefix.size() - pauseSuffix.size());
            name = QString::fromUtf8(inner.data(), qsizetype(inner.size()));
        }
        found.append(name);
        comment = {};
    }
    return found;
}

QString sentence(const QString& layerName)
{
    if (layerName.isEmpty())
        return QStringLiteral("Paused after a layer — resume to continue");
    return QStringLiteral("Paused after “") + layerName + QStringLiteral("” — resume to continue");
}

} // namespace kc::JobPauses
