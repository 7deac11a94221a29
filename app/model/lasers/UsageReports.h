#pragma once

#include "LaserCore/machine/LaserReport.h"
#include "app/model/core/WallClock.h"
#include "app/model/machine/LaserReportSink.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace kc {

class Defaults;

// The application's version as it names itself to the web service: "2.4 (118)", with "?" for a
// part the build does not have.
struct AppVersion {
    std::optional<QString> version;
    std::optional<QString> build;

    QString text() const;
};

// The two anonymous reports to the maker's web service: the installation count, sent at each
// launch until the service has answered it with 200, and the laser reports, sent while the user
// allows sharing, each kind of laser once, a laser search without answer once a day and at most
// three failed burns a day. Nothing is ever shown or logged: a report that does not get through
// is tried again the next time its occasion comes. All bookkeeping lives in the preferences.
//
// Lives on the UI thread. Posts run as tasks nobody awaits; their bookkeeping is dropped when
// this object is gone by then.
class UsageReports : public QObject {
    Q_OBJECT

public:
    // The platform the reports name.
    static inline const QString platform = QStringLiteral("linux");

    static inline const QString installCountedKey = QStringLiteral("installCounted");
    static inline const QString installIDKey = QStringLiteral("installID");
    static inline const QString reportsSentKey = QStringLiteral("laserReportsSent");
    static inline const QString reportFailuresKey = QStringLiteral("laserReportFailures");
    static constexpr int reportsSentLimit = 200;
    static constexpr int failuresPerDay = 3;

    // The preferences must outlive this object.
    UsageReports(Defaults& defaults, AppVersion version, const WallClock& clock = WallClock::system(),
                 QObject* parent = nullptr);
    // Posts still under way end here, recording nothing.
    ~UsageReports() override;

    void postInstallPing();
    // Returns at once; the post runs in the background.
    void postLaserSeenReport(const LaserReport& report);
    bool shareLaserInfoAllowed() const;
    // After the service acknowledged a laser report prepared on `day` under `key`.
    void noteLaserReportSent(bool failure, const QString& day, const std::optional<QString>& key);
    // The laser-report endpoint, made on first use; nothing without a usable base address.
    const std::optional<QUrl>& laserSeenURL();

    // The UTC date of `moment`: "2026-03-14".
    static QString reportDay(const QDateTime& moment);

    // A sink for the model's laser reports that posts them here while this object lives.
    std::shared_ptr<LaserReportSink> sink();

    QNetworkAccessManager& network() { return network_; }
    // Being destroyed: replies that still arrive are not recorded.
    bool closing() const { return closing_; }

signals:
    // A report or ping went out (emitted before it is sent), and it has ended, acknowledged or
    // not, with its bookkeeping done.
    void postStarted();
    void postFinished();

private:
    QString installID();

    Defaults& defaults_;
    AppVersion version_;
    const WallClock& clock_;
    QNetworkAccessManager network_;
    std::optional<std::optional<QUrl>> laserSeenURL_;
    bool closing_ = false;
};

} // namespace kc
