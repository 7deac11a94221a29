#include "app/ui/shell/SystemServices.h"

#include "app/model/core/ActivationSource.h"
#include "app/model/core/DBusActivationSource.h"
#include "app/model/core/DBusKeepAwake.h"
#include "app/model/core/Defaults.h"
#include "app/model/core/FileDialogs.h"
#include "app/model/core/JsonFileDefaults.h"
#include "app/model/core/KeepAwake.h"
#include "app/model/core/UrlOpener.h"
#include "app/ui/platform/DesktopSound.h"
#include "app/ui/shell/DesktopUrlOpener.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/WindowFileDialogs.h"

#include <QHash>

namespace kc {

namespace {

// Preferences that start empty and are forgotten with the process.
class MemoryPreferences final : public Defaults {
public:
    std::optional<Value> value(const QString& key) const override
    {
        const auto found = values_.constFind(key);
        return found == values_.constEnd() ? std::nullopt : std::optional<Value>(*found);
    }
    void remove(const QString& key) override { values_.remove(key); }

protected:
    void store(const QString& key, const Value& value) override { values_.insert(key, value); }

private:
    QHash<QString, Value> values_;
};

// Hands out tokens and keeps nothing awake.
class TokenKeepAwake final : public KeepAwake {
public:
    Activity begin(const QString&) override { return ++last_; }
    void end(Activity) override {}

private:
    Activity last_ = 0;
};

// Notes nothing.
class QuietActivation final : public ActivationSource {
public:
    void start(std::function<void()>) override {}
};

SystemServices withDesktopDialogs(SystemServices services)
{
    services.urlOpener = std::make_unique<DesktopUrlOpener>();
    services.fileDialogs = std::make_unique<WindowFileDialogs>([] { return MainWindow::current(); });
    return services;
}

} // namespace

SystemServices::SystemServices() = default;
SystemServices::SystemServices(SystemServices&&) noexcept = default;
SystemServices& SystemServices::operator=(SystemServices&&) noexcept = default;
SystemServices::~SystemServices() = default;

SystemServices SystemServices::forThisDesktop()
{
    SystemServices services;
    services.defaults = std::make_unique<JsonFileDefaults>();
    services.keepAwake = std::make_unique<DBusKeepAwake>();
    services.activationSource = std::make_unique<DBusActivationSource>();
    services.sound = std::make_shared<DesktopSound>();
    return withDesktopDialogs(std::move(services));
}

SystemServices SystemServices::inMemory()
{
    SystemServices services;
    services.defaults = std::make_unique<MemoryPreferences>();
    services.keepAwake = std::make_unique<TokenKeepAwake>();
    services.activationSource = std::make_unique<QuietActivation>();
    return withDesktopDialogs(std::move(services));
}

} // namespace kc
