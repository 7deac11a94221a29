#pragma once

#include "app/model/core/WebAddress.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kc {

class CancelToken;
class Defaults;

// A newer build that the update feed announces.
struct UpdateRecord {
    QString displayVersion;
    qint64 build = 0;
    QUrl downloadPage; // always https

    bool operator==(const UpdateRecord&) const = default;
};

// Tracks whether a check that the schedule started is under way and which update it found;
// "Check for Updates…" explains itself instead of starting a second check meanwhile.
struct BackgroundUpdateWatcher {
    enum class CheckKind { userInitiated, scheduled };

    bool backgroundCycle = false;
    std::optional<UpdateRecord> downloading;

    // A check may start (always yes).
    bool mayStartCheck(CheckKind kind);
    void willDownload(const UpdateRecord& update);
    void cycleFinished();
    void willShowUpdate();
};

// The application's update checks. Kestrelcut never downloads or installs anything itself: the
// feed (a small JSON document: "version", "build", "page") only tells whether a newer build
// exists, and the user is sent to its download page in the browser, which must be https.
//
// The feed's address can be moved like the maker's other addresses; its default lies on the
// reserved domain kestrelcut.invalid, so nothing is contacted until someone points it elsewhere.
class UpdateController : public QObject {
    Q_OBJECT

public:
    static inline const QString automaticKey = QStringLiteral("checkForUpdatesAutomatically");
    static inline constexpr WebAddress feedAddress{"KESTRELCUT_UPDATE_FEED_URL", "updateFeedURL",
                                                   "https://kestrelcut.invalid/"};
    static inline const QString feedPage = QStringLiteral("updates/linux.json");
    static constexpr std::chrono::hours checkInterval{24};
    // The launch's check waits until the window's start-up (splash, release notes, tour offer)
    // is over, so that an update found at once does not land on the splash.
    static constexpr std::chrono::seconds launchCheckDelay{30};

    // What the view tells the user.
    enum class Notice { alreadyChecking, downloading, updateAvailable, upToDate, checkFailed };

    UpdateController(Defaults& defaults, QNetworkAccessManager& network, qint64 runningBuild,
                     QObject* parent = nullptr);
    ~UpdateController() override;

    // The longest version the feed may announce, in UTF-16 units once cleaned.
    static constexpr qsizetype maxVersionLength = 64;

    // The feed's record of a newer build than `runningBuild`; nothing when the document is
    // malformed, not newer, or its page is not https. `failed` tells a bad document from an
    // up-to-date one. The version is cleaned to one line of plain characters; a version that is
    // empty or longer than `maxVersionLength` after that, or a page that carries a user name or
    // password, makes the document malformed.
    static std::optional<UpdateRecord> parseFeed(const QByteArray& body, qint64 runningBuild, bool* failed = nullptr);

    // Starts the schedule: a check shortly after launch and every day while automatic checks
    // are on.
    void start();

    bool canCheckForUpdates() const { return !checking_; }
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);

    // "Check for Updates…".
    void checkForUpdates();
    // A check the schedule starts; silent unless it finds a newer build.
    void backgroundCheck();

    const BackgroundUpdateWatcher& watcher() const { return watcher_; }
    // The feed's address in force.
    QUrl feedURL() const;
    std::chrono::milliseconds timeout{15000};
    // The whole check, however steadily the feed's bytes come.
    std::chrono::milliseconds deadline{30000};

signals:
    // `update` is set for `downloading` and `updateAvailable`.
    void notice(kc::UpdateController::Notice notice, const std::optional<kc::UpdateRecord>& update);
    // A check ended (for tests and the view's busy state).
    void checkEnded();

private:
    QCoro::Task<void> runCheck(BackgroundUpdateWatcher::CheckKind kind);

    Defaults& defaults_;
    QNetworkAccessManager& network_;
    qint64 runningBuild_;
    bool checking_ = false;
    BackgroundUpdateWatcher watcher_;
    QTimer schedule_;
    std::shared_ptr<CancelToken> token_;
};

} // namespace kc
