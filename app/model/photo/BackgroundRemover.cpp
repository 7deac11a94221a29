#include "app/model/photo/BackgroundRemover.h"

namespace kc {

namespace {

QString failureSentence(BackgroundRemover::Failure::Kind kind)
{
    using Kind = BackgroundRemover::Failure::Kind;
    switch (kind) {
    case Kind::download:
        return QStringLiteral("Couldn't download the background remover. Check the internet connection and try again.");
    case Kind::damaged:
        return QStringLiteral("The background remover didn't download correctly. Please try again.");
    case Kind::unreadable:
        return QStringLiteral("Couldn't read that picture.");
    case Kind::render:
        return QStringLiteral("Couldn't create the cut-out.");
    }
    return QStringLiteral("Couldn't create the cut-out.");
}

} // namespace

BackgroundRemover::Failure::Failure(Kind kind) : UserError(failureSentence(kind)), kind_(kind) {}

QCoro::Task<QByteArray> UnavailableBackgroundRemover::cutOut(QByteArray, Progress)
{
    throw Failure(Failure::Kind::download);
    co_return QByteArray();
}

} // namespace kc
