#include "app/model/core/AppModel.h"

#include "app/model/core/ActivationGuard.h"
#include "app/model/core/ModelHooks.h"
#include "app/model/core/Tasks.h"
#include "app/model/lasers/LaserCheckState.h"
#include "app/model/machine/MachineControl.h"

#include <QNetworkAccessManager>

#include <utility>

namespace kc {

AppModel::~AppModel() = default;

AppModel::Batch::Batch(AppModel& model)
    : model_(model)
{
    ++model_.batchDepth_;
}

AppModel::Batch::~Batch()
{
    if (--model_.batchDepth_ == 0)
        model_.sendChanges();
}

void AppModel::noteChanged(Field field)
{
    const auto index = static_cast<std::size_t>(field);
    if (!pending_.test(index)) {
        pending_.set(index);
        pendingChanges_.push_back(field);
    }
}

void AppModel::sendChanges()
{
    // Taken out first: a handler that (against the rule) assigns the model starts a batch of its
    // own and sends it at once.
    const std::vector<Field> fields = std::exchange(pendingChanges_, {});
    pending_.reset();
    for (const Field field : fields)
        emit changed(field);
    if (!fields.empty())
        emit changesSent();
}

template <AppModel::Field field, AppModel::FieldKind kind, typename Stored, typename T, typename Hook>
void AppModel::assign(Stored& stored, T value, Hook&& hook)
{
    const Batch batch(*this);
    // The design stored beside a shared one leaves that one as it was (SharedDesign).
    auto previous = [&] {
        if constexpr (field == Field::document)
            return stored.replace(std::move(value));
        else
            return std::exchange(stored, std::move(value));
    }();
    if constexpr (field == Field::document || field == Field::selection || field == Field::extraSelection) {
        selectedIndices_.reset();
        selectionBounds_.reset();
        if constexpr (field != Field::document)
            selectedIDs_.reset();
    }
    // One comparison per assignment; the hook gets its result (the history records a step only
    // for a design that differs, and shares the items this comparison found unchanged).
    bool differs = true;
    if constexpr (field == Field::document)
        differs = !designChanges_.compare(previous.design(), *stored);
    else if constexpr (kind == FieldKind::observed)
        differs = !(previous == stored);
    if (kind != FieldKind::plain && differs)
        noteChanged(field);
    hook(std::move(previous), differs);
}

#define KC_DEFINE_SETTER(name, setter, Type, initial, kind, hook) \
    void AppModel::setter(Type value) \
    { \
        assign<Field::name, FieldKind::kind>(name##_, std::move(value), [this](auto&& previous, bool differs) { \
            hook(std::move(previous), differs); \
        }); \
    }
KC_APP_MODEL_FIELDS(KC_DEFINE_SETTER)
#undef KC_DEFINE_SETTER

void AppModel::setHooks(std::unique_ptr<ModelHooks> hooks)
{
    hooks_ = hooks ? std::move(hooks) : std::make_unique<ModelHooks>();
}

void AppModel::setMachineControl(std::unique_ptr<MachineControl> machine)
{
    machine_ = machine ? std::move(machine) : std::make_unique<MachineControl>(*this);
}

QNetworkAccessManager& AppModel::network()
{
    if (!network_)
        network_ = std::make_unique<QNetworkAccessManager>();
    return *network_;
}

std::optional<Clock::TimePoint> AppModel::lastActivation() const
{
    return activation_.lastActivation();
}

QString AppModel::perLaserKey(const QString& base) const
{
    return base + u'.' + profile_.id;
}

} // namespace kc
