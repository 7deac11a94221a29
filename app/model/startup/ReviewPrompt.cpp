/*
 * Decides when to ask the user for a review after a finished burn, and records the outcome in the
 * stored defaults. A finished burn that is due starts one fetch of the app configuration; if that
 * names an enabled link on the expected host, the question follows after a delay, provided the
 * model is not busy. The stored count, time of the last question and done flag feed back into the
 * next decision. The fetch may outlive the prompt or the model, so it checks both after each wait.
 */
#include "app/model/startup/ReviewPrompt.h"

#include "app/model/core/AppModel.h"
#include "app/model/core/CancelToken.h"
#include "app/model/core/Defaults.h"
#include "app/model/core/Sleeper.h"
#include "app/model/core/Tasks.h"
#include "app/model/core/UrlOpener.h"
#include "app/model/core/WebAddress.h"
#include "app/model/lasers/WebService.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kc {

ReviewPrompt::ReviewPrompt(AppModel& model)
    : model_(model),
      token_(std::make_shared<CancelToken>())
{
}

ReviewPrompt::~ReviewPrompt()
{
    // The coroutine holds its own reference to the token, so its wait can still read it after this
    // object is gone.
    token_->cancel();
}

bool ReviewPrompt::isDue(const Defaults& defaults, double now)
{
    if (defaults.boolValue(doneKey))
        return false;
    // Two questions are the limit, however long ago they were.
    if (defaults.numberObject(shownKey).value_or(0) >= 2)
        return false;
    const double last = defaults.numberObject(lastKey).value_or(0);
    // Zero stands for "never asked", so the gap applies only from the second question on: after
    // one at time 1000, the next is due from 1000 + `minimumGap`.
    if (last != 0)
        return now - last >= minimumGap;
    return true;
}

QString ReviewPrompt::reviewHost(const Defaults& defaults)
{
    const std::optional<QString> stored = defaults.string(hostKey);
    // A blank stored host counts as none. Lower case matters because `QUrl` gives hosts in lower
    // case and `reviewLink` compares them exactly.
    return stored && !stored->trimmed().isEmpty() ? stored->trimmed().toLower() : defaultHost;
}

std::optional<QUrl> ReviewPrompt::reviewLink(const QByteArray& appConfig, const QString& host)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(appConfig, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue entry = document.object().value(QLatin1String("alternativeTo"));
    if (!entry.isObject())
        return std::nullopt;
    const QJsonValue on = entry.toObject().value(QLatin1String("on"));
    const QJsonValue url = entry.toObject().value(QLatin1String("url"));
    // The switch must be a real JSON boolean: a string "true" or the number 1 yields no link.
    if (!on.isBool() || !on.toBool() || !url.isString())
        return std::nullopt;
    const QUrl link(url.toString(), QUrl::StrictMode);
    if (!isBrowserLink(link))
        return std::nullopt;
    // Compared on the parsed host, so "alternativeto.net.evil.example" cannot pass.
    const QString linkHost = link.host();
    if (linkHost != host && linkHost != QLatin1String("www.") + host)
        return std::nullopt;
    return link;
}

double ReviewPrompt::now() const
{
    using namespace std::chrono;
    return duration<double>(model_.clock().wallTime().time_since_epoch()).count();
}

void ReviewPrompt::burnFinished()
{
    // Set only once a check is due, so a burn that comes too early leaves later ones free to try.
    // After that this object starts no second fetch, even if the first fails.
    if (checkStarted_)
        return;
    if (!isDue(model_.defaults(), now()))
        return;
    checkStarted_ = true;
    QPointer<AppModel> model(&model_);
    // Nobody awaits it: it runs to its end on the UI thread.
    fetchReviewLink([model] { return model && !model->isBusy(); });
}

QCoro::Task<void> ReviewPrompt::fetchReviewLink(std::function<bool()> canAsk)
{
    // All that is needed after the first wait is copied here, since `this` and `model_` may no
    // longer exist when the coroutine resumes.
    QPointer<ReviewPrompt> self(this);
    QPointer<AppModel> model(&model_);
    const std::shared_ptr<CancelToken> token = token_;
    const std::shared_ptr<Sleeper> sleeper = model_.tasks().sharedSleeper();
    const QString host = reviewHost(model_.defaults());
    // Its destructor runs on every way out, early returns included, so `fetchEnded` is emitted
    // once per fetch while the prompt still lives.
    struct Ended {
        QPointer<ReviewPrompt> prompt;
        ~Ended()
        {
            if (prompt)
                emit prompt->fetchEnded();
        }
    } ended{self};

    WebService::Reply reply;
    try {
        reply = co_await WebService::send(model_.network(), WebService::endpoint(QStringLiteral("api/app-config"),
                                                                                 model_.defaults()),
                                          std::nullopt, fetchTimeout, WebService::smallReply(fetchTimeout));
    } catch (...) {
        co_return;
    }
    if (!self || !model || !reply.status || *reply.status != 200)
        co_return;
    const std::optional<QUrl> link = reviewLink(reply.body, host);
    if (!link)
        co_return;
    // A cancelled wait carries on the same way; the check below then finds the model gone.
    co_await sleeper->sleep(askDelay, token);
    // If the model is busy at this moment the question is dropped, not postponed, and nothing is
    // counted as shown.
    if (!self || !model || !canAsk())
        co_return;
    askForReview(*link);
}

void ReviewPrompt::askForReview(const QUrl& link)
{
    Defaults& defaults = model_.defaults();
    // Written before the question shows: a prompt counts as shown whatever the answer.
    defaults.setDouble(shownKey, defaults.numberObject(shownKey).value_or(0) + 1);
    // Starts the gap that `isDue` measures.
    defaults.setDouble(lastKey, now());
    emit reviewAsked(link);
}

void ReviewPrompt::handleReviewAnswer(Answer answer, Defaults& defaults, const QUrl& link, UrlOpener* opener)
{
    switch (answer) {
    case Answer::like:
        defaults.setBool(doneKey, true);
        if (opener)
            opener->open(link);
        break;
    // Nothing to store: `askForReview` has already counted this question, so the limit and the gap
    // decide about another.
    case Answer::notNow:
        break;
    case Answer::dontAskAgain:
        defaults.setBool(doneKey, true);
        break;
    }
}

} // namespace kc
