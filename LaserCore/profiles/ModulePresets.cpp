/*
 * Turns tables of tried and printed settings into the preset list for a machine and module
 * wattage. A list holds one preset per material and mode, and upsert keeps it so while layers are
 * put on top of each other. The bottom layer is usually v3Materials, which converts rows of the V3
 * table; a manual's engraving rows and then its cutting rows go over it, replacing matches in
 * place and adding new names at the end. Infrared lists are built from their own tables instead.
 * The tables are built on first use and handed out by reference.
 */
#include "LaserCore/profiles/ModulePresets.h"

#include "LaserCore/profiles/MachineProfile.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kc::ModulePresets {

namespace {

using Row = MaterialManual::Row;
using Entry = MaterialManual::Entry;

// The fastest feed that the first maker's own settings are converted to.
constexpr double v3FastestFeed = 6000;
// The fastest feed that the H6 manual's rows are used at.
constexpr double h6FastestFeed = 10000;
// This feed and the next go to manualMaterials as `fastest`, which limits a printed speed before
// the conversion and the converted speed after it. The V3 rows underneath are still converted with
// v3FastestFeed.
constexpr double s2FastestFeed = 10000;
constexpr double w2FastestFeed = 7000;

MaterialPreset preset(const QString& material, LayerMode mode, double power, double speed, int passes,
                      bool verified, std::optional<double> lineInterval = std::nullopt)
{
    return MaterialPreset{material, mode, power, speed, passes, verified, lineInterval};
}

// Row order is visible: v3Materials lists a material and mode where it first appears, and on a tie
// the earlier row stays. The verified mark belongs to the stated wattage and is lost when a row is
// converted to another one.
std::vector<TableRow> makeQuorvaneTable()
{
    constexpr auto line = LayerMode::line;
    constexpr auto fill = LayerMode::fill;
    constexpr auto image = LayerMode::image;
    // The 22 W rows at the end are skipped by v3Materials; h6Materials puts them in unconverted.
    // Each row holds power in percent, speed in mm/min, passes and the verified mark.
    std::vector<TableRow> rows{
        {7, preset("Balsa", line, 80, 1500, 1, true)},
        {7, preset("Balsa", fill, 80, 2000, 1, false)},
        {7, preset("Balsa", image, 80, 2000, 1, false)},
        {7, preset("Slate", fill, 60, 3000, 1, true)},
        {7, preset("Slate", line, 60, 3000, 1, false)},
        {7, preset("Slate", image, 35, 3000, 1, true)},
        {7, preset("Leatherette patch", fill, 25, 3000, 1, true)},
        {7, preset("Leatherette patch", line, 25, 3000, 1, false)},
        {7, preset("Leatherette patch", image, 20, 3000, 1, false)},
        {7, preset("Anodized aluminum", fill, 30, 3000, 1, true)},
        {7, preset("Anodized aluminum", line, 40, 3000, 1, false)},
        {7, preset("Anodized aluminum", image, 25, 3000, 1, false)},
        {7, preset("Denim", fill, 10, 3000, 1, true)},
        {7, preset("Denim", line, 10, 3000, 1, false)},
        {7, preset("Denim", image, 10, 3000, 1, true)},
        {7, preset("Wood (deep engrave)", fill, 100, 1000, 4, false)},
        {7, preset("Wood (deep engrave)", line, 100, 600, 3, false)},
        {7, preset("Wood (deep engrave)", image, 60, 2000, 1, false)},
        {7, preset("Kraft paper", fill, 20, 5500, 1, true)},
        {7, preset("Kraft paper", line, 10, 3000, 1, false)},
        {7, preset("Kraft paper", image, 18, 6000, 1, false)},
        {7, preset("Cork", fill, 10, 6000, 1, true)},
        {7, preset("Cork", line, 12, 4000, 1, false)},
        {7, preset("Cork", image, 10, 6000, 1, false)},
        {7, preset("Black cast acrylic", fill, 17, 6000, 1, true)},
        {7, preset("Black cast acrylic", line, 17, 5000, 1, false)},
        {7, preset("Black cast acrylic", image, 15, 6000, 1, false)},
        {7, preset("Basswood", line, 100, 700, 4, true)},
        {7, preset("Bamboo", fill, 55, 3000, 1, true)},
        {7, preset("Bamboo", line, 55, 2000, 1, false)},
        {7, preset("Bamboo", image, 55, 3000, 1, true)},
        {22, preset("Bamboo", fill, 13, 1000, 1, true, 0.07)},
        {22, preset("Bamboo", image, 28, 3000, 1, false)},
        {22, preset("Bamboo", line, 15, 1000, 1, false)},
        {22, preset("Basswood", line, 80, 400, 1, true)},
        {22, preset("Basswood", fill, 80, 8000, 1, true)},
        {22, preset("Basswood", image, 80, 10000, 1, true)},
    };
    // The 3 W settings were written per material; each gives its three modes, except that
    // Basswood is never cut at 3 W from this table.
    const std::pair<const char*, std::pair<double, double>> threeWatt[] = {
        {"Basswood", {90, 1500}},          {"Solid wood", {90, 1000}},
        {"Leather", {60, 1500}},           {"Dark felt", {60, 1500}},
        {"Silicone / rubber", {80, 1000}}, {"Tin plate (coated)", {80, 2500}},
    };
    // The inner pair is power and speed. Six materials in three modes, less the one skipped, add
    // 17 rows, each with one pass.
    for (const auto& [material, setting] : threeWatt) {
        for (LayerMode mode : {fill, image, line}) {
            // Without this skip a 3 W cut of Basswood would use the engraving setting, 90 % at
            // 1500. As it is, the 7 W cutting row is converted: 100 % at 700 becomes 100 % at 300,
            // still with four passes.
            if (mode == line && QLatin1StringView(material) == QLatin1StringView("Basswood"))
                continue;
            rows.push_back({3, preset(material, mode, setting.first, setting.second, 1, false)});
        }
    }
    return rows;
}

// Material names connect the two lists of an entry. "Plywood" is in both, so it gets fill and
// image from the engraving row and its line preset from the cutting row. "Plywood, 5 mm" is a
// material of its own and gets a line preset alone.
MaterialManual makeH6Manual()
{
    // A row without a fourth value has one pass, the default of the struct. Entries stay in
    // ascending order, so that a wattage equally far from two keys gets the smaller module.
    return MaterialManual{{
        Entry{7,
              {{"Kraft paper", 80, 6000}, {"Plywood", 80, 4000}, {"Solid wood", 80, 3500}, {"Bamboo", 80, 4500},
               {"Cork", 60, 5000}, {"Clear acrylic (blacked)", 80, 1500}, {"Glass (blacked)", 90, 500},
               {"Light felt", 70, 3000}, {"Dark felt", 60, 4000}, {"Leather", 60, 4500},
               {"Silicone / rubber", 50, 2000}, {"Stone", 90, 80}, {"Ceramic tile", 90, 150},
               {"Anodized aluminum", 90, 1500}, {"Tin plate (coated)", 90, 3000},
               {"Stainless steel (matte)", 90, 200}, {"Stainless steel (smooth)", 90, 150, 2}},
              {{"Kraft board, 0.5 mm", 80, 1500}, {"Kraft board, 1 mm", 80, 300}, {"Kraft board, 2 mm", 80, 150},
               {"Plywood", 90, 150}, {"Plywood, 5 mm", 95, 120, 3}, {"Solid wood, 5 mm", 95, 100, 3},
               {"Solid wood, 8 mm", 95, 50, 5}, {"Bamboo, 3 mm", 95, 120}, {"Red acrylic, 2 mm", 95, 100},
               {"Black cast acrylic", 95, 150, 2}, {"Black cast acrylic, 5 mm", 95, 100, 5},
               {"Light felt", 50, 300}, {"Dark felt", 50, 200}, {"Leather", 50, 1200}},
              std::nullopt},
        Entry{12,
              {{"Kraft paper", 60, 8000}, {"Plywood", 70, 8000}, {"Solid wood", 60, 8000}, {"Bamboo", 60, 8000},
               {"Cork", 70, 10000}, {"Clear acrylic (blacked)", 80, 4000}, {"Glass (blacked)", 80, 1500},
               {"Light felt", 60, 10000}, {"Dark felt", 60, 8000}, {"Leather", 50, 7000},
               {"Silicone / rubber", 50, 5000}, {"Stone", 90, 200}, {"Ceramic tile", 90, 300},
               {"Anodized aluminum", 90, 4000}, {"Tin plate (coated)", 70, 8000},
               {"Stainless steel (matte)", 90, 2000}, {"Stainless steel (smooth)", 90, 1500}},
              {{"Kraft board, 1 mm", 80, 600}, {"Kraft board, 2 mm", 80, 400}, {"Plywood", 95, 240},
               {"Plywood, 5 mm", 95, 100}, {"Plywood, 8 mm", 95, 50, 3}, {"Solid wood, 5 mm", 95, 120},
               {"Solid wood, 8 mm", 95, 50, 2}, {"MDF, 3 mm", 95, 150}, {"MDF, 5 mm", 95, 100},
               {"Bamboo, 2 mm", 95, 200}, {"Bamboo, 5 mm", 95, 100}, {"Red acrylic, 2 mm", 95, 100},
               {"Black cast acrylic", 95, 120}, {"Black cast acrylic, 5 mm", 95, 60}, {"Light felt", 50, 500},
               {"Dark felt", 50, 300}, {"Leather", 80, 1600}},
              std::nullopt},
        Entry{22,
              {{"Kraft paper", 60, 10000}, {"Plywood", 60, 10000}, {"Solid wood", 60, 10000}, {"Bamboo", 60, 8000},
               {"Cork", 70, 10000}, {"Clear acrylic (blacked)", 50, 8000}, {"Glass (blacked)", 60, 5000},
               {"Light felt", 60, 12000}, {"Dark felt", 50, 10000}, {"Leather", 35, 8000},
               {"Silicone / rubber", 35, 7000}, {"Stone", 80, 400}, {"Ceramic tile", 80, 400},
               {"Anodized aluminum", 80, 6000}, {"Tin plate (coated)", 70, 10000},
               {"Stainless steel (matte)", 90, 3000}, {"Stainless steel (smooth)", 90, 2000}},
              {{"Kraft board, 1 mm", 80, 1500}, {"Kraft board, 2 mm", 80, 1000}, {"Plywood", 95, 400},
               {"Plywood, 5 mm", 95, 200}, {"Plywood, 8 mm", 95, 150}, {"Solid wood, 5 mm", 95, 150},
               {"Solid wood, 8 mm", 95, 100}, {"MDF, 3 mm", 95, 200}, {"MDF, 5 mm", 95, 150},
               {"Bamboo, 2 mm", 95, 300}, {"Bamboo, 5 mm", 95, 200}, {"Red acrylic, 2 mm", 95, 200},
               {"Black cast acrylic", 95, 180}, {"Black cast acrylic, 5 mm", 95, 120}, {"Light felt", 50, 800},
               {"Dark felt", 50, 500}, {"Leather", 80, 2000}},
              std::nullopt},
    }};
}

// The 3 W entry has no cutting rows, so its engraving rows supply the line presets as well. The
// last value of an entry is the line spacing, which manualMaterials gives to fill and image.
MaterialManual makeW2Manual()
{
    return MaterialManual{{
        Entry{3,
              {{"Kraft paper", 100, 3000}, {"Plywood", 100, 3000}, {"Solid wood", 100, 3000}, {"Bamboo", 100, 3000},
               {"Cork", 100, 4000}, {"Clear acrylic (blacked)", 100, 5000}, {"Glass (blacked)", 100, 5000},
               {"Leather", 100, 5000}, {"Silicone / rubber", 100, 3000}, {"Stone", 100, 5000},
               {"Ceramic (blacked)", 100, 1500}, {"Aluminum (blacked)", 100, 5000}, {"Stainless steel", 100, 600},
               {"Light felt (blacked)", 100, 2500}},
              {},
              0.1},
        Entry{7,
              {{"Kraft paper", 80, 5000}, {"Plywood", 80, 5000}, {"Solid wood", 80, 6000}, {"Bamboo", 80, 5000},
               {"Cork", 50, 5000}, {"Clear acrylic (blacked)", 30, 5000}, {"Glass (blacked)", 40, 5000},
               {"Leather", 40, 5000}, {"Silicone / rubber", 70, 5000}, {"Stone", 40, 5000},
               {"Ceramic (blacked)", 100, 3000}, {"Aluminum (blacked)", 40, 5000}, {"Stainless steel", 100, 2000},
               {"Light felt (blacked)", 70, 5000}},
              {{"Plywood", 100, 250}, {"Plywood, 5 mm", 100, 120}, {"Plywood, 8 mm", 100, 200, 6},
               {"Plywood, 10 mm", 100, 100}, {"Solid wood, 5 mm", 100, 100, 3}, {"Solid wood, 12 mm", 100, 100, 4},
               {"Black cast acrylic, 10 mm", 100, 100, 12}, {"Black cast acrylic, 15 mm", 100, 100, 15},
               {"Light felt (blacked), 3.5 mm", 100, 100, 20}, {"Leather", 100, 1000},
               {"MDF, 4.3 mm", 100, 200, 6}},
              0.1},
        Entry{12,
              {{"Kraft paper", 50, 5000}, {"Plywood", 60, 5000}, {"Solid wood", 70, 6000}, {"Bamboo", 70, 5000},
               {"Cork", 30, 5000}, {"Clear acrylic (blacked)", 30, 5000}, {"Glass (blacked)", 30, 5000},
               {"Leather", 30, 5000}, {"Silicone / rubber", 50, 5000}, {"Stone", 30, 5000},
               {"Ceramic (blacked)", 90, 6000}, {"Aluminum (blacked)", 30, 5000}, {"Stainless steel", 100, 5000},
               {"Light felt (blacked)", 50, 5000}},
              {{"Plywood", 100, 500}, {"Plywood, 5 mm", 100, 250}, {"Plywood, 8 mm", 100, 120},
               {"Plywood, 10 mm", 100, 200, 5}, {"Solid wood, 5 mm", 100, 200}, {"Solid wood, 12 mm", 100, 70},
               {"Black cast acrylic, 10 mm", 100, 100, 5}, {"Black cast acrylic, 15 mm", 100, 100, 9},
               {"Light felt (blacked), 3.5 mm", 100, 100, 9}, {"Leather", 100, 2000},
               {"MDF, 4.3 mm", 100, 200, 3}},
              0.1},
    }};
}

// The line spacing differs by module here, 0.04, 0.06 and 0.08 mm, so it has to come from the same
// entry as the power and speed.
MaterialManual makeS2Manual()
{
    return MaterialManual{{
        Entry{4,
              {{"Basswood", 100, 7000}, {"Leather", 70, 7000}, {"Kraft paper", 50, 7000}, {"MDF", 90, 7000},
               {"Anodized aluminum", 100, 6000}, {"Glass (blacked)", 100, 1000},
               {"Ceramic (transfer paper)", 100, 1000}, {"Black cast acrylic", 100, 5000}},
              {{"Basswood, 2 mm", 100, 150}, {"Basswood", 100, 100}, {"Black cast acrylic, 2 mm", 100, 100},
               {"Black cast acrylic, 4 mm", 100, 100, 3}},
              0.04},
        Entry{7,
              {{"Basswood", 80, 10000}, {"Leather", 70, 10000}, {"Kraft paper", 60, 10000}, {"MDF", 80, 10000},
               {"Anodized aluminum", 100, 8000}, {"Glass (blacked)", 100, 2000},
               {"Ceramic (transfer paper)", 100, 2000}, {"Black cast acrylic", 100, 8000}},
              {{"Basswood, 2 mm", 100, 300}, {"Basswood", 100, 200}, {"Basswood, 4 mm", 100, 100},
               {"Black cast acrylic", 100, 100, 3}},
              0.06},
        Entry{12,
              {{"Basswood", 70, 10000}, {"Leather", 60, 10000}, {"Kraft paper", 40, 10000}, {"MDF", 70, 10000},
               {"Anodized aluminum", 100, 10000}, {"Glass (blacked)", 100, 3000},
               {"Ceramic (transfer paper)", 100, 3000}, {"Black cast acrylic", 100, 10000}},
              {{"Basswood, 7 mm", 100, 100}, {"Basswood, 12 mm", 100, 100, 5}, {"MDF, 6 mm", 100, 100, 8},
               {"Black cast acrylic", 100, 100}, {"Black cast acrylic, 10 mm", 100, 100, 4}},
              0.08},
    }};
}

// With a single entry, nearest returns the 5.5 W rows for any wattage, and the conversion in
// manualMaterials does the rest. Leather is printed at 15000 mm/min, which is then limited to the
// feed the caller passes.
MaterialManual makeAtomstackA5ProManual()
{
    return MaterialManual{{
        Entry{5.5,
              {{"Basswood", 95, 2000}, {"Hardwood", 95, 3000}, {"Bamboo", 70, 3000}, {"Acrylic", 100, 1000},
               {"Kraft paper", 100, 5500}, {"Mirror", 80, 5000}, {"Leather", 100, 15000},
               {"Stainless steel", 100, 100}},
              {{"Basswood, 2.5 mm", 100, 150}, {"Hardwood, 6 mm", 100, 90, 2}, {"Bamboo, 2 mm", 100, 200},
               {"Acrylic, 2.8 mm", 100, 90}, {"Kraft paper", 100, 1200}},
              0.1},
    }};
}

// Compares the whole name: a cutting row for "Plywood, 5 mm" does not count as one for "Plywood".
bool hasCutRow(const Entry& entry, const QString& material)
{
    for (const Row& row : entry.cut) {
        if (row.material == material)
            return true;
    }
    return false;
}

// Takes the list by value, so the caller's list keeps its marks. Used for V3 rows that serve
// another machine, where they have not been tried.
std::vector<MaterialPreset> unverified(std::vector<MaterialPreset> list)
{
    for (MaterialPreset& preset : list)
        preset.verified = false;
    return list;
}

// The size of the ratio counts, not the difference: 3.5 W and 14 W are equally far from 7 W. A
// wattage of 0 gives an infinite distance for a positive candidate, a negative one gives
// not-a-number.
double logDistance(double candidate, double watts)
{
    return std::abs(std::log(candidate / watts));
}

} // namespace

