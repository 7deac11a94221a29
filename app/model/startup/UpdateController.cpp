#include "app/model/startup/UpdateController.h"

#include "app/model/core/CancelToken.h"
#include "app/model/core/Defaults.h"
#include "app/model/lasers/WebService.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace kc {

bool BackgroundUpdateWatcher::mayStartCheck(CheckKind kind)
{
    backgroundCycle = kind == CheckKind::scheduled;
    downloading.reset();
    return true;
}

void BackgroundUpdateWatcher::willDownload(const UpdateRecord& update)
{
    downloading = update;
}

void BackgroundUpdateWatcher::cycleFinished()
{
    backgroundCycle = false;
    downloading.reset();
}

void BackgroundUpdateWatcher::willShowUpdate()
{
    backgroundCycle = false;
}

namespace {

// The version as it may be shown: line breaks and tabs become spaces, other control characters
// and the characters that reorder text (bidirectional embeddings, overrides, isolates and marks)
// are dropped, so what the alert shows reads as what it is.
QString cleanVersion(const QString& text)
{
    QString clean;
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        const bool reorders = code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E)
            || (code >= 0x2066 && code <= 0x2069);
        if (reorders)
            continue;
        if (character.category() == QChar::Other_Control) {
            if (character.isSpace())
                clean.append(QLatin1Char(' '));
            continue;
        }
        clean.append(character);
    }
    return clean.simplified();
}

} // namespace

UpdateController::UpdateController(Defaults& defaults, QNetworkAccessManager& network, qint64 runningBuild,
                                   QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      network_(network),
      runningBuild_(runningBuild),
      token_(std::make_shared<CancelToken>())
{
    schedule_.setInterval(checkInterval);
    connect(&schedule_, &QTimer::timeout, this, &UpdateController::backgroundCheck);
}

UpdateController::~UpdateController()
{
    token_->cancel();
}

std::optional<UpdateRecord> UpdateController::parseFeed(const QByteArray& body, qint64 runningBuild, bool* failed)
{
    if (failed)
        *failed = true;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject feed = document.object();
    const QJsonValue version = feed.value(QLatin1String("version"));
    const QJsonValue build = feed.value(QLatin1String("build"));
    const QJsonValue page = feed.value(QLatin1String("page"));
    if (!version.isString() || !build.isDouble() || !page.isString())
        return std::nullopt;
    const QString shownVersion = cleanVersion(version.toString());
    if (shownVersion.isEmpty() || shownVersion.size() > maxVersionLength)
        return std::nullopt;
    const double number = build.toDouble();
    if (number != std::floor(number) || number < 0 || number > 1e15)
        return std::nullopt;
    // The page opens in the browser: only an https address, never a file or another handler.
    const QUrl url(page.toString(), QUrl::StrictMode);
    if (!isBrowserLink(url))
        return std::nullopt;
    if (failed)
        *failed = false;
    if (qint64(number) <= runningBuild)
        return std::nullopt;
    return UpdateRecord{shownVersion, qint64(number), url};
}

QUrl UpdateController::feedURL() const
{
    return feedAddress.page(feedPage, defaults_);
}

bool UpdateController::automaticallyChecksForUpdates() const
{
    return defaults_.boolObject(automaticKey).value_or(true);
}

void UpdateController::setAutomaticallyChecksForUpdates(bool on)
{
    defaults_.setBool(automaticKey, on);
    if (on && !schedule_.isActive())
        schedule_.start();
    else if (!on)
        schedule_.stop();
}

void UpdateController::start()
{
    if (!automaticallyChecksForUpdates())
        return;
    schedule_.start();
    QTimer::singleShot(launchCheckDelay, this, &UpdateController::backgroundCheck);
}

void UpdateController::backgroundCheck()
{
    if (checking_ || !automaticallyChecksForUpdates())
        return;
    runCheck(BackgroundUpdateWatcher::CheckKind::scheduled);
}

void UpdateController::checkForUpdates()
{
    if (!canCheckForUpdates() && watcher_.backgroundCycle) {
        if (watcher_.downloading)
            emit notice(Notice::downloading, watcher_.downloading);
        else
            emit notice(Notice::alreadyChecking, std::nullopt);
        return;
    }
    // A user's check while another of theirs runs has nothing to add.
    if (checking_)
        return;
    runCheck(BackgroundUpdateWatcher::CheckKind::userInitiated);
}

QCoro::Task<void> UpdateController::runCheck(BackgroundUpdateWatcher::CheckKind kind)
{
    QPointer<UpdateController> self(this);
    const std::shared_ptr<CancelToken> token = token_;
    checking_ = true;
    watcher_.mayStartCheck(kind);
    const bool byUser = kind == BackgroundUpdateWatcher::CheckKind::userInitiated;

    WebService::Reply reply;
    try {
        reply = co_await WebService::send(network_, feedURL(), std::nullopt, timeout,
                                          WebService::Limits{WebService::smallReplyBytes, deadline});
    } catch (...) {
        reply = {};
    }
    if (!self || token->isCancelled())
        co_return;
    bool failed = true;
    std::optional<UpdateRecord> update;
    if (reply.status && *reply.status == 200)
        update = parseFeed(reply.body, runningBuild_, &failed);
    if (update) {
        watcher_.willShowUpdate();
        emit notice(Notice::updateAvailable, update);
    } else if (byUser) {
        emit notice(failed ? Notice::checkFailed : Notice::upToDate, std::nullopt);
    }
    if (!self)
        co_return;
    watcher_.cycleFinished();
    checking_ = false;
    emit checkEnded();
}

} // namespace kc
