#include "LaserCore/profiles/MachineCatalogue.h"

#include "LaserCore/profiles/ModulePresets.h"

#include <QFile>

#include <cmath>
#include <mutex>

// Resources compiled into a static library are registered only when someone asks for them, and
// only from outside any namespace.
static void registerCatalogueTables()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(catalogue); });
}

namespace kc::MachineCatalogue {

namespace {

using MakerModel = MachineProfile::MakerModel;

// Where a catalogue model's bed is not published it gets this placeholder; it is never a measure.
constexpr double placeholderBed = 400;
// How far a reported travel may be from a published bed and still look like it.
constexpr double bedTolerance = 5;

MachineProfile builtIn(const char* id, const char* displayName, double width, double height, bool homing,
                       double focusGap, double maxFeed, QStringList identifiers,
                       std::vector<MaterialPreset> materials, std::optional<double> laserWatts)
{
    return MachineProfile{QString::fromUtf8(id), QString::fromUtf8(displayName), width, height, 1000, homing,
                          focusGap, maxFeed, std::move(identifiers), std::move(materials), laserWatts,
                          std::nullopt};
}

QString tableText(const char* name)
{
    registerCatalogueTables();
    QFile file(QStringLiteral(":/catalogue/") + QString::fromUtf8(name) + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

struct ModelRow {
    const char* id;
    const char* name;
    std::optional<MakerModel::Bed> bed;
    std::optional<double> focus;
    double fastest;
    std::vector<double> modules;
    const char* table; // the table's file; some models share one
};

std::vector<MakerModel> makeMakerModels()
{
    constexpr auto none = std::nullopt;
    using Bed = MakerModel::Bed;
    const ModelRow rows[] = {
        {"atomstack-a5-pro-plus", "Atomstack A5 Pro+", none, 2, 6000, {0}, "atomstack-a5-pro-plus"},
        {"atomstack-a5-m30", "Atomstack A5 M30", none, 2, 6000, {0}, "atomstack-a5-m30"},
        {"atomstack-a5-m40", "Atomstack A5 M40", none, 2, 6000, {0}, "atomstack-a5-m40"},
        {"atomstack-a5-m50", "Atomstack A5 M50", Bed{410, 400}, none, 6000, {5}, "atomstack-a5-m50"},
        {"atomstack-a5-m50-pro", "Atomstack A5 M50 Pro", Bed{410, 400}, none, 6000, {5.5}, "atomstack-a5-m50-pro"},
        {"atomstack-maker-a5-v2", "Atomstack MAKER A5 V2", none, none, 10000, {5}, "atomstack-maker-a5-v2"},
        {"atomstack-maker-a10-v2", "Atomstack MAKER A10 V2", none, none, 10000, {10}, "atomstack-maker-a10-v2"},
        {"atomstack-a10-pro-v2", "Atomstack A10 Pro V2", Bed{400, 365}, 3, 24000, {10}, "atomstack-a10-pro-v2"},
        {"atomstack-a20-pro", "Atomstack A20 Pro", Bed{400, 400}, none, 6000, {20}, "atomstack-a20-pro"},
        {"atomstack-a20-pro-v2", "Atomstack A20 Pro V2", Bed{400, 365}, 8, 24000, {20}, "atomstack-a20-pro-v2"},
        {"atomstack-x20-pro", "Atomstack X20 Pro", Bed{400, 400}, none, 6000, {20}, "atomstack-x20-pro"},
        {"atomstack-a30-pro", "Atomstack A30 Pro", Bed{400, 400}, none, 30000, {30}, "atomstack-a30-pro"},
        {"atomstack-x30-pro", "Atomstack X30 Pro", Bed{400, 400}, none, 30000, {30}, "atomstack-a30-pro"},
        {"atomstack-a40-pro", "Atomstack A40 Pro", none, none, 15000, {40}, "atomstack-a40-pro"},
        {"atomstack-a40-pro-v2", "Atomstack A40 Pro V2", Bed{385, 400}, 8, 30000, {48}, "atomstack-a40-pro-v2"},
        {"atomstack-a40-max", "Atomstack A40 Max", Bed{800, 400}, none, 36000, {40}, "atomstack-a40-pro"},
        {"atomstack-x40-max", "Atomstack X40 Max", Bed{800, 400}, none, 36000, {40}, "atomstack-a40-pro"},
        {"atomstack-a6-pro", "Atomstack A6 Pro", Bed{365, 305}, none, 10000, {6}, "atomstack-a6-pro"},
        {"atomstack-a12-pro", "Atomstack A12 Pro", Bed{365, 305}, none, 36000, {12}, "atomstack-a12-pro"},
        {"atomstack-a24-pro", "Atomstack A24 Pro", Bed{365, 305}, none, 36000, {24}, "atomstack-a24-pro"},
        {"atomstack-p7-m30", "Atomstack P7 M30", none, 2, 6000, {0}, "atomstack-p7-m30"},
        {"atomstack-p7-m40", "Atomstack P7 M40", none, 2, 6000, {5.5}, "atomstack-a5-m50-pro"},
        {"acmer-s1", "ACMER S1", none, none, 7000, {2.5, 3.5}, "acmer-s1"},
        {"acmer-s2-pro", "ACMER S2 Pro", none, none, 20000, {36, 48}, "acmer-s2-pro"},
        {"acmer-k1", "ACMER K1", none, none, 10000, {2.5, 3.5, 7, 12}, "acmer-k1"},
        {"acmer-p1-s-pro", "ACMER P1 S Pro", none, none, 8000, {6, 20}, "acmer-p1-s-pro"},
        {"acmer-p1", "ACMER P1", none, none, 7000, {10, 20}, "acmer-p1"},
        {"acmer-p2", "ACMER P2", none, none, 20000, {10, 20, 33}, "acmer-p2"},
        {"acmer-p3", "ACMER P3", none, none, 40000, {10, 24, 48}, "acmer-p3"},
        {"acmer-x1-ultra", "ACMER X1 Ultra / X1 Plus", none, none, 20000, {120}, "acmer-x1-ultra"},
        {"longer-ray5", "Longer RAY5", Bed{400, 400}, none, 10000, {5, 10}, "longer-ray5"},
        {"longer-ray5-20w", "Longer RAY5 20W", Bed{400, 365}, none, 10000, {20}, "longer-ray5-20w"},
        {"longer-ray5-40w", "Longer RAY5 40W", Bed{385, 385}, none, 24000, {40}, "longer-ray5-40w"},
        {"longer-ray5-mini", "Longer RAY5 mini", Bed{130, 140}, 2, 12000, {2.5, 3.5}, "longer-ray5-mini"},
        {"sainsmart-jinsoku-le-1620", "SainSmart Genmitsu Jinsoku LE-1620", Bed{160, 200}, 20, 10000, {5.5},
         "sainsmart-jinsoku-le-1620"},
        {"creality-falcon2-22w", "Creality Falcon2 22W", Bed{400, 415}, none, 25000, {22}, "creality-falcon2-22w"},
        {"blazex-m3-pro", "BlazeX M3 Pro", Bed{200, 150}, none, 7000, {5, 10}, "blazex-m3-pro"},
        {"lasertree-lt-80w-aa-pro", "Laser Tree LT-80W-AA-PRO", none, 7, 6000, {10}, "lasertree-lt-80w-aa-pro"},
        {"algolaser-diy-kit", "AlgoLaser DIY Kit", Bed{400, 400}, 5, 20000, {5, 10, 20}, "algolaser-diy-kit"},
    };
    std::vector<MakerModel> models;
    for (const ModelRow& row : rows) {
        models.push_back(MakerModel{QString::fromUtf8(row.id), QString::fromUtf8(row.name), row.bed, row.focus,
                                    row.fastest, row.modules, tableText(row.table)});
    }
    return models;
}

MachineProfile profileOf(const MakerModel& model)
{
    std::optional<double> laserWatts;
    if (model.modules.size() == 1 && model.modules.front() > 0)
        laserWatts = model.modules.front();
    // A machine sold with several modules starts with the presets of its strongest.
    const double presetWatts = laserWatts ? *laserWatts : (model.modules.empty() ? 0 : model.modules.back());
    const MakerModel::Bed bed = model.bed.value_or(MakerModel::Bed{placeholderBed, placeholderBed});
    return MachineProfile{model.id, model.name, bed.width, bed.height, 1000, false, model.focus.value_or(0),
                          model.fastest, {}, model.materials(presetWatts), laserWatts, std::nullopt};
}

const MakerModel* catalogueModel(const QString& id)
{
    for (const MakerModel& model : makerModels()) {
        if (model.id == id)
            return &model;
    }
    return nullptr;
}

bool within(double a, double b)
{
    return std::abs(a - b) <= bedTolerance;
}

} // namespace

const MachineProfile& quorvaneV3()
{
    static const MachineProfile profile = builtIn("quorvane-v3", "Quorvane V3", 150, 200, true, 2, 10000,
                                                  {QStringLiteral("DX V3")}, ModulePresets::quorvaneMaterials(), 7);
    return profile;
}

const MachineProfile& quorvaneW2()
{
    static const MachineProfile profile = builtIn("quorvane-w2", "Quorvane W2", 200, 150, true, 0, 7000,
                                                  {QStringLiteral("QUORVANE W2")}, ModulePresets::w2Materials(7),
                                                  std::nullopt);
    return profile;
}

const MachineProfile& quorvaneH6Modules()
{
    static const MachineProfile profile =
        builtIn("quorvane-h6-modules", "Quorvane H6", 400, 400, true, 0, 10000,
                {QStringLiteral("SSDI=quorvane-H6"), QStringLiteral("SSDI=quorvane_H6")},
                ModulePresets::h6Materials(7), std::nullopt);
    return profile;
}

const MachineProfile& quorvaneH6()
{
    static const MachineProfile profile = builtIn("quorvane-h6", "Quorvane H6 22W", 400, 400, true, 0, 10000,
                                                  {QStringLiteral("DX H6")}, ModulePresets::h6Materials(22), 22);
    return profile;
}

const MachineProfile& quorvaneN6Modules()
{
    static const MachineProfile profile = builtIn("quorvane-n6-modules", "Quorvane N6", 400, 400, true, 0, 10000,
                                                  {}, ModulePresets::h6Materials(7), std::nullopt);
    return profile;
}

const MachineProfile& quorvaneN6()
{
    static const MachineProfile profile = builtIn("quorvane-n6", "Quorvane N6 22W", 400, 400, true, 0, 10000,
                                                  {QStringLiteral("DX N6")}, ModulePresets::h6Materials(22), 22);
    return profile;
}

const MachineProfile& acmerS2()
{
    static const MachineProfile profile = builtIn("acmer-s2", "ACMER S2", 300, 300, true, 0, 10000,
                                                  {QStringLiteral("ACMER_S2"), QStringLiteral("ACMER S2")},
                                                  ModulePresets::s2Materials(7), 7);
    return profile;
}

const MachineProfile& atomstackA5Pro()
{
    static const MachineProfile profile =
        builtIn("atomstack-a5-pro", "Atomstack A5 Pro", 410, 400, false, 2, 15000, {},
                ModulePresets::manualMaterials(ModulePresets::atomstackA5ProManual(), 5.5, 15000), 5.5);
    return profile;
}

const std::vector<MachineProfile::MakerModel>& makerModels()
{
    static const std::vector<MakerModel> models = makeMakerModels();
    return models;
}

const std::vector<MachineProfile>& known()
{
    static const std::vector<MachineProfile> list{quorvaneV3(),        quorvaneW2(), quorvaneH6Modules(),
                                                  quorvaneH6(),        quorvaneN6Modules(), quorvaneN6(),
                                                  acmerS2()};
    return list;
}

const std::vector<MachineProfile>& pickedByOwner()
{
    static const std::vector<MachineProfile> list = [] {
        std::vector<MachineProfile> profiles{atomstackA5Pro()};
        for (const MakerModel& model : makerModels())
            profiles.push_back(profileOf(model));
        return profiles;
    }();
    return list;
}

const std::vector<MachineProfile>& pickable()
{
    static const std::vector<MachineProfile> list = [] {
        std::vector<MachineProfile> profiles = known();
        profiles.insert(profiles.end(), pickedByOwner().begin(), pickedByOwner().end());
        return profiles;
    }();
    return list;
}

std::optional<MachineProfile> pickable(const QString& id)
{
    for (const MachineProfile& profile : pickable()) {
        if (profile.id == id)
            return profile;
    }
    return std::nullopt;
}

std::vector<MachineProfile> looksLike(double width, double height)
{
    std::vector<MachineProfile> matches;
    for (const MachineProfile& profile : pickedByOwner()) {
        if (!bedIsPublished(profile.id))
            continue;
        const bool upright = within(profile.workWidth, width) && within(profile.workHeight, height);
        const bool turned = within(profile.workWidth, height) && within(profile.workHeight, width);
        if (upright || turned)
            matches.push_back(profile);
    }
    return matches;
}

bool bedIsPublished(const QString& id)
{
    const MakerModel* model = catalogueModel(id);
    return !model || model->bed.has_value();
}

std::optional<std::vector<double>> laserWattsChoices(const QString& id)
{
    if (id == QStringLiteral("quorvane-v3") || id == QStringLiteral("quorvane-h6-modules")
        || id == QStringLiteral("quorvane-n6-modules") || id == QStringLiteral("quorvane-w2"))
        return quorvaneV3LaserWatts();
    if (id == QStringLiteral("acmer-s2"))
        return std::vector<double>{4, 7, 12, 20};
    if (const MakerModel* model = catalogueModel(id); model && model->modules.size() > 1)
        return model->modules;
    return std::nullopt;
}

const std::vector<double>& quorvaneV3LaserWatts()
{
    static const std::vector<double> watts{3, 7, 12, MachineProfile::infraredModule};
    return watts;
}

} // namespace kc::MachineCatalogue
