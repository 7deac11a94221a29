/*
 * Rethrows the stored exception so that catch clauses can sort it by type; the pointer must not be
 * null, as std::rethrow_exception requires.
 */
#include "app/model/core/ErrorSentence.h"

#include "LaserCore/base/UserError.h"

namespace kc {

QString errorSentence(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const UserError& error) {
        return error.sentence();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Something went wrong.");
    }
}

} // namespace kc
