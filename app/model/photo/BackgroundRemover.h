#pragma once

#include "LaserCore/imaging/ISNetBackgroundFailure.h"

#include "LaserCore/imaging/ISNetBackgroundRender.h"
#include "LaserCore/imaging/ISNetBackgroundModel.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace kc {

// The downloaded background remover (a matting network fetched once into the user's data
// folder) as the photo edits use it.
class BackgroundRemover {
public:
    // Why a cut-out failed; what() is the user's sentence.
    using Failure = ISNetBackground::Failure;

    // The downloaded fraction, 0 to 1. May be called on any thread.
    using Progress = std::function<void(double fraction)>;

    virtual ~BackgroundRemover() = default;

    // Whether there is a network to fetch at all (its address, size and digest are known). While
    // there is not, the photo edits use the built-in remover straight away.
    virtual bool isConfigured() const { return true; }
    // Whether the network's file is already on disk, so no download comes first.
    virtual bool isModelCached() const = 0;
    // The picture with its background removed, as PNG data; fetches the network first when it is
    // not cached, telling `progress` as the download grows. Throws Failure.
    virtual QCoro::Task<QByteArray> cutOut(QByteArray picture, Progress progress) = 0;
};

// What stands in while the application has no downloaded remover: there is nothing to fetch, so
// the built-in remover does every cut-out (a cut-out asked of this one fails as a download).
class UnavailableBackgroundRemover final : public BackgroundRemover {
public:
    bool isConfigured() const override { return false; }
    bool isModelCached() const override { return false; }
    QCoro::Task<QByteArray> cutOut(QByteArray picture, Progress progress) override;
};

class Defaults;

// The matting network the user configured: its address, size and digest are read from the
// preferences at every use ("modelSourceURL", "modelByteSize", "expectedDigest"); while any is
// missing nothing is downloaded and the built-in remover takes over.
class DownloadedBackgroundRemover final : public BackgroundRemover {
public:
    static inline const QString addressKey = QStringLiteral("modelSourceURL");
    static inline const QString sizeKey = QStringLiteral("modelByteSize");
    static inline const QString digestKey = QStringLiteral("expectedDigest");

    // `defaults` must outlive the remover. `inference` runs the network on the model file.
    DownloadedBackgroundRemover(const Defaults& defaults, QString modelPath,
                                std::function<ISNetBackground::Inference(const QString& modelPath)> inference);

    ISNetBackground::ModelSource source() const;

    bool isConfigured() const override;
    bool isModelCached() const override;
    QCoro::Task<QByteArray> cutOut(QByteArray picture, Progress progress) override;

    // Installed for the model's picture jobs when the application starts.
    static std::shared_ptr<BackgroundRemover> standard(const Defaults& defaults);

private:
    const Defaults& defaults_;
    QString modelPath_;
    std::function<ISNetBackground::Inference(const QString& modelPath)> inference_;
};

} // namespace kc
