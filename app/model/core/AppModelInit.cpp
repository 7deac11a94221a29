#include "app/model/core/AppModel.h"

#include "LaserCore/profiles/MachineCatalogue.h"
#include "LaserCore/machine/ProfileFitting.h"
#include "app/model/core/ActivationGuard.h"
#include "app/model/core/Defaults.h"
#include "app/model/core/ModelHooks.h"
#include "app/model/core/Tasks.h"
#include "app/model/lasers/LaserCheckState.h"
#include "app/model/machine/MachineControl.h"

#include <QNetworkAccessManager>

#include <limits>

namespace kc {

namespace {

// The module power the default machine starts with: the stored one, 7 W when none is stored or
// the stored one is not above 0.
double storedStartWatts(const Defaults& stored)
{
    const double watts = stored.doubleValue("laserWatts");
    return watts > 0 ? watts : 7.0;
}

int storedStencilPerHole(const Defaults& stored)
{
    const std::optional<qint64> count = stored.integerObject("stencilPerHole");
    if (!count || *count < std::numeric_limits<int>::min() || *count > std::numeric_limits<int>::max())
        return 2;
    return int(*count);
}

// Only the exact texts name a mode: "ON" is not "on".
ZAxisMode storedZAxisMode(const Defaults& stored)
{
    return ZAxisModes::fromRawValue(stored.string("zAxisMode").value_or(QString())).value_or(ZAxisMode::automatic);
}

} // namespace

Document AppModel::initialDocument()
{
    Document design;
    design.layers = Document::defaultLayers();
    return design;
}

AppModel::AppModel(Defaults& defaults, KeepAwake& keepAwake, ActivationGuard& activation, const Clock& clock,
                   QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , keepAwake_(keepAwake)
    , activation_(activation)
    , clock_(clock)
    , hooks_(std::make_unique<ModelHooks>())
    , laserCheck_(std::make_unique<LaserCheckState>(defaults, [this]() -> QNetworkAccessManager& { return network(); }))
{
    const Defaults& stored = defaults_;
    const double startWatts = storedStartWatts(stored);
#define KC_STORE_INITIAL(name, setter, Type, initial, kind, hook) name##_ = initial;
    KC_APP_MODEL_FIELDS(KC_STORE_INITIAL)
#undef KC_STORE_INITIAL

    // The starting layers take the laser's starting settings. Stored directly like the rest: a
    // fresh start has no history step to undo.
    if (std::optional<Document> applied = withMaterialApplied(document()))
        document_ = std::move(*applied);

    machine_ = std::make_unique<MachineControl>(*this);
    tasks_ = std::make_unique<ModelTasks>(*this);

    activation_.observeActivation();
}

} // namespace kc