// The table is built once and not changed afterwards, so pointers to its rows stay valid;
// v3Materials relies on this while it chooses.
const std::vector<TableRow>& quorvaneTable()
{
    static const std::vector<TableRow> table = makeQuorvaneTable();
    return table;
}

const MaterialManual& h6Manual()
{
    static const MaterialManual manual = makeH6Manual();
    return manual;
}

const MaterialManual& w2Manual()
{
    static const MaterialManual manual = makeW2Manual();
    return manual;
}

const MaterialManual& s2Manual()
{
    static const MaterialManual manual = makeS2Manual();
    return manual;
}

const MaterialManual& atomstackA5ProManual()
{
    static const MaterialManual manual = makeAtomstackA5ProManual();
    return manual;
}

// Keyed by machine identifier. The map holds its own copy of the manual, and calling the accessor
// here makes sure that the manual is built first.
const QMap<QString, MaterialManual>& atomstackManuals()
{
    static const QMap<QString, MaterialManual> manuals{
        {QStringLiteral("atomstack-a5-pro"), atomstackA5ProManual()}};
    return manuals;
}

// Speeds in mm/min alone; infraredMaterials adds full power and a single pass.
const std::vector<InfraredSpeed>& infraredSpeeds()
{
    static const std::vector<InfraredSpeed> rows{
        {"Brass", 1000},
        {"Steel and iron", 1500},
        {"Stainless steel (brushed)", 2000},
        {"Stainless steel (mirror)", 2000},
        {"Anodized aluminum", 3000},
        {"Anodized aluminum (silver)", 2000},
        {"Black cast acrylic", 2000},
        {"ABS plastic", 4000},
        {"Faux leather (PU)", 1500},
        {"Black tile", 500},
        {"Bakelite", 500},
        {"Circuit board (PCB)", 800},
        {"Painted wood", 500},
    };
    return rows;
}

