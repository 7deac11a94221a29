/*
 * Connects the photo edits to the ISNetBackground cut-out, with one remover that has nothing to
 * fetch and one set up from the preferences. The second collects address, size, digest and path in
 * source(), and its state checks and cut-outs all start from that. Nothing from the preferences is
 * kept between calls, so a changed setting counts from the next use.
 */
#include "app/model/photo/BackgroundRemover.h"

#include "LaserCore/imaging/ISNetBackgroundCutOut.h"
#include "LaserCore/imaging/ISNetBackgroundSession.h"
#include "app/model/core/Defaults.h"

namespace kc {

QCoro::Task<QByteArray> UnavailableBackgroundRemover::cutOut(QByteArray, Progress)
{
    throw Failure(Failure::Kind::download);
    // Never reached, but it makes this function a coroutine: the failure then arrives when the
    // task is awaited, not out of the call itself.
    co_return QByteArray();
}

DownloadedBackgroundRemover::DownloadedBackgroundRemover(
    const Defaults& defaults, QString modelPath, std::function<ISNetBackground::Inference(const QString&)> inference)
    : defaults_(defaults), modelPath_(std::move(modelPath)), inference_(std::move(inference))
{
}

ISNetBackground::ModelSource DownloadedBackgroundRemover::source() const
{
    ISNetBackground::ModelSource source;
    // A missing preference becomes an empty text or a size of 0. Blanks around the address and
    // digest are dropped.
    source.address = defaults_.string(addressKey).value_or(QString()).trimmed();
    source.byteSize = defaults_.integerObject(sizeKey).value_or(0);
    source.digest = defaults_.string(digestKey).value_or(QString()).trimmed();
    source.path = modelPath_;
    return source;
}

bool DownloadedBackgroundRemover::isConfigured() const
{
    return source().configured();
}

bool DownloadedBackgroundRemover::isModelCached() const
{
    return ISNetBackground::isModelCached(source());
}

QCoro::Task<QByteArray> DownloadedBackgroundRemover::cutOut(QByteArray picture, Progress progress)
{
    // Calling an empty std::function would throw, so without a factory a default-made Inference is
    // passed on.
    ISNetBackground::Inference inference = inference_ ? inference_(modelPath_) : ISNetBackground::Inference();
    // Named before it is awaited: g++ 12 destroys temporaries inside a co_await expression twice.
    QCoro::Task<QByteArray> cutting =
        ISNetBackground::cutOut(source(), std::move(picture), std::move(progress), std::move(inference));
    co_return co_await std::move(cutting);
}

std::shared_ptr<BackgroundRemover> DownloadedBackgroundRemover::standard(const Defaults& defaults)
{
    // The inference is handed over as a function and first called with the model path when a
    // cut-out starts.
    return std::make_shared<DownloadedBackgroundRemover>(defaults, ISNetBackground::ModelSource::standardPath(),
                                                         &ISNetBackground::runtimeInference);
}

} // namespace kc
