/*
 * Takes a laser check from reading the connected laser to posting the report, with the form's
 * values held in the model's laserCheck state. Reading, choosing a photo and sending each start a
 * static coroutine as a model task. Those coroutines own copies of what they need and hold guarded
 * pointers, so after a wait they can tell whether the model is gone before they store a result.
 * Typed measurements stay text until the report is built, where they become numbers or null. A
 * successful send records the check, then clears the form.
 */
#include "app/model/lasers/LaserCheckWorkflow.h"

#include "LaserCore/base/Base64.h"
#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "LaserCore/designs/TestCard.h"
#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/machine/GrblSettings.h"
#include "LaserCore/svg/SVGImporter.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/Defaults.h"
#include "app/model/core/ErrorSentence.h"
#include "app/model/core/FileDialogs.h"
#include "app/model/core/Tasks.h"
#include "app/model/core/TasksAwait.h"
#include "app/model/designs/MaterialChoice.h"
#include "app/model/designs/StarterDesigns.h"
#include "app/model/lasers/CardPhoto.h"
#include "app/model/lasers/DeviceIdentifier.h"
#include "app/model/lasers/HorizontalSpace.h"
#include "app/model/lasers/LaserCheckAPI.h"
#include "app/model/lasers/LaserCheckState.h"
#include "app/model/lasers/SecretStore.h"
#include "app/model/machine/MachineControl.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QJsonValue>

#include <cmath>
#include <exception>

