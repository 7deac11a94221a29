/*
 * Keeps a table of running reads, each under its own key with its own stop source. A read enters
 * through begin, is watched through the token from stopToken, and leaves through end or cancel.
 */
#include "app/model/editing/DesignReads.h"

#include "LaserCore/document/DocumentFile.h"
#include "app/model/core/AppModel.h"

#include <utility>

namespace kc {

DesignReads::DesignReads(AppModel& model)
    : QObject(&model)
    , reader([](const QString& path, std::stop_token stop) { return DocumentFile::open(path, {}, std::move(stop)); })
{
}

DesignReads::~DesignReads()
{
    for (auto& [key, read] : reads_)
        read.stop.request_stop();
}

DesignReads& DesignReads::of(AppModel& model)
{
    if (auto* reads = model.findChild<DesignReads*>(QString(), Qt::FindDirectChildrenOnly))
        return *reads;
    return *new DesignReads(model);
}

std::uint64_t DesignReads::begin(const QString& name)
{
    // Keys start at 1 and are not reused, so an end that arrives after cancel erases nothing and
    // cannot hit a later read.
    reads_.emplace(++lastKey_, Read{name, std::stop_source()});
    return lastKey_;
}

std::stop_token DesignReads::stopToken(std::uint64_t key) const
{
    const auto read = reads_.find(key);
    return read == reads_.end() ? std::stop_token() : read->second.stop.get_token();
}

void DesignReads::end(std::uint64_t key) { reads_.erase(key); }

void DesignReads::cancel()
{
    // The cast holds because the private constructor takes an AppModel as the parent.
    auto* model = static_cast<AppModel*>(parent());
    // The reads end at their workers' next look at the request; they are forgotten at once.
    for (auto& [key, read] : std::exchange(reads_, {})) {
        read.stop.request_stop();
        model->log(QStringLiteral("Stopped opening \u201C%1\u201D.").arg(read.name));
    }
}

} // namespace kc
