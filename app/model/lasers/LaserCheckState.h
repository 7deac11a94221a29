#pragma once

#include "app/model/core/CancelToken.h"
#include "app/model/core/Defaults.h"
#include "app/model/lasers/LaserCheckAPI.h"
#include "app/model/lasers/SentLaserCheck.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace kc {

// The stored fields of LaserCheckState, in order: X(name, setter, Type). `brands` and `sent`
// have setters of their own (below), with what every assignment of them does.
#define KC_LASER_CHECK_FIELDS(X) \
    X(known, setKnown, std::vector<LaserCheckAPI::KnownLaser>) \
    X(adding, setAdding, bool) \
    X(firmware, setFirmware, QString) \
    X(settings, setSettings, LaserCheckSettings) \
    X(reading, setReading, bool) \
    X(readError, setReadError, std::optional<QString>) \
    X(brand, setBrand, QString) \
    X(modelName, setModelName, QString) \
    X(watts, setWatts, QString) \
    X(rotary, setRotary, QString) \
    X(notes, setNotes, QString) \
    X(cardLoaded, setCardLoaded, bool) \
    X(burnedCard, setBurnedCard, bool) \
    X(ladder, setLadder, QString) \
    X(strip, setStrip, QString) \
    X(expectedStrip, setExpectedStrip, std::optional<double>) \
    X(photo, setPhoto, std::optional<QByteArray>) \
    X(photoPreview, setPhotoPreview, std::optional<QImage>) \
    X(name, setName, QString) \
    X(email, setEmail, QString) \
    X(credit, setCredit, bool) \
    X(sending, setSending, bool) \
    X(sendError, setSendError, std::optional<QString>) \
    X(thankYou, setThankYou, std::optional<QString>)

// The controller's "$" settings: setting number without the "$" (e.g. "130") → value text.
using LaserCheckSettings = QMap<QString, QString>;

// What the laser-check screens show and edit: the lasers the web service knows, the add-my-laser
// form, the sending state and the checks sent from this computer. One per process, owned by the
// application model, used on the UI thread only.
//
// Every setter stores the value and announces `changed(field)` when it differs from the one it
// replaced. `brands` drops every "Atomstack" on each assignment; `sent` writes the checks to the
// preferences on each assignment, even of an equal list.
class LaserCheckState : public QObject {
    Q_OBJECT

public:
#ifndef Q_MOC_RUN
    enum class Field {
#define KC_LASER_CHECK_ENUMERATOR(name, setter, Type) name,
        KC_LASER_CHECK_FIELDS(KC_LASER_CHECK_ENUMERATOR)
#undef KC_LASER_CHECK_ENUMERATOR
        brands,
        sent,
    };
#endif

    // The display values of the form's "Bed", "Max power ($30)", "Laser mode" and "Homing" rows.
    struct SettingsSummary {
        QString bed;
        QString maxPower;
        QString laserMode;
        QString homing;
        bool operator==(const SettingsSummary&) const = default;
    };

    // Reads the sent checks, the cached laser list and the tester's name and e-mail from the
    // preferences, which must outlive the state. `network` gives the HTTP client of the web calls
    // (the model's), asked for only when a call is made.
    explicit LaserCheckState(Defaults& defaults, std::function<QNetworkAccessManager&()> network = {},
                             QObject* parent = nullptr);

#ifndef Q_MOC_RUN
#define KC_LASER_CHECK_ACCESSORS(name, setter, Type) \
    const Type& name() const { return name##_; } \
    void setter(Type value);
    KC_LASER_CHECK_FIELDS(KC_LASER_CHECK_ACCESSORS)
#undef KC_LASER_CHECK_ACCESSORS
#endif

    // Brand names offered by the form; never holds "Atomstack".
    const QStringList& brands() const { return brands_; }
    void setBrands(QStringList brands);

    // The checks sent from this computer, newest first.
    const std::vector<SentLaserCheck>& sent() const { return sent_; }
    void setSent(std::vector<SentLaserCheck> sent);

    // The stored checks; empty when none are stored or the data does not decode.
    std::vector<SentLaserCheck> loadSent() const;
    void saveSent();

    SettingsSummary settingsSummary() const;
    QString firmwareLine() const;
    bool canSend() const;
    // Clears the form after a successful send; the tester, the lists and the sending state stay.
    void resetForm();

    // Fetches the service's laser list into `known` and `brands` and caches it; any failure
    // leaves everything as it was.
    //
    // Both refreshes end quietly when `token` is cancelled: the request under way is aborted and
    // nothing is applied after it.
    QCoro::Task<void> refreshKnownLasers(std::shared_ptr<const CancelToken> token = nullptr);
    // Asks for the status of every unsettled check sent, one after another, applies each reply to
    // the check with the id asked about, and thanks once for a newly approved check. Failures
    // leave the checks as they were.
    QCoro::Task<void> refreshStatus(std::shared_ptr<const CancelToken> token = nullptr);

    static const QStringList& builtInBrands();
    static const std::vector<LaserCheckAPI::KnownLaser>& builtInKnownLasers();

    static inline const QString sentKey = QStringLiteral("laserChecks");
    static inline const QString knownLasersKey = QStringLiteral("knownLasers");
    static inline const QString testerNameKey = QStringLiteral("testerName");
    static inline const QString testerEmailKey = QStringLiteral("testerEmail");

signals:
    void changed(kc::LaserCheckState::Field field);

private:
    template <typename T>
    void assign(Field field, T& stored, T value);
    // The sent check with this id, or nothing.
    std::optional<std::size_t> indexOf(const QString& id) const;
    // Replaces one field of the check with this id, as one assignment of `sent`.
    template <typename Change>
    bool updateSent(const QString& id, Change change);

    Defaults& defaults_;
    std::function<QNetworkAccessManager&()> network_;

#ifndef Q_MOC_RUN
#define KC_LASER_CHECK_MEMBER(name, setter, Type) Type name##_{};
    KC_LASER_CHECK_FIELDS(KC_LASER_CHECK_MEMBER)
#undef KC_LASER_CHECK_MEMBER
#endif
    QStringList brands_;
    std::vector<SentLaserCheck> sent_;
};

} // namespace kc
