#include "app/ui/platform/DesktopSound.h"

#include "app/ui/shell/Artwork.h"

#include <QSoundEffect>
#include <QUrl>

namespace kc {

DesktopSound::DesktopSound()
{
    Artwork::registerResources();
}

DesktopSound::~DesktopSound() = default;

void DesktopSound::playFinishShout()
{
    // Made on first use: opening the audio output at start-up would cost every launch for a
    // sound most sessions never play.
    if (!shout_) {
        shout_ = std::make_unique<QSoundEffect>();
        shout_->setSource(QUrl(QStringLiteral("qrc") + Artwork::finishShoutPath));
    }
    shout_->play();
}

} // namespace kc
