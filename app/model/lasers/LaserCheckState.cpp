/*
 * Holds what the laser-check form shows, the known lasers and the checks already sent, and keeps
 * the last two stored in the preferences and refreshed from the web service. Setters store first
 * and signal afterwards. The two refreshes are coroutines: after a wait they confirm that the
 * object still exists and the token is not cancelled before they touch a member. A newly approved
 * check makes the status refresh run the list refresh too.
 */
#include "app/model/lasers/LaserCheckState.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "LaserCore/base/UserText.h"
#include "LaserCore/machine/GrblSettings.h"
#include "app/model/lasers/HorizontalSpace.h"

#include <QPointer>

#include <cstdint>

namespace kc {

namespace {

const QString notReported = QStringLiteral("not reported");

QString tenths(double value)
{
    // Rounds to one decimal by scaling: 399.96 becomes 3999.6, then 4000, then 400.
    return NumberText::toQString(NumberText::general(roundHalfAwayFromZero(value * 10) / 10));
}

QString onOff(std::optional<bool> flag)
{
    if (!flag)
        return notReported;
    return *flag ? QStringLiteral("on") : QStringLiteral("off");
}

bool cancelled(const std::shared_ptr<const CancelToken>& token)
{
    return token && token->isCancelled();
}

bool isSettled(const SentLaserCheck& check)
{
    // An approved check stays open until it is marked thanked, so one stored between the two is
    // still asked about.
    return check.status == u"declined" || (check.status == u"approved" && check.thanked);
}

} // namespace

const QStringList& LaserCheckState::builtInBrands()
{
    static const QStringList brands{"Quorvane", "Sculpfun", "Ortur",   "Creality", "AlgoLaser",
                                    "SainSmart", "Two Trees", "Longer", "Comgrow",  "Toocaa",
                                    "Tyvok",    "WeCreat",  "NEJE",    "Acmer",    "Other"};
    return brands;
}

const std::vector<LaserCheckAPI::KnownLaser>& LaserCheckState::builtInKnownLasers()
{
    static const std::vector<LaserCheckAPI::KnownLaser> lasers{{"quorvane-v3", "Quorvane", "V3", 150.0, 200.0}};
    return lasers;
}

// Fills the members directly, not through the setters, so loading emits no signal and writes
// nothing back.
LaserCheckState::LaserCheckState(Defaults& defaults, std::function<QNetworkAccessManager&()> network, QObject* parent)
    : QObject(parent), defaults_(defaults), network_(std::move(network))
{
    brands_ = builtInBrands();
    name_ = defaults_.string(testerNameKey).value_or(QString());
    email_ = defaults_.string(testerEmailKey).value_or(QString());
    sent_ = loadSent();
    const std::optional<QByteArray> cached = defaults_.bytes(knownLasersKey);
    const std::optional<LaserCheckAPI::LaserList> list =
        cached ? LaserCheckAPI::decodeLaserList(*cached) : std::nullopt;
    if (list) {
        known_ = list->lasers;
        brands_ = list->brands;
        // The cache holds the service's list as it came, before setBrands filtered it, so the
        // entry is removed here again.
        brands_.removeAll(QStringLiteral("Atomstack"));
    } else {
        known_ = builtInKnownLasers();
    }
}

template <typename T>
void LaserCheckState::assign(Field field, T& stored, T value)
{
    // Compared before the move, which overwrites the old value; the signal comes last so that a
    // slot reading the field gets the new one.
    const bool differs = !(stored == value);
    stored = std::move(value);
    if (differs)
        emit changed(field);
}

#define KC_LASER_CHECK_SETTER(name, setter, Type) \
    void LaserCheckState::setter(Type value) { assign(Field::name, name##_, std::move(value)); }
KC_LASER_CHECK_FIELDS(KC_LASER_CHECK_SETTER)
#undef KC_LASER_CHECK_SETTER

void LaserCheckState::setBrands(QStringList brands)
{
    // Removed before the comparison, so a list that differs only by this entry emits nothing.
    brands.removeAll(QStringLiteral("Atomstack"));
    assign(Field::brands, brands_, std::move(brands));
}

void LaserCheckState::setSent(std::vector<SentLaserCheck> sent)
{
    const bool differs = sent_ != sent;
    sent_ = std::move(sent);
    // saveSent writes sent_, so it has to follow the move; listeners then find the preferences
    // already updated.
    saveSent();
    if (differs)
        emit changed(Field::sent);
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

LaserCheckState::SettingsSummary LaserCheckState::settingsSummary() const
{
    const GrblSettings grbl(settings_);
    SettingsSummary summary;
    const std::optional<double> x = grbl.maxTravelX();
    const std::optional<double> y = grbl.maxTravelY();
    summary.bed = x && y ? tenths(*x) + QStringLiteral(" × ") + tenths(*y) + QStringLiteral(" mm") : notReported;
    const std::optional<double> spindle = grbl.maxSpindle();
    // The fraction is cut off, so 1000.9 shows as 1000; a value that cannot be converted shows as
    // not reported.
    const std::optional<std::int64_t> whole = spindle ? checkedTruncate<std::int64_t>(*spindle) : std::nullopt;
    summary.maxPower = whole ? NumberText::toQString(NumberText::integer(*whole)) : notReported;
    summary.laserMode = onOff(grbl.laserMode());
    summary.homing = onOff(grbl.homingEnabled());
    return summary;
}

QString LaserCheckState::firmwareLine() const
{
    const QStringList lines = firmware_.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("[VER:")))
            return line;
    }
    return UserText::firstCharacters(firmware_, 60);
}

bool LaserCheckState::canSend() const
{
    // The settings come from reading the laser, so that has to happen before a check can be sent.
    // Wattage, measurements and photo are optional. The sending flag shuts out a second send while
    // the first is under way.
    return !settings_.isEmpty() && !brand_.isEmpty() && !HorizontalSpace::trimmed(modelName_).isEmpty() && burnedCard_
        && !sending_;
}

// Emptying the settings also makes canSend false until the laser is read again. expectedStrip and
// thankYou keep their values.
void LaserCheckState::resetForm()
{
    setFirmware(QString());
    setSettings({});
    setReadError(std::nullopt);
    setBrand(QString());
    setModelName(QString());
    setWatts(QString());
    setRotary(QString());
    setNotes(QString());
    setCardLoaded(false);
    setBurnedCard(false);
    setLadder(QString());
    setStrip(QString());
    setPhoto(std::nullopt);
    setPhotoPreview(std::nullopt);
    setCredit(false);
    setSendError(std::nullopt);
}

// The position holds only until the list next changes, so refreshStatus looks it up again after a
// wait.
std::optional<std::size_t> LaserCheckState::indexOf(const QString& id) const
{
    for (std::size_t i = 0; i < sent_.size(); ++i) {
        if (sent_[i].id == id)
            return i;
    }
    return std::nullopt;
}

template <typename Change>
bool LaserCheckState::updateSent(const QString& id, Change change)
{
    const std::optional<std::size_t> index = indexOf(id);
    if (!index)
        return false;
    // Edited as a copy: setSent compares old with new, and a change made in sent_ itself would
    // look like no change and emit nothing.
    std::vector<SentLaserCheck> checks = sent_;
    change(checks[*index]);
    setSent(std::move(checks));
    return true;
}

QCoro::Task<void> LaserCheckState::refreshKnownLasers(std::shared_ptr<const CancelToken> token)
{
    if (!network_ || cancelled(token))
        co_return;
    const QPointer<LaserCheckState> self(this);
    LaserCheckAPI::LaserList list;
    try {
        list = co_await LaserCheckAPI::fetchLasers(network_(), defaults_, LaserCheckAPI::listTimeout, token);
    } catch (const std::exception&) {
        // Cancelled among them.
        co_return;
    }
    if (!self || cancelled(token))
        co_return;
    setKnown(list.lasers.empty() ? builtInKnownLasers() : list.lasers);
    setBrands(list.brands.isEmpty() ? builtInBrands() : list.brands);
    defaults_.setBytes(knownLasersKey, LaserCheckAPI::encode(list));
}

QCoro::Task<void> LaserCheckState::refreshStatus(std::shared_ptr<const CancelToken> token)
{
    if (!network_ || cancelled(token))
        co_return;
    const QPointer<LaserCheckState> self(this);
    // A check sent while a reply is awaited goes first in the list and moves the others on, so
    // the checks are visited, and the replies applied, by id.
    QStringList ids;
    for (const SentLaserCheck& check : sent_)
        ids.append(check.id);

    for (const QString& id : ids) {
        const std::optional<std::size_t> index = indexOf(id);
        // An earlier wait in this loop may have seen the check removed or settled.
        if (!index || isSettled(sent_[*index]))
            continue;
        const QJsonObject body{{"id", id}, {"key", sent_[*index].key}};
        std::optional<LaserCheckAPI::Status> reply;
        try {
            reply = co_await LaserCheckAPI::post<std::optional<LaserCheckAPI::Status>>(
                network_(), defaults_, QStringLiteral("api/tester/status"), body, LaserCheckAPI::statusTimeout, token);
        } catch (const LaserCheckAPI::Failure&) {
            // One failed request skips only its own check, but the loop then reads sent_ again, so
            // the object must still exist.
            if (!self || cancelled(token))
                co_return;
            continue;
        } catch (const Cancelled&) {
            co_return;
        }
        if (!self || cancelled(token))
            co_return;
        if (!reply || !reply->ok || !reply->status)
            continue;
        if (!updateSent(id, [&](SentLaserCheck& check) { check.status = *reply->status; }))
            continue;
        // Each call is its own assignment of sent, so listeners can see the new status before the
        // new note.
        updateSent(id, [&](SentLaserCheck& check) { check.photoCode = reply->photoCode; });
        updateSent(id, [&](SentLaserCheck& check) { check.note = reply->note; });

        // Another refresh may have thanked for this check while this one waited for its reply.
        const std::optional<std::size_t> now = indexOf(id);
        if (!now || sent_[*now].status != u"approved" || sent_[*now].thanked)
            continue;
        // A copy, since updateSent replaces the vector this string lives in.
        const QString laser = sent_[*now].laser;
        // Marked and saved before the thanks and the next wait, so an overlapping refresh finds
        // the check settled and does not thank twice.
        updateSent(id, [](SentLaserCheck& check) { check.thanked = true; });
        setThankYou(QStringLiteral("Your ") + laser
                    + QStringLiteral(" is now on Kestrelcut’s list. Thank you for helping everyone who owns one!"));
        // Brings in the list the message speaks of; a failed fetch ends quietly and the remaining
        // checks are still visited.
        co_await refreshKnownLasers(token);
        if (!self || cancelled(token))
            co_return;
    }
}

} // namespace kc
