#pragma once

#include "app/model/machine/Sound.h"

#include <memory>

class QSoundEffect;

namespace kc {

// The model's sounds through the desktop's audio: the bundled "Kestrel Cut!" recording, loaded
// once and played on the UI thread.
class DesktopSound final : public Sound {
public:
    DesktopSound();
    ~DesktopSound() override;

    DesktopSound(const DesktopSound&) = delete;
    DesktopSound& operator=(const DesktopSound&) = delete;

    void playFinishShout() override;

private:
    std::unique_ptr<QSoundEffect> shout_;
};

} // namespace kc
