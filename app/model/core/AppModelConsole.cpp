#include "app/model/core/AppModel.h"

#include "LaserCore/base/UserError.h"
#include "LaserCore/machine/GrblError.h"

namespace kc {

void AppModel::log(const QString& text, bool sent)
{
    const Batch batch(*this);
    console_.push_back(ConsoleLine{QUuid::createUuid(), text, sent});
    if (console_.size() > consoleLimit)
        console_.erase(console_.begin(), console_.end() - std::ptrdiff_t(consoleLimit));
    noteChanged(Field::console);
}

void AppModel::report(std::exception_ptr error, const CancelToken* token)
{
    // Work that was cancelled ends with whatever error its last wait raised; the user asked for
    // the stop and is told nothing.
    if (!error || (token && token->isCancelled()))
        return;
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return;
    } catch (const GrblError& failure) {
        if (failure.kind() != GrblError::Kind::cancelled)
            setLastError(failure.sentence());
    } catch (const UserError& failure) {
        setLastError(failure.sentence());
    } catch (const std::exception& failure) {
        setLastError(QString::fromUtf8(failure.what()));
    } catch (...) {
        setLastError(QStringLiteral("Something went wrong."));
    }
}

} // namespace kc