// Power in percent, then speed. A row replaces one of infraredSpeeds just where the names are
// equal: "Black cast acrylic" goes from 2000 to 6000 mm/min, while "Stainless steel" stands beside
// the brushed and mirror kinds.
const std::vector<InfraredSetting>& w2Infrared()
{
    static const std::vector<InfraredSetting> rows{
        {"Kraft paper", 100, 300},
        {"Clear acrylic (blacked)", 40, 7000},
        {"Glass (blacked)", 30, 7000},
        {"Leather (blacked)", 100, 5000},
        {"Silicone / rubber", 100, 2000},
        {"Stone", 100, 3000},
        {"Ceramic", 100, 3000},
        {"Aluminum", 50, 7000},
        {"Stainless steel", 70, 7000},
        {"Light felt (blacked)", 100, 1000},
        {"Black cast acrylic", 100, 6000},
        {"Copper", 80, 7000},
        {"Cork", 100, 300},
    };
    return rows;
}

// A match is replaced as a whole, including its verified mark and line interval, and keeps its
// place in the list. The order of calls therefore decides which setting wins, and the first call
// for a material and mode decides where it is shown.
void upsert(std::vector<MaterialPreset>& list, const MaterialPreset& preset)
{
    for (MaterialPreset& existing : list) {
        if (existing.material == preset.material && existing.mode == preset.mode) {
            existing = preset;
            return;
        }
    }
    list.push_back(preset);
}

