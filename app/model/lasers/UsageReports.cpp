/*
 * Posts the installation ping and the laser reports and keeps the bookkeeping that stops them from
 * being repeated. A post method checks the preferences, builds the JSON body, emits postStarted
 * and starts a task that outlasts the call. When the reply comes, the task records a success and
 * emits postFinished. Since nothing is recorded before the service accepts a post, a failed one
 * stays due. The tasks hold this object through a QPointer and check it again after waiting.
 */
#include "app/model/lasers/UsageReports.h"

#include "LaserCore/base/UuidText.h"
#include "app/model/core/AppPreferences.h"
#include "app/model/core/Defaults.h"
#include "app/model/lasers/WebService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace kc {

namespace {

// Each limit serves twice, as the transfer timeout and as the argument for the reply limits.
constexpr std::chrono::seconds installTimeout{60};
constexpr std::chrono::seconds laserSeenTimeout{10};

// Missing data gives a null value and malformed data an empty object. The callers' toArray or
// toObject turns both, and a value of the wrong kind, into an empty container, so unreadable
// bookkeeping counts as none.
QJsonValue storedJson(const Defaults& defaults, const QString& key)
{
    const std::optional<QByteArray> data = defaults.bytes(key);
    if (!data)
        return {};
    return QJsonDocument::fromJson(*data).isArray() ? QJsonValue(QJsonDocument::fromJson(*data).array())
                                                     : QJsonValue(QJsonDocument::fromJson(*data).object());
}

QStringList reportsSent(const Defaults& defaults)
{
    QStringList keys;
    for (const QJsonValue& key : storedJson(defaults, UsageReports::reportsSentKey).toArray())
        keys.append(key.toString());
    return keys;
}

// The count of the day, when the stored counts are readable and hold it.
int failuresOn(const Defaults& defaults, const QString& day)
{
    // A day that is not stored gives an undefined value, which is not a number and so counts as 0.
    const QJsonValue count = storedJson(defaults, UsageReports::reportFailuresKey).toObject().value(day);
    return count.isDouble() ? count.toInt() : 0;
}

// What to record if the service accepts the report. It is fixed before sending, so a reply that
// arrives after midnight still counts for the day the report was prepared. Failed burns are
// counted per day and carry no key.
struct Prepared {
    bool failure = false;
    QString day;
    std::optional<QString> key;
};

// Nobody awaits it: it starts at once, runs to its end and swallows every failure.
QCoro::Task<void> sendLaserReport(QPointer<UsageReports> reports, std::optional<QUrl> address, QByteArray body,
                                  Prepared prepared)
{
    WebService::Reply reply;
    try {
        reply = co_await WebService::send(reports->network(), std::move(address), std::move(body), laserSeenTimeout,
                                          WebService::smallReply(laserSeenTimeout));
    } catch (...) {
        reply = {};
    }
    // Both tests are needed. The QPointer becomes null only in the QObject destructor, but the
    // abort in ~UsageReports can resume this task earlier, while the object is already being taken
    // apart; closing() covers that stretch.
    if (!reports || reports->closing())
        co_return;
    if (reply.status && *reply.status >= 200 && *reply.status <= 299)
        reports->noteLaserReportSent(prepared.failure, prepared.day, prepared.key);
    // Sent after a failed post too, so that each postStarted gets its end while the object lives.
    emit reports->postFinished();
}

QCoro::Task<void> sendInstallPing(QPointer<UsageReports> reports, Defaults& defaults, std::optional<QUrl> address,
                                  QByteArray body)
{
    WebService::Reply reply;
    try {
        reply = co_await WebService::send(reports->network(), std::move(address), std::move(body), installTimeout,
                                          WebService::smallReply(installTimeout));
    } catch (...) {
        reply = {};
    }
    if (!reports || reports->closing())
        co_return;
    // No status at all compares unequal to 200. Other success codes such as 204 do not count here,
    // unlike for laser reports, which accept 200 to 299.
    if (reply.status == 200)
        defaults.setBool(UsageReports::installCountedKey, true);
    emit reports->postFinished();
}

// Keeps reports going to the reports object while it lives.
class UsageReportSink final : public LaserReportSink {
public:
    // Holders share ownership of the sink, not of the reports object, so the sink may outlive it;
    // post then does nothing.
    explicit UsageReportSink(UsageReports* reports) : reports_(reports) {}
    void post(const LaserReport& report) override
    {
        if (reports_)
            reports_->postLaserSeenReport(report);
    }

private:
    QPointer<UsageReports> reports_;
};

} // namespace

