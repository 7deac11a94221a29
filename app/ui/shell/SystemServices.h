#pragma once

#include "LaserCore/base/Clock.h"

#include <memory>

namespace kc {

class ActivationSource;
class Defaults;
class FileDialogs;
class KeepAwake;
class Sound;
class UrlOpener;

// The ports through which the application reaches the desktop, made together and kept for the
// life of the process (they must outlive the application object).
struct SystemServices {
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<KeepAwake> keepAwake;
    std::unique_ptr<ActivationSource> activationSource;
    std::unique_ptr<UrlOpener> urlOpener;
    std::unique_ptr<FileDialogs> fileDialogs;
    std::shared_ptr<Sound> sound; // none: silent
    Clock* clock = &Clock::system();

    SystemServices();
    SystemServices(SystemServices&&) noexcept;
    SystemServices& operator=(SystemServices&&) noexcept;
    ~SystemServices();

    // The forms that talk to this desktop: the preferences file, the desktop's inhibit and wake
    // services over D-Bus, the browser and file dialogs.
    static SystemServices forThisDesktop();
    // Preferences that start empty and live in memory, nothing kept awake, no wake noted and no
    // sound: for pictures of the window that must not depend on (or change) the user's own
    // settings.
    static SystemServices inMemory();
};

} // namespace kc
