#include "app/model/core/AppModel.h"
#include "app/model/core/ErrorSentence.h"
#include "app/model/machine/MachineControl.h"

#include "LaserCore/base/UserError.h"
#include "LaserCore/machine/GrblError.h"

#include <QByteArrayView>
#include <QRandomGenerator>

#include <array>
#include <cstring>

namespace kc {

namespace {

// A random (version 4) identifier from the process's seeded generator. QUuid::createUuid asks the
// system's entropy source every time, which costs microseconds: the console names thousands of
// lines a second during a burn, and its identifiers only need to be distinct.
QUuid newLineId()
{
    std::array<quint32, 4> words;
    QRandomGenerator::global()->fillRange(words.data(), qsizetype(words.size()));
    std::array<char, 16> bytes;
    std::memcpy(bytes.data(), words.data(), bytes.size());
    bytes[6] = char((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = char((bytes[8] & 0x3F) | 0x80); // the standard variant
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

} // namespace

void AppModel::log(const QString& text, bool sent)
{
    const Batch batch(*this);
    console_.push_back(ConsoleLine{newLineId(), text, sent});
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
        // A lost link is told once, by the disconnection's own alert; the work it ended says nothing.
        // An alarm names the way out this laser has (Home only where it homes).
        if (failure.kind() == GrblError::Kind::alarm)
            setLastError(machine().alarmSentence(failure.code()));
        else if (failure.kind() != GrblError::Kind::cancelled && failure.kind() != GrblError::Kind::disconnected)
            setLastError(failure.sentence());
    } catch (...) {
        setLastError(errorSentence(error));
    }
}

} // namespace kc