QString AppVersion::text() const
{
    // With version 2.4 and no build the text is "2.4 (?)".
    const QString unknown = QStringLiteral("?");
    return version.value_or(unknown) + QStringLiteral(" (") + build.value_or(unknown) + QStringLiteral(")");
}

UsageReports::UsageReports(Defaults& defaults, AppVersion version, const WallClock& clock, QObject* parent)
    : QObject(parent), defaults_(defaults), version_(std::move(version)), clock_(clock)
{
}

UsageReports::~UsageReports()
{
    // A reply deleted with its client never finishes, and the task waiting for it would never end;
    // aborting finishes each one now.
    closing_ = true;
    // The replies are children of the access manager, which is how they are found. closing_ has to
    // be set before this loop, because abort emits finished and may resume a waiting task at once.
    for (QNetworkReply* reply : network_.findChildren<QNetworkReply*>())
        reply->abort();
}

QString UsageReports::reportDay(const QDateTime& moment)
{
    // The conversion comes before the date is taken: 01:30 on 15 March at UTC+2 gives 14 March.
    return moment.toUTC().date().toString(Qt::ISODate).left(10);
}

bool UsageReports::shareLaserInfoAllowed() const
{
    return AppPreferences::shareLaserInfo(defaults_);
}

QString UsageReports::installID()
{
    QString id = defaults_.string(installIDKey).value_or(QString());
    // An empty stored ID counts as missing. A new one is stored before it is returned, so the ping
    // and later reports carry the same ID.
    if (id.isEmpty())
        id = UuidText::canonical(UuidText::random());
    defaults_.setString(installIDKey, id);
    return id;
}

const std::optional<QUrl>& UsageReports::laserSeenURL()
{
    // The outer optional says whether the address was worked out, the inner one whether there is
    // one. A missing address is remembered as well, so a base changed later has no effect on this
    // object's laser reports.
    if (!laserSeenURL_)
        laserSeenURL_ = WebService::endpoint(QStringLiteral("api/laser-seen"), defaults_);
    return *laserSeenURL_;
}

void UsageReports::postInstallPing()
{
    if (defaults_.boolValue(installCountedKey))
        return;
    const QJsonObject body{{"platform", platform}, {"version", version_.text()}, {"install", installID()}};
    emit postStarted();
    sendInstallPing(this, defaults_, WebService::endpoint(QStringLiteral("api/installed"), defaults_),
                    QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void UsageReports::postLaserSeenReport(const LaserReport& report)
{
    // Tested first, so without consent this call neither creates an install ID nor emits a signal.
    if (!shareLaserInfoAllowed())
        return;
    Prepared prepared;
    prepared.day = reportDay(clock_.nowUtc());
    const QString event = LaserReport::rawValue(report.event);
    switch (report.event) {
    case LaserReport::Event::burnFailed:
        prepared.failure = true;
        // With two acknowledged failures stored for the day a third goes out; with three stored
        // the report is dropped.
        if (failuresOn(defaults_, prepared.day) >= failuresPerDay)
            return;
        break;
    case LaserReport::Event::noAnswer:
        // The day is part of the key, so the same event gets a fresh key on the next UTC day.
        prepared.key = event + u'|' + prepared.day;
        break;
    default:
        prepared.key = event + u'|' + report.dedupeKey();
        break;
    }
    // Failed burns have no key and pass this test; the daily count has already limited them.
    if (prepared.key && reportsSent(defaults_).contains(*prepared.key))
        return;
    const QJsonObject body = report.payload(version_.text(), platform, installID());
    emit postStarted();
    sendLaserReport(this, laserSeenURL(), QJsonDocument(body).toJson(QJsonDocument::Compact), std::move(prepared));
}

void UsageReports::noteLaserReportSent(bool failure, const QString& day, const std::optional<QString>& key)
{
    if (failure) {
        // The new object holds this day alone, so older counts vanish. After two failures on 14
        // March, the first on 15 March stores just that day with 1.
        const QJsonObject counts{{day, failuresOn(defaults_, day) + 1}};
        defaults_.setBytes(reportFailuresKey, QJsonDocument(counts).toJson(QJsonDocument::Compact));
        return;
    }
    if (!key)
        return;
    QStringList keys = reportsSent(defaults_);
    keys.append(*key);
    // Keeps the newest keys: of 201 the first is dropped, and a report with that key could go out
    // again.
    if (keys.size() > reportsSentLimit)
        keys = keys.mid(keys.size() - reportsSentLimit);
    defaults_.setBytes(reportsSentKey, QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
}

std::shared_ptr<LaserReportSink> UsageReports::sink()
{
    return std::make_shared<UsageReportSink>(this);
}

} // namespace kc
