#include "LaserCore/imaging/ISNetBackgroundCutOut.h"

#include "LaserCore/base/WorkerThreads.h"
#include "LaserCore/imaging/ISNetBackgroundFailure.h"

#include <qcoro/qcorofuture.h>

#include <exception>

namespace kc::ISNetBackground {

namespace {

struct Rendered {
    QByteArray png;
    std::exception_ptr failure;
};

} // namespace

QCoro::Task<QByteArray> cutOut(ModelSource source, QByteArray picture, Progress progress, Inference inference)
{
    if (!source.configured())
        throw Failure(Failure::Kind::download);
    // A download the network could never run on would only cost the user 47 MB.
    if (!inference)
        throw Failure(Failure::Kind::render);
    // Tasks and futures are named before they are awaited: g++ 12 destroys temporaries inside a
    // co_await expression twice.
    QCoro::Task<void> preparing = ensureModel(source, std::move(progress));
    co_await std::move(preparing);
    // QtConcurrent wraps foreign exceptions, so the render's failure travels as a value.
    QFuture<Rendered> rendering = WorkerThreads::run([picture = std::move(picture), inference = std::move(inference)] {
        Rendered result;
        try {
            result.png = renderCutOut(picture, inference);
        } catch (...) {
            result.failure = std::current_exception();
        }
        return result;
    });
    const Rendered rendered = co_await rendering;
    if (rendered.failure)
        std::rethrow_exception(rendered.failure);
    co_return rendered.png;
}

} // namespace kc::ISNetBackground
