/*
 * Works out the texts, number ranges and line spacings of a layer row. Spacing is stored in
 * millimetres but typed and shown as lines per inch, so 25.4 divided by one gives the other. Names
 * follow one rule both ways: an empty one is replaced by the default of the layer's mode.
 */
#include "app/model/panels/LayerRowValues.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"

#include <algorithm>
#include <cmath>

namespace kc::LayerRowValues {

QString defaultName(LayerMode mode)
{
    // There is no default case, so a compiler that checks switches can point out a mode added
    // later without a name.
    switch (mode) {
    case LayerMode::line: return QStringLiteral("Cut / score");
    case LayerMode::fill: return QStringLiteral("Engrave");
    case LayerMode::image: return QStringLiteral("Photo");
    }
    return QString();
}

QString displayName(const Layer& layer)
{
    return layer.name.isEmpty() ? defaultName(layer.mode) : layer.name;
}

QString modeCaption(LayerMode mode)
{
    switch (mode) {
    case LayerMode::line: return QStringLiteral("Line");
    case LayerMode::fill: return QStringLiteral("Fill");
    case LayerMode::image: return QStringLiteral("Image");
    }
    return QString();
}

bool isGuide(const Layer& layer)
{
    // The stored name is compared, case included, so "guide" or "Guide 2" is an ordinary line
    // layer.
    return layer.mode == LayerMode::line && layer.name == QStringLiteral("Guide");
}

std::optional<Layer::Detail> detailLevel(double lineInterval)
{
    for (const Layer::Detail level : {Layer::Detail::fast, Layer::Detail::normal, Layer::Detail::fine}) {
        // A tolerance is used because stored decimals need not match a level bit for bit.
        if (std::abs(LayerDetail::rawValue(level) - lineInterval) < 0.0005)
            return level;
    }
    return std::nullopt;
}

long long linesPerInch(double lineInterval)
{
    // NaN compares false, so max() would keep it; an interval that is no number counts as the least.
    const double interval = std::isnan(lineInterval) ? 0.01 : std::max(0.01, lineInterval);
    // An interval of 0.1 mm gives 254 lines; the 0.01 mm floor avoids division by zero and caps
    // the result at 2540.
    return checkedRound<long long>(25.4 / interval).value_or(0);
}

std::optional<double> customLineInterval(double lpi)
{
    if (!std::isfinite(lpi))
        return std::nullopt;
    // 25.4 / 50 is exactly this 0.508, so the limit joins the formula below without a jump.
    if (lpi <= 50)
        return 0.508;
    // 300 lines give 0.08466…, scaled to 846.7, rounded to 847 and stored as 0.0847 mm. Anything
    // above 1000 lines gives 0.0254 mm.
    return roundHalfAwayFromZero(25.4 / std::min(lpi, 1000.0) * 10000.0) / 10000.0;
}

QString customPreview(double lpi)
{
    // At least one line is assumed, so a typed 0 previews 25.4 mm instead of dividing by zero.
    const double shown = std::isnan(lpi) ? 1.0 : std::max(1.0, lpi);
    return QStringLiteral("= ") + NumberText::toQString(NumberText::exactly(25.4 / shown, 3)) + QStringLiteral(" mm apart");
}

QString customCaption(double lineInterval)
{
    return QStringLiteral("Custom: ") + NumberText::toQString(NumberText::integer(linesPerInch(lineInterval)))
        + QStringLiteral(" lines per inch");
}

QString presetTitle(const MaterialPreset& preset)
{
    const auto whole = [](double value) {
        // Fractions are cut, so 39.9 reads 39; a value with no 64-bit whole number reads 0.
        return NumberText::toQString(NumberText::integer(checkedTruncate<std::int64_t>(value).value_or(0)));
    };
    return preset.material + QStringLiteral(" — ") + whole(preset.powerPercent) + QStringLiteral("% @ ")
        + whole(preset.speed);
}

LabeledValueText::Range powerRange() { return {0, 100}; }

LabeledValueText::Range speedRange(double maxFeed)
{
    // With a limit of 80 both ends are 80, so any number typed is clamped to 80. A fixed lower end
    // of 100 would lie above the machine's limit.
    if (!(maxFeed >= 100))
        return {maxFeed, maxFeed};
    return {100, maxFeed};
}

LabeledValueText::Range passesRange() { return {1, 20}; }

QString trimmedName(const QString& name)
{
    // Separator_Space also covers the no-break space, while line breaks belong to other categories
    // and stay.
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && blank(name.at(start)))
        ++start;
    while (end > start && blank(name.at(end - 1)))
        --end;
    // For an all-blank name the two ends meet and the result is empty, which committedName relies
    // on to choose the default.
    return name.mid(start, end - start);
}

QString committedName(const QString& draft, LayerMode mode)
{
    const QString trimmed = trimmedName(draft);
    return trimmed.isEmpty() ? defaultName(mode) : trimmed;
}

} // namespace kc::LayerRowValues
