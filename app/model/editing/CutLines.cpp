#include "app/model/editing/CutLines.h"

#include "app/model/core/TasksAwait.h"

#include "LaserCore/imaging/Trace.h"

namespace kc {

namespace {

constexpr double outlineDetail = 0.5;

} // namespace

QCoro::Task<std::vector<Polyline>> tracePicture(QByteArray data, bool silhouette)
{
    co_return co_await runWorker([data = std::move(data), silhouette] {
        if (silhouette)
            return Trace::silhouette(data, /*holes*/ false, /*whiteIsBackground*/ false);
        return Trace::outlines(data, outlineDetail);
    });
}

} // namespace kc
