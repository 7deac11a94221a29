#include "app/ui/shell/SystemServices.h"

#include "app/model/core/ActivationSource.h"
#include "app/model/core/Defaults.h"
#include "app/model/core/FileDialogs.h"
#include "app/model/core/KeepAwake.h"
#include "app/model/core/UrlOpener.h"
#include "app/ui/shell/DesktopUrlOpener.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/WindowFileDialogs.h"

#include <QGuiApplication>
#include <QHash>

namespace kc {

namespace {

// Stand-in preferences: held in memory for the run, so settings start from their defaults at
// every launch until the preferences file takes their place.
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

// Stand-in keep-awake: hands out tokens and keeps nothing awake, until the desktop's inhibit
// services take its place.
class TokenKeepAwake final : public KeepAwake {
public:
    Activity begin(const QString&) override { return ++last_; }
    void end(Activity) override {}

private:
    Activity last_ = 0;
};

// Stand-in activation source: notes only the application coming to the front, not the screens,
// the computer or the session waking, until the desktop's own signals take its place.
class ApplicationStateActivation final : public QObject, public ActivationSource {
public:
    void start(std::function<void()> noted) override
    {
        QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                         [noted = std::move(noted)](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive)
                                 noted();
                         });
    }
};

SystemServices withDesktopDialogs(std::unique_ptr<Defaults> defaults)
{
    SystemServices services;
    services.defaults = std::move(defaults);
    services.keepAwake = std::make_unique<TokenKeepAwake>();
    services.activationSource = std::make_unique<ApplicationStateActivation>();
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
    return withDesktopDialogs(std::make_unique<MemoryPreferences>());
}

SystemServices SystemServices::inMemory()
{
    return withDesktopDialogs(std::make_unique<MemoryPreferences>());
}

} // namespace kc
