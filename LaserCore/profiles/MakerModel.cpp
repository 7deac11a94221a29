/*
 * Reads a maker's text table into presets and lays them over the V3 list for the same module. The
 * requested wattage is first turned into one of the model's own modules, and from there on that
 * module's wattage selects the table lines and converts the V3 rows.
 */
#include "LaserCore/profiles/MakerModel.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/profiles/ModulePresets.h"

#include <QList>

#include <algorithm>
#include <climits>
#include <cmath>

namespace kc {

namespace {

constexpr qsizetype fieldCount = 7;

// The C library's number syntax over the whole field: an optional sign, no spaces.
std::string withoutPlus(QStringView field)
{
    // A doubled sign stays in place: stripping the plus from "+-5" would turn it into the valid
    // number "-5".
    std::string text = field.toUtf8().toStdString();
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        text.erase(0, 1);
    return text;
}

std::optional<double> readNumber(QStringView field)
{
    const std::optional<double> value = NumberText::parseDouble(withoutPlus(field));
    // "inf" and "nan" read as numbers, but no setting of a laser may be either.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<int> readWholeNumber(QStringView field)
{
    const std::optional<std::int64_t> value = NumberText::parseInteger(withoutPlus(field));
    // The range is checked before narrowing, so 3000000000 gives nothing instead of a wrapped
    // number of passes.
    if (!value || *value < INT_MIN || *value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(*value);
}

// Modules are compared as at least 0.1 W so that the unstated power 0 can be compared too.
double chosenModule(const std::vector<double>& modules, double watts)
{
    if (modules.empty())
        return 0;
    std::vector<double> comparable;
    comparable.reserve(modules.size());
    for (double module : modules)
        comparable.push_back(std::max(module, 0.1));
    // The index found among the raised values is applied to the original list, so a single module
    // of 0 comes back as 0, not 0.1. With modules 5 and 10, a request for 7 W gives 5, as 7/5 is a
    // smaller ratio than 10/7.
    const std::optional<std::size_t> index = ModulePresets::nearestOnLogScale(comparable, watts);
    return modules[index.value_or(0)];
}

} // namespace

std::optional<MaterialPreset> MachineProfile::MakerModel::parseLine(QStringView line, double watts)
{
    const QList<QStringView> fields = line.split(u'|');
    // Empty fields count too, so a line without an interval still needs its sixth "|".
    if (fields.size() != fieldCount)
        return std::nullopt;
    const std::optional<double> lineWatts = readNumber(fields[0]);
    if (!lineWatts || *lineWatts != watts)
        return std::nullopt;
    const std::optional<LayerMode> mode = LayerModes::fromRawValue(fields[2].toString());
    const std::optional<double> power = readNumber(fields[3]);
    const std::optional<double> speed = readNumber(fields[4]);
    const std::optional<int> passes = readWholeNumber(fields[5]);
    if (!mode || !power || !speed || !passes)
        return std::nullopt;
    // The interval may fail to read without rejecting the line; the preset then has none. Presets
    // from a table start unverified.
    return MaterialPreset{fields[1].toString(), *mode, *power, *speed, *passes, false, readNumber(fields[6])};
}

std::vector<MaterialPreset> MachineProfile::MakerModel::presets(double watts) const
{
    std::vector<MaterialPreset> list;
    for (QStringView line : QStringView(table).split(u'\n', Qt::SkipEmptyParts)) {
        if (std::optional<MaterialPreset> preset = parseLine(line, watts))
            list.push_back(std::move(*preset));
    }
    return list;
}

std::vector<MaterialPreset> MachineProfile::MakerModel::materials(double watts) const
{
    const double module = chosenModule(modules, watts);
    std::vector<MaterialPreset> list;
    // A model without modules, or with one of unstated power, has no wattage to convert the V3
    // rows to, so its list holds just the table lines marked 0.
    if (module > 0) {
        list = ModulePresets::v3Materials(module);
        for (MaterialPreset& preset : list)
            preset.verified = false;
    }
    // Own lines come last so that they replace V3 presets of the same material and mode; of two
    // equal table lines the later wins.
    for (const MaterialPreset& preset : presets(module))
        ModulePresets::upsert(list, preset);
    return list;
}

} // namespace kc