namespace kc {

namespace {

// An entry that is no number keeps its key with a JSON null, so it does not stop the report.
QJsonValue numberOrNull(const std::optional<double>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

std::optional<double> finiteNumber(const QString& text)
{
    const std::optional<double> value = NumberText::parseDouble(text.toStdString());
    // Infinity and NaN are refused because JSON has no way to write them.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

double roundedToTenth(double value)
{
    return roundHalfAwayFromZero(value * 10) / 10;
}

} // namespace

LaserCheckWorkflow::LaserCheckWorkflow(AppModel& model, Services services, QObject* parent)
    : QObject(parent), model_(model), services_(std::move(services))
{
    // makePhoto calls the reader without a test, and calling an empty std::function throws.
    if (!services_.photoReader)
        services_.photoReader = [](const QString& path) { return CardPhoto::cardPhotoJPEG(path); };
}

LaserCheckWorkflow::~LaserCheckWorkflow() = default;

// Reading

void LaserCheckWorkflow::readLaserForCheck()
{
    std::shared_ptr<GrblConnection> connection = model_.connection();
    if (!connection || model_.isBusy())
        return;
    LaserCheckState& state = model_.laserCheck();
    // A held laser answers no question until it is resumed.
    if (const std::optional<QString> refusal = model_.machine().heldRefusal(QStringLiteral("send its settings"))) {
        state.setReadError(*refusal);
        return;
    }
    // Set before the task starts; read clears it whether the questions succeed or fail.
    state.setReading(true);
    state.setReadError(std::nullopt);
    model_.tasks().startCommand(read(QPointer<AppModel>(&model_), std::move(connection)));
}

QCoro::Task<void> LaserCheckWorkflow::read(QPointer<AppModel> model, std::shared_ptr<GrblConnection> connection)
{
    // The connection is held here, not looked up again: a reconnect while this waits must
    // neither free it nor send the second question to another laser.
    std::exception_ptr failure;
    std::optional<QString> firmware;
    QStringList listing;
    try {
        firmware = co_await awaitResult(connection->buildInfo(readTimeout));
        // Stored as soon as it arrives, so the firmware text stays even when the settings request
        // then fails.
        if (model)
            model->laserCheck().setFirmware(*firmware);
        // A question: it keeps its time while the laser holds.
        listing = co_await awaitResult(
            connection->send(QStringLiteral("$$"), readTimeout, GrblConnection::WhileHeld::keepsTime));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!model)
        co_return;
    LaserCheckState& state = model->laserCheck();
    if (failure) {
        state.setReadError(readErrorPrefix + errorSentence(failure));
        state.setReading(false);
        co_return;
    }

    const GrblSettings settings = GrblSettings::parse(listing.join(u'\n'));
    state.setSettings(settings.raw);
    const MachineProfile& profile = model->profile();
    if (state.watts().isEmpty() && profile.laserWatts)
        state.setWatts(NumberText::toQString(NumberText::general(*profile.laserWatts)));
    if (state.brand().isEmpty() && model->recognised()) {
        if (const auto named = prefill(profile, state.brands())) {
            state.setBrand(named->first);
            state.setModelName(named->second);
        }
    }
    state.setReading(false);
}

std::optional<std::pair<QString, QString>> LaserCheckWorkflow::prefill(const MachineProfile& profile,
                                                                      const QStringList& brands)
{
    const QString brandWord = profile.brand();
    if (brandWord.isEmpty())
        return std::nullopt;
    for (const QString& brand : brands) {
        // Case is ignored here, and the list's own spelling is what gets returned.
        if (brand.compare(brandWord, Qt::CaseInsensitive) != 0)
            continue;
        const QString name = profile.displayName.trimmed();
        // The model name is what follows the brand word: Sculpfun S9 with the word Sculpfun gives
        // S9. This search minds case; when it finds nothing the model is left blank.
        const qsizetype at = name.indexOf(brandWord);
        const QString rest = at < 0 ? QString() : name.mid(at + brandWord.size()).trimmed();
        return std::pair{brand, rest};
    }
    return std::nullopt;
}

// The test card

void LaserCheckWorkflow::loadTestCardForCheck()
{
    const QStringList names = StarterDesigns::materialNames(model_);
    // The first name containing basswood wins, in capitals or not, then the first material of all;
    // with no materials the card is added with none.
    std::optional<QString> material;
    for (const QString& name : names) {
        if (name.contains(QStringLiteral("basswood"), Qt::CaseInsensitive)) {
            material = name;
            break;
        }
    }
    if (!material && !names.isEmpty())
        material = names.first();
    MaterialChoice(model_, services_.artwork).addTestCard(material);

    LaserCheckState& state = model_.laserCheck();
    // When the drawing gives no height, the expected strip keeps its earlier value.
    if (const std::optional<double> strip = expectedStripFor(services_.artwork.mascot()))
        state.setExpectedStrip(strip);
    state.setCardLoaded(true);
    if (model_.showMyLaser())
        model_.setShowMyLaser(false);
    model_.log(cardOnBed);
}

std::optional<double> LaserCheckWorkflow::expectedStripFor(const std::optional<QByteArray>& mascot)
{
    if (!mascot)
        return std::nullopt;
    try {
        const SVGImporter::Result imported = SVGImporter::importSVG(*mascot);
        // The strip is the card's height less 16: a card 57.26 high gives 41.26, rounded to 41.3.
        return roundedToTenth(TestCard::size(imported.paths, std::nullopt).height() - 16);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The photo

void LaserCheckWorkflow::chooseCardPhoto()
{
    if (!services_.dialogs)
        return;
    FileDialogs::Question question;
    question.message = photoMessage;
    question.nameFilters = {
        QStringLiteral("Photos (*.jpg *.jpeg *.png *.heic *.heif *.tif *.tiff)"),
        QStringLiteral("JPEG images (*.jpg *.jpeg)"),
        QStringLiteral("PNG images (*.png)"),
        QStringLiteral("HEIC images (*.heic *.heif)"),
        QStringLiteral("TIFF images (*.tif *.tiff)"),
    };
    QPointer<LaserCheckWorkflow> self(this);
    // The answer comes later, when the workflow may be gone, hence the guarded pointer. A closed
    // dialog brings no file, and the reader needs a local path.
    services_.dialogs->chooseFileToOpen(question, [self](const std::optional<QUrl>& file) {
        if (!self || !file || !file->isLocalFile())
            return;
        // Numbers each accepted file. If choice 1 is still decoding when choice 2 is made, the
        // counter stands at 2 and makePhoto drops the result of 1. Closing the dialog without a
        // file leaves a running decode valid.
        const quint64 choice = ++self->photoChoice_;
        self->model_.tasks().startCommand(makePhoto(QPointer<AppModel>(&self->model_), self,
                                                    self->services_.photoReader, file->toLocalFile(), choice));
    });
}

QCoro::Task<void> LaserCheckWorkflow::makePhoto(QPointer<AppModel> model, QPointer<LaserCheckWorkflow> workflow,
                                                PhotoReader reader, QString path, quint64 choice)
{
    // A HEIC photo takes about a second to decode: off the UI thread.
    // Named, not a temporary of the co_await expression: this compiler destroys such temporaries
    // twice.
    auto work = [reader, path] { return reader(path); };
    // The worker has its own copies of the reader and path, so it does not reach into the model or
    // workflow, which may be destroyed meanwhile.
    const std::optional<QByteArray> jpeg = co_await runWorker(std::move(work));
    if (!model || !workflow || workflow->photoChoice_ != choice)
        co_return;
    LaserCheckState& state = model->laserCheck();
    // The JPEG is decoded once more for the preview, and bytes Qt cannot read count as an
    // unreadable photo. The earlier photo is kept then.
    const QImage preview = jpeg ? QImage::fromData(*jpeg) : QImage();
    if (!jpeg || preview.isNull()) {
        state.setSendError(unreadablePhoto);
        co_return;
    }
    state.setPhoto(*jpeg);
    state.setPhotoPreview(preview);
    state.setSendError(std::nullopt);
}

// Sending

std::optional<double> LaserCheckWorkflow::wattsNumber(const QString& typed)
{
    QString text = typed;
    // A comma is read as the decimal point, not as grouping: 5,5 gives 5.5 and 1,000 gives 1.
    text.replace(u',', u'.');
    return finiteNumber(text);
}

std::optional<double> LaserCheckWorkflow::lengthNumber(const QString& typed)
{
    QString text = typed;
    text.replace(u',', u'.');
    // Blanks at the ends go first, then the unit: 65,8mm with blanks around it becomes 65.8mm and
    // then 65.8.
    text = HorizontalSpace::trimmed(text);
    text.remove(QStringLiteral("mm"));
    return finiteNumber(text);
}

QString LaserCheckWorkflow::laserLabel(const AppModel& model)
{
    const LaserCheckState& state = model.laserCheck();
    return state.brand() + u' ' + HorizontalSpace::trimmed(state.modelName());
}

QJsonObject LaserCheckWorkflow::report(const AppModel& model, const AppVersion& version)
{
    const LaserCheckState& state = model.laserCheck();

    QJsonObject settings;
    for (auto it = state.settings().cbegin(); it != state.settings().cend(); ++it)
        settings.insert(it.key(), it.value());

    const QJsonObject laser{
        {"brand", state.brand()},
        {"model", HorizontalSpace::trimmed(state.modelName())},
        {"watts", numberOrNull(wattsNumber(state.watts()))},
        {"rotary", state.rotary()},
        {"notes", state.notes()},
        {"detectedAs", model.profile().displayName},
    };
    const QJsonObject measured{
        {"ladder", numberOrNull(lengthNumber(state.ladder()))},
        {"strip", numberOrNull(lengthNumber(state.strip()))},
        {"expectedLadder", expectedLadder},
        {"expectedStrip", numberOrNull(state.expectedStrip())},
    };
    const QJsonObject contact{
        {"name", state.name()},
        {"email", state.email()},
        {"credit", state.credit()},
    };
    // The laser may have been disconnected since it was read, so the pointer is tested first; the
    // report then says usb.
    const bool wifi = model.connection() && model.connection()->isNetwork();
    QJsonObject body{
        {"platform", "linux"},
        {"appVersion", version.text()},
        {"connection", wifi ? "wifi" : "usb"},
        {"firmware", state.firmware()},
        {"settings", settings},
        {"laser", laser},
        {"measured", measured},
        {"burnedCard", state.burnedCard()},
        {"contact", contact},
    };
    // Without a photo the key is left out altogether. Base64 makes the text about a third larger
    // than the JPEG.
    if (state.photo())
        body.insert("photo", QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(Base64::encode(*state.photo())));
    return body;
}

void LaserCheckWorkflow::sendLaserCheck()
{
    LaserCheckState& state = model_.laserCheck();
    // canSend is false while a send is under way, so a second click ends here.
    if (!state.canSend())
        return;
    // Raised before the task starts, so no second report can slip in during the keychain wait.
    state.setSending(true);
    state.setSendError(std::nullopt);
    model_.defaults().setString(LaserCheckState::testerNameKey, state.name());
    model_.defaults().setString(LaserCheckState::testerEmailKey, state.email());
    // Taken now: the keychain may ask the user before the identifier comes back, and whatever is
    // typed meanwhile is not part of this check.
    QJsonObject body = report(model_, services_.version);
    QString label = laserLabel(model_);
    // The shared pointer keeps the secret store alive in the coroutine even if the workflow goes
    // first.
    model_.tasks().startCommand(send(QPointer<AppModel>(&model_), services_.secrets, std::move(body), std::move(label)));
}

QCoro::Task<void> LaserCheckWorkflow::send(QPointer<AppModel> model, std::shared_ptr<SecretStore> secrets,
                                           QJsonObject body, QString label)
{
    std::optional<LaserCheckAPI::Sent> reply;
    std::optional<QString> failure;
    try {
        QString device;
        if (secrets)
            device = co_await DeviceIdentifier::deviceIdentifier(*secrets);
        body.insert("device", device);
        // The keychain wait may have outlasted the model, whose network and defaults are needed
        // next.
        if (!model)
            co_return;
        QString path = reportPath;
        const std::chrono::milliseconds timeout = LaserCheckAPI::reportTimeout;
        QNetworkAccessManager& network = model->network();
        reply = co_await LaserCheckAPI::post<LaserCheckAPI::Sent>(network, model->defaults(), std::move(path), body,
                                                                 timeout);
    } catch (const LaserCheckAPI::Failure& error) {
        failure = error.message();
    } catch (...) {
        failure = errorSentence(std::current_exception());
    }
    if (!model)
        co_return;
    LaserCheckState& state = model->laserCheck();
    // On failure the form is left filled in, so the user can try again. Without a failure the
    // reply is present, which the next branch relies on.
    if (failure) {
        state.setSendError(failure);
    } else if (!reply->ok || !reply->id || !reply->key) {
        // An accepted report without an id or key also lands here, because refreshStatus asks with
        // both.
        state.setSendError(reply->message.value_or(LaserCheckAPI::undecodableMessage));
    } else {
        // A photo chosen while the report travelled counts: the service asks for none then.
        const bool withPhoto = state.photo().has_value();
        SentLaserCheck check;
        check.id = *reply->id;
        check.key = *reply->key;
        check.laser = label;
        check.status = withPhoto ? QStringLiteral("waiting") : QStringLiteral("needs_photo");
        // The code is kept only while a photo is still owed.
        check.photoCode = withPhoto ? std::nullopt : reply->photoCode;
        std::vector<SentLaserCheck> sent = state.sent();
        // Inserted in a copy, in front to keep newest first; setSent saves it and signals the
        // change.
        sent.insert(sent.begin(), check);
        state.setSent(std::move(sent));
        if (state.adding())
            state.setAdding(false);
        // Comes after the photo test above, since it clears the photo.
        state.resetForm();
        model->log(QStringLiteral("Sent your ") + label + QStringLiteral(" laser check (") + check.id
                   + QStringLiteral("). Thank you!"));
    }
    // Reached on success and failure alike; until here canSend stays false.
    state.setSending(false);
}

} // namespace kc