// Returns an index, or nothing for an empty list. For 7 W between 3 and 12 the answer is 12,
// because 12/7 is a smaller ratio than 7/3, although 3 is nearer by plain difference.
std::optional<std::size_t> nearestOnLogScale(const std::vector<double>& candidates, double watts)
{
    if (candidates.empty())
        return std::nullopt;
    std::size_t best = 0;
    double bestDistance = logDistance(candidates[0], watts);
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        // Only a strictly nearer candidate wins, so of a tie the earlier stays; a distance that
        // is not a number (a non-positive wattage) never wins.
        const double distance = logDistance(candidates[i], watts);
        // The second condition lets a usable candidate replace a first one whose distance is not a
        // number; comparing with such a value is false, so the first would otherwise stay. If no
        // distance is usable, index 0 is returned.
        if (distance < bestDistance || (std::isnan(bestDistance) && !std::isnan(distance))) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

std::vector<MaterialPreset> v3Materials(double watts)
{
    // For each material and mode, the row tried with the module nearest to `watts`, at the place
    // where that material and mode first appear. The 22 W rows belong to the H6 and never lead.
    struct Kept {
        const TableRow* row;
    };
    std::vector<Kept> kept;
    for (const TableRow& row : quorvaneTable()) {
        // Skipping happens before the search, so these rows do not reserve a place either.
        // Basswood fill, for example, comes from its 3 W row even for a strong module.
        if (row.watts == 22)
            continue;
        Kept* same = nullptr;
        for (Kept& candidate : kept) {
            if (candidate.row->preset.material == row.preset.material && candidate.row->preset.mode == row.preset.mode) {
                same = &candidate;
                break;
            }
        }
        if (!same) {
            // The first row of a material and mode fixes its position; a later row can change the
            // setting but not the place.
            kept.push_back({&row});
            continue;
        }
        const std::vector<double> pair{same->row->watts, row.watts};
        // Index 1 is the new row, returned when it is strictly nearer. On a tie the row already
        // kept stays.
        if (nearestOnLogScale(pair, watts) == 1)
            same->row = &row;
    }
    std::vector<MaterialPreset> list;
    list.reserve(kept.size());
    for (const Kept& k : kept)
        list.push_back(k.row->preset.scaled(k.row->watts, watts, v3FastestFeed));
    return list;
}

// The list for the 7 W module, built once. Its 7 W rows are as tried; the 3 W rows are converted.
const std::vector<MaterialPreset>& quorvaneMaterials()
{
    static const std::vector<MaterialPreset> list = v3Materials(7);
    return list;
}

// Builds up in layers, each winning over the one before: converted V3 rows, the manual's rows,
// Plywood settings copied to Basswood, and for the 22 W entry the tried rows. The order must stay,
// or weaker sources would replace better ones.
std::vector<MaterialPreset> h6Materials(double watts)
{
    // The pointer is used below without a test, which holds because the H6 manual has entries and
    // nearest returns nothing just for an empty manual.
    const MaterialManual::Entry* entry = h6Manual().nearest(watts);
    std::vector<MaterialPreset> list = unverified(v3Materials(watts));
    // Printed rows are used as they are for the nearest module and not converted to `watts`.
    // Limiting the speed leaves the power alone: Light felt at 22 W is printed at 12000 and comes
    // out at 10000, still with 60 %.
    auto make = [](const Row& row, LayerMode mode) {
        return MaterialPreset{row.material, mode, row.powerPercent, std::min(row.speed, h6FastestFeed),
                              row.passes, false, std::nullopt};
    };
    for (const Row& row : entry->engrave) {
        // A material with a cutting row of the same name gets its line preset from there. Others,
        // such as Kraft paper, use the engraving setting for lines too.
        const bool cutElsewhere = hasCutRow(*entry, row.material);
        for (LayerMode mode : {LayerMode::fill, LayerMode::image, LayerMode::line}) {
            if (mode == LayerMode::line && cutElsewhere)
                continue;
            upsert(list, make(row, mode));
        }
    }
    for (const Row& row : entry->cut)
        upsert(list, make(row, LayerMode::line));

    // The manual names plywood only; basswood burns the same.
    const std::vector<MaterialPreset> snapshot = list;
    for (const MaterialPreset& preset : snapshot) {
        // Matches the bare name, so thicknesses such as "Plywood, 5 mm" are not copied. The copies
        // replace the Basswood presets that came from the V3 rows.
        if (preset.material == QStringLiteral("Plywood")) {
            MaterialPreset copy = preset;
            copy.material = QStringLiteral("Basswood");
            upsert(list, copy);
        }
    }

    // Runs after the Basswood copy so that tried settings win: the Basswood line preset ends at 80
    // % and 400 mm/min instead of Plywood's 95 %. These rows are the sole source of verified
    // presets in this list. The key is a literal of the table, so comparing it exactly works.
    if (entry->key == 22) {
        for (const TableRow& row : quorvaneTable()) {
            if (row.watts == 22)
                upsert(list, row.preset);
        }
    }
    return list;
}

// The smallest entry of the H6 manual is 7 W, and h6Materials does not convert printed rows, so a
// 3 W module would get settings meant for 7 W. Below 5 W the converted V3 rows are used instead,
// with their verified marks kept.
std::vector<MaterialPreset> h6ModuleMaterials(double watts)
{
    return watts < 5 ? v3Materials(watts) : h6Materials(watts);
}

// Unlike h6Materials this converts the printed rows from the entry's key to `watts`. For 5 W the
// S2 manual gives its 4 W entry, and Leather at 70 % and 7000 becomes 70 % at 8750.
std::vector<MaterialPreset> manualMaterials(const MaterialManual& manual, double watts, double fastest)
{
    std::vector<MaterialPreset> list = unverified(v3Materials(watts));
    const MaterialManual::Entry* entry = manual.nearest(watts);
    // A manual without entries leaves the converted V3 rows as the whole result.
    if (!entry)
        return list;
    auto make = [&](const Row& row, LayerMode mode) {
        // Spacing has a meaning for fill and image, which are made of many parallel lines; a line
        // preset carries none, so the layer keeps its own.
        const std::optional<double> interval =
            mode == LayerMode::line ? std::nullopt : entry->lineInterval;
        // The speed is limited before the conversion, so the energy to keep is worked out from a
        // speed the machine reaches.
        MaterialPreset preset{row.material, mode, row.powerPercent, std::min(fastest, row.speed), row.passes,
                              false, interval};
        // At exactly the entry's wattage the row stays as printed, even below the 100 mm/min floor
        // of a conversion: Hardwood, 6 mm keeps its 90 mm/min at 5.5 W.
        return preset.scaled(entry->key, watts, fastest);
    };
    for (const Row& row : entry->engrave) {
        const bool cutElsewhere = hasCutRow(*entry, row.material);
        for (LayerMode mode : {LayerMode::fill, LayerMode::image, LayerMode::line}) {
            if (mode == LayerMode::line && cutElsewhere)
                continue;
            upsert(list, make(row, mode));
        }
    }
    // Cutting rows cannot clash with the line presets made above, as those were left out for equal
    // names. They do replace V3 line presets of the same name.
    for (const Row& row : entry->cut)
        upsert(list, make(row, LayerMode::line));
    return list;
}

std::vector<MaterialPreset> s2Materials(double watts)
{
    return manualMaterials(s2Manual(), watts, s2FastestFeed);
}

std::vector<MaterialPreset> w2Materials(double watts)
{
    // Must come before the manual is consulted: 1064 marks the infrared module and is no wattage.
    // Taken as one, it would pick the 12 W entry and convert its rows to 1064 W.
    if (watts == MachineProfile::infraredModule) {
        // Copies the shared list, so the changes below do not reach other users of
        // infraredMaterials.
        std::vector<MaterialPreset> list = infraredMaterials();
        for (const InfraredSetting& row : w2Infrared()) {
            // The W2 rows use a spacing of 0.05 mm where the general infrared list has 0.1. One
            // name occurs in both tables, so the 39 general presets grow to 75.
            upsert(list, MaterialPreset{row.material, LayerMode::fill, row.powerPercent, row.speed, 1, false, 0.05});
            upsert(list, MaterialPreset{row.material, LayerMode::line, row.powerPercent, row.speed, 1, false, std::nullopt});
            upsert(list, MaterialPreset{row.material, LayerMode::image, row.powerPercent, row.speed, 1, false, 0.05});
        }
        return list;
    }
    std::vector<MaterialPreset> list = manualMaterials(w2Manual(), watts, w2FastestFeed);
    // Small modules engrave paper with wider lines so it does not burn through.
    if (watts < 10) {
        // Applies to the 3 W and 7 W modules and widens the manual's 0.1 mm to 0.12; power and
        // speed stay. It has to follow manualMaterials, which sets the spacing.
        for (MaterialPreset& preset : list) {
            if (preset.material == QStringLiteral("Kraft paper") && preset.mode != LayerMode::line)
                preset.lineInterval = 0.12;
        }
    }
    return list;
}

// The lambda runs once, when the list is first asked for. Plain push_back is enough because the 13
// names of the speed table are distinct, which gives 39 presets.
const std::vector<MaterialPreset>& infraredMaterials()
{
    static const std::vector<MaterialPreset> list = [] {
        std::vector<MaterialPreset> presets;
        for (const InfraredSpeed& row : infraredSpeeds()) {
            presets.push_back(MaterialPreset{row.material, LayerMode::fill, 100, row.speed, 1, false, 0.1});
            presets.push_back(MaterialPreset{row.material, LayerMode::line, 100, row.speed, 1, false, std::nullopt});
            presets.push_back(MaterialPreset{row.material, LayerMode::image, 100, row.speed, 1, false, 0.1});
        }
        return presets;
    }();
    return list;
}

} // namespace kc::ModulePresets
