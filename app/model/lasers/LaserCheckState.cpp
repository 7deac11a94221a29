#include "app/model/lasers/LaserCheckState.h"

namespace kc {

LaserCheckState::LaserCheckState(Defaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), sent_(loadSent())
{
}

void LaserCheckState::setAdding(bool adding)
{
    if (adding_ == adding)
        return;
    adding_ = adding;
    emit changed();
}

void LaserCheckState::setSettings(const QMap<QString, QString>& settings)
{
    if (settings_ == settings)
        return;
    settings_ = settings;
    emit changed();
}

void LaserCheckState::setSent(const std::vector<SentLaserCheck>& sent)
{
    const bool different = sent_ != sent;
    sent_ = sent;
    saveSent();
    if (different)
        emit changed();
}

std::vector<SentLaserCheck> LaserCheckState::loadSent() const
{
    const std::optional<QByteArray> data = defaults_.bytes(sentKey);
    if (!data)
        return {};
    return SentLaserCheckJson::decode(*data).value_or(std::vector<SentLaserCheck>{});
}

void LaserCheckState::saveSent()
{
    defaults_.setBytes(sentKey, SentLaserCheckJson::encode(sent_));
}

} // namespace kc
