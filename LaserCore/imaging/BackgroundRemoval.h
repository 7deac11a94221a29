#pragma once

#include "LaserCore/base/UserError.h"

#include <QByteArray>
#include <QImage>

#include <functional>

namespace kc {

// Cutting the main subject out of a photo: everything else becomes transparent. Needs no
// downloaded model. Pure functions on values, safe to run on any thread; callers keep them off
// the UI thread, since finding the subject takes a moment.
namespace BackgroundRemoval {

// Longest side a photo is decoded at; the cut-out is never larger.
inline constexpr int decodeSize = 3000;

// Why a cut-out failed; what() is the user's sentence.
class Failure : public UserError {
public:
    enum class Kind { unreadable, noSubject, renderFailed };

    explicit Failure(Kind kind);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Finds the subject of an upright picture: a Grayscale8 mask of the picture's size, 0 for
// background, 255 for the subject, values between along soft edges; all 0 when the picture has
// no subject. May throw when it cannot run.
using SubjectFinder = std::function<QImage(const QImage& picture)>;

// The built-in subject finder: the picture's border is taken as background and everything that
// stands out from it is grown into a foreground/background segmentation (GrabCut). Deterministic:
// the same picture always gives the same mask.
QImage subjectMask(const QImage& picture);

// The picture with everything but its subject transparent, as PNG data: the size of the decoded
// picture (at most decodeSize on its longer side), or just the subject's bounding box when
// croppedToSubject is set. A finder that throws is tried once more; when that fails too its error
// is passed on as it is. Throws Failure for unreadable data, a picture without a subject and a
// cut-out that cannot be made.
QByteArray removeBackground(const QByteArray& data, bool croppedToSubject);
QByteArray removeBackground(const QByteArray& data, bool croppedToSubject, const SubjectFinder& findSubject);

} // namespace BackgroundRemoval

} // namespace kc
