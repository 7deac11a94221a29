#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kc {

class AppModel;
class CancelToken;
class Defaults;
class UrlOpener;

// After a good burn the user may be asked, at most twice and a week apart, to like the
// application on a review site. The maker's web service switches the asking on and off and names
// the page ("api/app-config"). Everything here is best effort: any failure ends silently.
//
// One per model (the model's features own it), and one model per process, so the configuration
// is fetched at most once per process.
class ReviewPrompt : public QObject {
    Q_OBJECT

public:
    enum class Answer { like, notNow, dontAskAgain };

    static inline const QString shownKey = QStringLiteral("altToShown");
    static inline const QString lastKey = QStringLiteral("altToLast");
    static inline const QString doneKey = QStringLiteral("altToDone");
    // The review site's host name; a link must point there (or to its "www." name).
    static inline const QString hostKey = QStringLiteral("reviewSiteHost");
    static inline const QString defaultHost = QStringLiteral("alternativeto.net");
    static constexpr double minimumGap = 604800; // seconds: a week between the two prompts
    static constexpr double askDelay = 2.5;      // seconds after the configuration came back

    explicit ReviewPrompt(AppModel& model);
    ~ReviewPrompt() override;

    // Whether a prompt may be shown now (`now` in seconds since 1970).
    static bool isDue(const Defaults& defaults, double now);
    // The review link of a configuration document; nothing unless it is switched on and points
    // over https at the review site.
    static std::optional<QUrl> reviewLink(const QByteArray& appConfig, const QString& reviewHost);
    static QString reviewHost(const Defaults& defaults);

    // The burn's finish step: starts the one fetch of this process when a prompt is due.
    void burnFinished();
    bool checkStarted() const { return checkStarted_; }

    // Fetches the configuration, waits, and asks when `canAsk` still answers true.
    QCoro::Task<void> fetchReviewLink(std::function<bool()> canAsk);
    // Counts the showing, then announces `reviewAsked`.
    void askForReview(const QUrl& link);
    static void handleReviewAnswer(Answer answer, Defaults& defaults, const QUrl& link, UrlOpener* opener);

    // How long the configuration may take; shortened by tests.
    std::chrono::milliseconds fetchTimeout{8000};

signals:
    // The view shows the question; its answer goes to `handleReviewAnswer`.
    void reviewAsked(const QUrl& link);
    // A fetch has ended, whether it asked or not.
    void fetchEnded();

private:
    double now() const;

    AppModel& model_;
    bool checkStarted_ = false;
    std::shared_ptr<CancelToken> token_;
};

} // namespace kc
