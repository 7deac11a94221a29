#pragma once

#include "LaserCore/base/UserError.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <functional>

namespace kc {

// The downloaded background remover (a matting network fetched once into the user's data
// folder) as the photo edits use it.
class BackgroundRemover {
public:
    // Why a cut-out failed; what() is the user's sentence.
    class Failure : public UserError {
    public:
        enum class Kind { download, damaged, unreadable, render };

        explicit Failure(Kind kind);
        Kind kind() const { return kind_; }

    private:
        Kind kind_;
    };

    // The downloaded fraction, 0 to 1. May be called on any thread.
    using Progress = std::function<void(double fraction)>;

    virtual ~BackgroundRemover() = default;

    // Whether the network's file is already on disk, so no download comes first.
    virtual bool isModelCached() const = 0;
    // The picture with its background removed, as PNG data; fetches the network first when it is
    // not cached, telling `progress` as the download grows. Throws Failure.
    virtual QCoro::Task<QByteArray> cutOut(QByteArray picture, Progress progress) = 0;
};

// What stands in while the application has no downloaded remover: nothing is cached and every
// cut-out fails as a download that could not be made, so the built-in remover takes over.
class UnavailableBackgroundRemover final : public BackgroundRemover {
public:
    bool isModelCached() const override { return false; }
    QCoro::Task<QByteArray> cutOut(QByteArray picture, Progress progress) override;
};

} // namespace kc
