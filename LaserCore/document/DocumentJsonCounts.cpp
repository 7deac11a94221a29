/*
 * Measures a design's layers, items, text lengths and distinct groups against the limits and stops
 * at the first one passed. countExcess does the search and returns a CountExcess with its wording
 * ready; checkCounts turns that into a TooLarge exception, taking only the amount and putting it
 * in a sentence of its own about saving. A count equal to its limit is accepted.
 */
#include "LaserCore/document/DocumentJson.h"

#include "LaserCore/base/NumberText.h"

#include <QSet>

namespace kc::DocumentJson {

namespace {

QString number(qsizetype count)
{
    return NumberText::toQString(NumberText::integer(count));
}

} // namespace

CountExcess CountExcess::of(Kind kind, const Limits& limits, qsizetype itemIndex)
{
    const auto counted = [](qsizetype limit, const char* what) {
        return number(limit) + QLatin1Char(' ') + QLatin1String(what);
    };
    QString amount;
    switch (kind) {
    case Kind::layers: amount = counted(limits.maximumLayers, "layers"); break;
    case Kind::items: amount = counted(limits.maximumItems, "objects"); break;
    case Kind::groups: amount = counted(limits.maximumGroups, "groups"); break;
    case Kind::textLength: amount = counted(limits.maximumTextLength, "characters in one text"); break;
    }
    // Built before the return, which moves `amount` away.
    QString sentence = QStringLiteral("The design holds more than %1, more than Kestrelcut can open.").arg(amount);
    return {kind, itemIndex, std::move(amount), std::move(sentence)};
}

std::optional<CountExcess> countExcess(const Document& document, const Limits& limits)
{
    using Kind = CountExcess::Kind;
    if (qsizetype(document.layers.size()) > limits.maximumLayers)
        return CountExcess::of(Kind::layers, limits);
    if (qsizetype(document.items.size()) > limits.maximumItems)
        return CountExcess::of(Kind::items, limits);
    // Items sharing a group count once, and items without a group not at all. With a limit of 2,
    // items in groups A, A, B, C bring the set to 1, 1, 2, 3, so the fourth item ends the search
    // and the set never holds more than one group beyond the limit.
    QSet<QUuid> groups;
    for (std::size_t index = 0; index < document.items.size(); ++index) {
        const JobItem& item = document.items[index];
        if (const auto* text = std::get_if<TextContent>(&item.content); text && text->text.size() > limits.maximumTextLength)
            return CountExcess::of(Kind::textLength, limits, qsizetype(index));
        if (item.groupID) {
            groups.insert(*item.groupID);
            if (groups.size() > limits.maximumGroups)
                return CountExcess::of(Kind::groups, limits);
        }
    }
    return std::nullopt;
}

void checkCounts(const Document& document, const Limits& limits)
{
    if (const std::optional<CountExcess> found = countExcess(document, limits))
        throw TooLarge(QStringLiteral("This design holds more than %1, more than a design file can hold. Make it "
                                      "smaller, then save again.")
                           .arg(found->amount));
}

} // namespace kc::DocumentJson
