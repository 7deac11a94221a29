/*
 * Drives LaserCheckWorkflow from reading the laser, through loading the test card and choosing a
 * photo, to sending the report. Each test builds a WorkflowBench, which joins a fake laser,
 * scripted file dialogs, a fake secret store and an optional photo gate to a real model. The
 * workflow runs asynchronously, so tests start an action, pump the event loop until the reading or
 * sending flag drops, and then look at LaserCheckState, the lines the laser received or the
 * requests the fake web service got. Holding the laser's answers, the photo reads or the web
 * replies freezes a step midway, so a test can change things while it is under way.
 */
#include "app/model/lasers/LaserCheckWorkflow.h"

#include "LaserCore/base/Base64.h"
#include "app/model/core/FileDialogs.h"
#include "app/model/lasers/LaserCheckState.h"
#include "LaserCore/profiles/MachineCatalogue.h"
#include "app/model/designs/MaterialChoice.h"
#include "tests/model/machine/MachineBench.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeSecretStore.h"
#include "tests/support/FakeWebService.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QSemaphore>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::FakeGrbl;
using test::FakeWebService;
using test::MachineBench;
using test::pumpUntil;

// A 2:1 drawing: 20 mm high once the card scales it to 40 mm wide.
const QByteArray mascotFixture =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="80mm" height="40mm" viewBox="0 0 80 40">)"
    R"(<rect x="0" y="0" width="80" height="40" fill="black"/></svg>)";

// Stands in for the file dialogs by storing each question with its callback, so a test decides
// when and in which order the dialogs are answered.
class ScriptedDialogs final : public FileDialogs {
public:
    void chooseFileToOpen(const Question& question, Chosen chosen) override
    {
        // Questions stay in the asked list for later checks, while callbacks leave the pending
        // list once answered, so after the first answer the two lists no longer line up by index.
        asked.push_back(question);
        pending.push_back(std::move(chosen));
    }
    void chooseFileToSave(const Question&, Chosen) override {}
    // Answers the oldest open question.
    void answer(const std::optional<QUrl>& file)
    {
        // There must be an open question, since front on an empty vector is undefined. The
        // callback is taken out of the list before it runs, so it may open another dialog without
        // disturbing the entry being answered.
        Chosen chosen = pending.front();
        pending.erase(pending.begin());
        chosen(file);
    }
    std::vector<Question> asked;
    std::vector<Chosen> pending;
};

// Adds the workflow and its services to the machine bench. The services refer back to members of
// this struct, so a bench has to stay where it was built. The workflow is the last member and is
// therefore destroyed before the dialogs it points to.
struct WorkflowBench : MachineBench {
    WorkflowBench()
    {
        // The send test expects this identifier back as the report's device field.
        secrets->items.insert("deviceID", "DEVICE-1");
        LaserCheckWorkflow::Services services;
        services.secrets = secrets;
        services.dialogs = &dialogs;
        services.version = AppVersion{QStringLiteral("1.4"), QStringLiteral("212")};
        services.artwork = DesignArtwork::from(ResourceLookup([this](const QString& name) -> std::optional<QByteArray> {
            // The mascot is looked up on each call, not copied at construction, so a test can
            // remove or spoil it after the bench is built. Any other resource name finds nothing.
            if (name == DesignArtwork::mascotResource && mascot)
                return *mascot;
            return std::nullopt;
        }));
        // The file name alone decides the result and no file is opened: "broken.jpg" fails, a name
        // ending in "b.jpg" gives a blue picture and any other a red one. With a gate set, each
        // read first waits for a permit, so it must not run on the thread that later releases the
        // gate.
        services.photoReader = [this](const QString& path) -> std::optional<QByteArray> {
            if (photoGate)
                photoGate->acquire();
            if (path.endsWith("broken.jpg"))
                return std::nullopt;
            return samplePhoto(path.endsWith("b.jpg") ? Qt::blue : Qt::red);
        };
        workflow = std::make_unique<LaserCheckWorkflow>(model, services);
    }

    // Lets a read or send still under way finish while the workflow, the dialogs and the model
    // exist. This is the destructor body, so it runs before any member is destroyed.
    ~WorkflowBench() { pumpUntil([&] { return !state().reading() && !state().sending(); }, 5); }

    LaserCheckState& state() { return model.laserCheck(); }

    // Encodes a real 8 by 6 JPEG, so the preview can be decoded from it. The same colour gives the
    // same bytes, which lets a test tell by comparison which file was read.
    static QByteArray samplePhoto(const QColor& colour)
    {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return bytes;
    }

    // The condition also holds when no read ever started, so a true result alone does not prove
    // that one ran. Tests check the outcome afterwards.
    bool readDone() { return pumpUntil([&] { return !state().reading(); }); }
    bool sendDone() { return pumpUntil([&] { return !state().sending(); }); }

    // A form that can be sent.
    void fillForm()
    {
        // The blanks around the model name are deliberate: the report and the sent record must
        // show "S9". No photo is set, so a test that needs one adds it.
        state().setSettings({{"130", "300"}, {"131", "180"}});
        state().setFirmware("[VER:1.1h.20190825:]");
        state().setBrand("Sculpfun");
        state().setModelName(" S9\t");
        state().setBurnedCard(true);
        state().setName("Ada");
        state().setEmail("ada@example.org");
    }

    std::shared_ptr<test::FakeSecretStore> secrets = std::make_shared<test::FakeSecretStore>();
    ScriptedDialogs dialogs;
    std::optional<QByteArray> mascot = mascotFixture;
    // Empty by default, in which case photo reads do not wait.
    std::shared_ptr<QSemaphore> photoGate;
    std::unique_ptr<LaserCheckWorkflow> workflow;
};

// --- Reading ---

TEST(LaserCheckRead, AsksTheLaserForItsBuildInfoAndSettings)
{
    WorkflowBench bench;
    bench.fake.setSettings({{"30", "1000"}, {"130", "300"}, {"131", "180"}});
    bench.connectPty();
    // Held answers keep the read under way while it is looked at: a loaded machine could
    // otherwise finish both round trips before the call returns.
    bench.fake.holdAnswers(true);
    bench.workflow->readLaserForCheck();
    EXPECT_TRUE(bench.state().reading());
    bench.fake.holdAnswers(false);
    ASSERT_TRUE(bench.readDone());

    // Both questions must reach the laser: the reply to "$I" fills the firmware text and the reply
    // to "$$" fills the settings.
    const QStringList lines = bench.jobLines();
    EXPECT_TRUE(lines.contains("$I")) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.contains("$$"));
    EXPECT_EQ(bench.state().settings().value("130"), "300");
    EXPECT_EQ(bench.state().settings().value("30"), "1000");
    EXPECT_FALSE(bench.state().firmware().isEmpty());
    EXPECT_EQ(bench.state().readError(), std::nullopt);
}

// The wattage comes from the machine profile and is only a suggestion, so text already typed wins
// over it.
TEST(LaserCheckRead, FillsInTheWattageOnlyWhenNoneWasTyped)
{
    struct Case {
        std::optional<double> moduleWatts;
        QString typed;
        QString expected;
    };
    // Numbers are written without needless decimals, so 10 becomes "10" and not "10.0". A profile
    // without a wattage leaves the field empty.
    const Case cases[] = {{10, "", "10"}, {5.5, "", "5.5"}, {10, "7", "7"}, {std::nullopt, "", ""}};
    for (const Case& c : cases) {
        WorkflowBench bench;
        bench.connectPty();
        MachineProfile profile = bench.model.profile();
        profile.laserWatts = c.moduleWatts;
        bench.model.setProfile(profile);
        bench.state().setWatts(c.typed);
        bench.workflow->readLaserForCheck();
        ASSERT_TRUE(bench.readDone());
        EXPECT_EQ(bench.state().watts(), c.expected) << c.typed.toStdString();
    }
}

TEST(LaserCheckRead, FillsInTheRecognisedLaserUnderItsOwnName)
{
    struct Case {
        const char* buildName;
        const char* bed; // "$130" and "$131"
        QString typedBrand;
        QString brand;
        QString modelName;
    };
    // The build name decides, not the bed alone: "Grbl" reports the same 300 by 300 bed as the S2
    // and fills in nothing. In the last case a brand was already typed, so the model stays empty
    // too, because brand and model are filled in together or not at all.
    const Case cases[] = {
        {"DX V3", "150x200", "", "Quorvane", "V3"},
        {"DX H6", "400x400", "", "Quorvane", "H6 22W"},
        {"ACMER S2", "300x300", "", "Acmer", "S2"},
        {"Grbl", "300x300", "", "", ""},
        {"DX H6", "400x400", "Ortur", "Ortur", ""},
    };
    for (const Case& c : cases) {
        WorkflowBench bench;
        // "150x200" splits into "150" for "$130" and "200" for "$131".
        const QStringList bed = QString(c.bed).split('x');
        bench.fake.setSettings({{"130", bed[0]}, {"131", bed[1]}, {"30", "1000"}});
        bench.fake.setBuildName(c.buildName);
        bench.connectPty();
        bench.state().setBrand(c.typedBrand);
        bench.workflow->readLaserForCheck();
        ASSERT_TRUE(bench.readDone());
        EXPECT_EQ(bench.state().brand(), c.brand) << c.buildName;
        EXPECT_EQ(bench.state().modelName(), c.modelName) << c.buildName;
    }
}

TEST(LaserCheckRead, PrefillWithoutAMatchingBrandLeavesBothEmpty)
{
    // The brand must be in the list passed in and comes back in that list's spelling: here
    // "acmer", while the read test above gets "Acmer". Without a match there is no result, not a
    // model without its brand.
    MachineProfile profile = MachineCatalogue::acmerS2();
    EXPECT_EQ(LaserCheckWorkflow::prefill(profile, {"Quorvane", "Other"}), std::nullopt);
    EXPECT_EQ(LaserCheckWorkflow::prefill(profile, {"acmer"}), (std::pair<QString, QString>{"acmer", "S2"}));
}

// A read has two steps, and each keeps what it achieved. Once "$I" is answered the new firmware
// text stays even if "$$" then fails, while the settings are replaced only by a complete answer.
TEST(LaserCheckRead, AFailureIsWordedAndKeepsWhatWasReadBefore)
{
    struct Case {
        const char* what;
        const char* line;
        FakeGrbl::Action action;
        double waitSeconds; // on the link's clock
        bool firmwareNew;
    };
    // The last column follows from the step that fails: a failure on "$I" leaves the old firmware
    // text, one on "$$" comes after it was replaced. Silence needs 11 seconds on the link's clock
    // before the read gives up.
    const Case cases[] = {
        {"alarm on $I", "$I", FakeGrbl::Action::alarm(1), 0, false},
        {"error on $$", "$$", FakeGrbl::Action::error(3), 0, true},
        {"silence on $$", "$$", FakeGrbl::Action::goSilent(), 11, true},
        {"link lost on $I", "$I", FakeGrbl::Action::closeLink(), 0, false},
    };
    for (const Case& c : cases) {
        WorkflowBench bench;
        bench.connectPty();
        bench.state().setFirmware("old firmware");
        bench.state().setSettings({{"130", "1"}});
        bench.state().setWatts("");
        bench.fake.script(c.line, c.action);
        // The connect asked "$$" once already; counted before the read, which may ask at once.
        const qsizetype before = bench.fake.snapshot().lines.count(c.line);
        bench.workflow->readLaserForCheck();
        if (c.waitSeconds > 0) {
            // The clock may move only after the laser has received the new question. Moved
            // earlier, the time would pass before the wait for an answer had begun, and the read
            // would hang.
            ASSERT_TRUE(bench.fakeSees([&](const FakeGrbl::Snapshot& seen) { return seen.lines.count(c.line) > before; }));
            bench.linkClock.advanceSeconds(c.waitSeconds);
        }
        ASSERT_TRUE(bench.readDone()) << c.what;
        ASSERT_TRUE(bench.state().readError().has_value()) << c.what;
        EXPECT_TRUE(bench.state().readError()->startsWith("Couldn’t read the laser’s settings: ")) << c.what;
        // Longer than the prefix means that a reason follows it.
        EXPECT_GT(bench.state().readError()->size(), LaserCheckWorkflow::readErrorPrefix.size()) << c.what;
        EXPECT_EQ(bench.state().firmware() != "old firmware", c.firmwareNew) << c.what;
        EXPECT_EQ(bench.state().settings(), (LaserCheckSettings{{"130", "1"}})) << c.what;
        EXPECT_EQ(bench.state().watts(), "") << c.what << ": no prefill after a failure";
    }
}

TEST(LaserCheckRead, DoesNothingWithoutALaserOrWhileAJobRuns)
{
    WorkflowBench bench;
    bench.workflow->readLaserForCheck();
    EXPECT_FALSE(bench.state().reading());

    bench.connectPty();
    // Lines the laser has already received are left out of the later check, so only what the
    // refused read might have sent counts.
    const int linesBefore = bench.fake.snapshot().lines.size();
    bench.model.setIsBusy(true);
    bench.workflow->readLaserForCheck();
    EXPECT_FALSE(bench.state().reading());
    // Runs work already posted to the event loop, so a question queued by mistake would have a
    // chance to go out before the lines are inspected.
    test::pumpPosted();
    EXPECT_FALSE(bench.fake.snapshot().lines.mid(linesBefore).contains("$I"));
    bench.model.setIsBusy(false);
}

// A read holds on to the connection it started with. If it looked the connection up again for its
// second question, it would find none here and fail.
TEST(LaserCheckRead, StaysOnItsOwnConnectionWhenTheModelsChanges)
{
    WorkflowBench bench;
    bench.fake.setSettings({{"130", "410"}});
    bench.connectPty();
    const std::shared_ptr<GrblConnection> first = bench.model.connection();
    const qsizetype asked = bench.fake.snapshot().lines.count("$I");
    bench.fake.holdAnswers(true);
    bench.workflow->readLaserForCheck();
    // Waits until "$I" has arrived, so the connection is swapped in the middle of the read and not
    // before it.
    ASSERT_TRUE(bench.fakeSees([&](const FakeGrbl::Snapshot& seen) { return seen.lines.count("$I") > asked; }));

    std::weak_ptr<GrblConnection> watched = first;
    bench.model.setConnection(nullptr); // what a reconnect does first
    bench.fake.holdAnswers(false);
    ASSERT_TRUE(bench.readDone());
    EXPECT_EQ(bench.state().settings().value("130"), "410");
    EXPECT_EQ(bench.state().readError(), std::nullopt);
    EXPECT_FALSE(watched.expired()) << "the test still holds it";
    // Gives the model its connection back before the bench is taken down.
    bench.model.setConnection(first);
}

// --- The test card ---

TEST(LaserCheckCard, PicksBasswoodElseTheFirstMaterial)
{
    // Only the name matters to the choice; the other values are the same filler for every preset.
    auto preset = [](const char* name) { return MaterialPreset{name, LayerMode::fill, 50, 1000, 1, true, std::nullopt}; };
    struct Case {
        std::vector<MaterialPreset> materials;
        std::optional<QString> chosen;
    };
    // Basswood stands second in the first case, so simply taking the first material would fail.
    // With no materials the choice stays empty, yet the card is still loaded.
    const Case cases[] = {
        {{preset("Plywood 3mm"), preset("Basswood 3mm")}, QString("Basswood 3mm")},
        {{preset("Plywood 3mm"), preset("Cardboard")}, QString("Plywood 3mm")},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        WorkflowBench bench;
        MachineProfile profile = bench.model.profile();
        profile.materials = c.materials;
        bench.model.setProfile(profile);
        // Clears the current material, so whatever is chosen afterwards comes from loading the
        // card.
        bench.model.setMaterial(std::nullopt);
        bench.workflow->loadTestCardForCheck();
        EXPECT_EQ(bench.model.material(), c.chosen);
        EXPECT_TRUE(std::any_of(bench.model.document().items.begin(), bench.model.document().items.end(),
                                [](const auto& item) { return item.name == MaterialChoice::grayStepsName; }));
    }
}

TEST(LaserCheckCard, WorksOutTheStripFromTheMascotAndClosesTheSheet)
{
    WorkflowBench bench;
    // Opened first, so that the check further down can see it being closed.
    bench.model.setShowMyLaser(true);
    bench.workflow->loadTestCardForCheck();
    ASSERT_TRUE(bench.state().expectedStrip().has_value());
    EXPECT_DOUBLE_EQ(*bench.state().expectedStrip(), 20.0);
    EXPECT_TRUE(bench.state().cardLoaded());
    EXPECT_FALSE(bench.model.showMyLaser());
    EXPECT_TRUE(bench.consoleHas(LaserCheckWorkflow::cardOnBed));

    // A single undo must take the card off the bed again.
    bench.model.undo();
    EXPECT_FALSE(std::any_of(bench.model.document().items.begin(), bench.model.document().items.end(),
                             [](const auto& item) { return item.name == MaterialChoice::grayStepsName; }));
}

TEST(LaserCheckCard, AMissingMascotKeepsTheStripAndStillMarksTheCard)
{
    // Two ways to have no usable mascot: the resource is not found, or its content is not a
    // readable drawing. Either way the strip length cannot be worked out, so the previous 27.3
    // stays and loading the card carries on.
    for (const std::optional<QByteArray>& mascot : {std::optional<QByteArray>(), std::optional<QByteArray>("<nope")}) {
        WorkflowBench bench;
        bench.mascot = mascot;
        bench.state().setExpectedStrip(27.3);
        bench.workflow->loadTestCardForCheck();
        EXPECT_EQ(bench.state().expectedStrip(), 27.3);
        EXPECT_TRUE(bench.state().cardLoaded());
        EXPECT_TRUE(bench.consoleHas(LaserCheckWorkflow::cardOnBed));
    }
}

// --- The photo ---

TEST(LaserCheckPhoto, AsksWithoutBlockingAndTheLatestChoiceWins)
{
    WorkflowBench bench;
    // Starts with no permits, so both photo reads stay blocked until the test has answered both
    // dialogs.
    bench.photoGate = std::make_shared<QSemaphore>(0);
    bench.workflow->chooseCardPhoto();
    bench.workflow->chooseCardPhoto();
    ASSERT_EQ(bench.dialogs.pending.size(), 2u);
    EXPECT_EQ(bench.dialogs.asked.front().message, "Choose a photo of the burned test card");
    const QString filters = bench.dialogs.asked.front().nameFilters.join(" ");
    for (const char* suffix : {"*.jpg", "*.png", "*.heic", "*.tif"})
        EXPECT_TRUE(filters.contains(suffix)) << suffix;

    // Answers go to the oldest question first, so a.jpg belongs to the first request and b.jpg to
    // the second.
    bench.dialogs.answer(QUrl::fromLocalFile("/photos/a.jpg"));
    bench.dialogs.answer(QUrl::fromLocalFile("/photos/b.jpg"));
    // Both reads are let go at once and may finish in either order. The later choice has to win
    // even if the earlier file is ready last.
    bench.photoGate->release(2);
    ASSERT_TRUE(pumpUntil([&] { return bench.state().photo().has_value(); }));
    test::pumpPosted();
    // This condition never holds, so the loop runs for its full time. That gives the result of the
    // first choice a chance to arrive late and wrongly replace the blue photo.
    pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(bench.state().photo(), WorkflowBench::samplePhoto(Qt::blue));
    ASSERT_TRUE(bench.state().photoPreview().has_value());
    EXPECT_EQ(bench.state().photoPreview()->size(), QSize(8, 6));
}

// Neither a cancelled dialog nor a failed read may drop the photo chosen earlier. Cancelling is
// silent, while a failed read reports through the send error.
TEST(LaserCheckPhoto, CancelKeepsEverythingAndAnUnreadablePhotoSaysSo)
{
    WorkflowBench bench;
    bench.state().setPhoto(QByteArray("kept"));
    bench.workflow->chooseCardPhoto();
    bench.dialogs.answer(std::nullopt);
    test::pumpPosted();
    EXPECT_EQ(bench.state().photo(), QByteArray("kept"));

    bench.workflow->chooseCardPhoto();
    bench.dialogs.answer(QUrl::fromLocalFile("/photos/broken.jpg"));
    ASSERT_TRUE(pumpUntil([&] { return bench.state().sendError().has_value(); }));
    EXPECT_EQ(bench.state().sendError(), "That photo couldn’t be opened. Try a JPG or PNG.");
    EXPECT_EQ(bench.state().photo(), QByteArray("kept"));
}

// --- Sending ---

TEST(LaserCheckSend, TypedNumbersAreCleanedOrNull)
{
    struct Case {
        QString typed;
        std::optional<double> watts;
        std::optional<double> length;
    };
    // Both parsers accept a decimal comma, so "5,5" is 5.5. Watts must be the bare number, while a
    // length may have blanks around it or "mm" directly after it: "66mm" is 66, but "66 mm" is
    // rejected. Values that are not finite, such as "nan" or the overflowing "1e999", give
    // nothing, so they never reach the report.
    const Case cases[] = {
        {"5,5", 5.5, 5.5},          {"5.5 W", std::nullopt, std::nullopt},
        {" 5.5", std::nullopt, 5.5}, {"", std::nullopt, std::nullopt},
        {"66", 66, 66},             {"66mm", std::nullopt, 66},
        {" 66 ", std::nullopt, 66},  {"66,5", 66.5, 66.5},
        {"66 mm", std::nullopt, std::nullopt}, {"nan", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},   {"1e999", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LaserCheckWorkflow::wattsNumber(c.typed), c.watts) << c.typed.toStdString();
        EXPECT_EQ(LaserCheckWorkflow::lengthNumber(c.typed), c.length) << c.typed.toStdString();
    }
}

TEST(LaserCheckSend, PostsTheFormAsTheReport)
{
    WorkflowBench bench;
    FakeWebService service;
    // Stores the fake service's address in the defaults, which is where the send finds it.
    service.pointAt(bench.fixture.defaults);
    bench.fillForm();
    bench.state().setWatts("5,5");
    bench.state().setLadder("66mm");
    bench.state().setStrip("");
    bench.state().setExpectedStrip(27.3);
    bench.state().setCredit(true);
    // The explicit length of 6 counts the two leading bytes and the four letters. These bytes are
    // not text, so they also show that the photo goes out unchanged as base64.
    bench.state().setPhoto(QByteArray("\xff\xd8jpeg", 6));
    bench.workflow->sendLaserCheck();
    ASSERT_TRUE(bench.sendDone());

    const auto requests = service.requestsTo("/api/tester/report");
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject body = FakeWebService::json(requests.front());
    EXPECT_EQ(body["platform"], "linux");
    EXPECT_EQ(body["appVersion"], "1.4 (212)");
    EXPECT_EQ(body["device"], "DEVICE-1");
    EXPECT_EQ(body["connection"], "usb");
    EXPECT_EQ(body["firmware"], "[VER:1.1h.20190825:]");
    // Laser settings stay text as the laser sent them, while typed measurements become numbers.
    EXPECT_EQ(body["settings"].toObject(), (QJsonObject{{"130", "300"}, {"131", "180"}}));
    EXPECT_EQ(body["photo"], QString("data:image/jpeg;base64,") + Base64::encode(QByteArray("\xff\xd8jpeg", 6)));
    const QJsonObject laser = body["laser"].toObject();
    EXPECT_EQ(laser["brand"], "Sculpfun");
    EXPECT_EQ(laser["model"], "S9");
    EXPECT_EQ(laser["watts"], 5.5);
    EXPECT_EQ(laser["detectedAs"], bench.model.profile().displayName);
    const QJsonObject measured = body["measured"].toObject();
    EXPECT_EQ(measured["ladder"], 66);
    // A missing key would read as undefined and not as null, so this shows that an empty
    // measurement is still sent, as an explicit null.
    EXPECT_TRUE(measured["strip"].isNull());
    // The expected ladder is not set anywhere in this test, so the workflow supplies the 66
    // itself, unlike the strip, which comes from the state.
    EXPECT_EQ(measured["expectedLadder"], 66);
    EXPECT_EQ(measured["expectedStrip"], 27.3);
    EXPECT_EQ(body["burnedCard"], true);
    EXPECT_EQ(body["contact"].toObject(), (QJsonObject{{"name", "Ada"}, {"email", "ada@example.org"}, {"credit", true}}));
}

TEST(LaserCheckSend, AWiFiLinkIsNamedSo)
{
    WorkflowBench bench;
    bench.fillForm();
    // No laser is connected at this point, and the report then says "usb".
    EXPECT_EQ(LaserCheckWorkflow::report(bench.model, {})["connection"], "usb");
    auto connection = std::make_shared<GrblConnection>(GrblConnection::Network{"127.0.0.1", 9});
    bench.model.setConnection(connection);
    EXPECT_EQ(LaserCheckWorkflow::report(bench.model, {})["connection"], "wifi");
    // Unlike an empty measurement, a missing photo leaves its key out altogether.
    EXPECT_FALSE(LaserCheckWorkflow::report(bench.model, {}).contains("photo"));
    bench.model.setConnection(nullptr);
}

// The status is decided on this side, from whether the form has a photo. With one, the check is
// waiting and the code from the reply is dropped; without one, the code is kept so the photo can
// be sent later.
TEST(LaserCheckSend, AnAcceptedCheckIsRecordedWithOrWithoutAPhoto)
{
    struct Case {
        bool photo;
        const char* status;
        std::optional<QString> photoCode;
    };
    const Case cases[] = {{true, "waiting", std::nullopt}, {false, "needs_photo", QString("ABCD1234")}};
    for (const Case& c : cases) {
        WorkflowBench bench;
        FakeWebService service;
        service.report.body = R"({"ok":true,"id":"c9","key":"secret-k","photoCode":"ABCD1234"})";
        service.pointAt(bench.fixture.defaults);
        bench.fillForm();
        // Set as if the form were open, so its closing after the send can be seen.
        bench.state().setAdding(true);
        if (c.photo)
            bench.state().setPhoto(QByteArray("jpeg"));
        bench.workflow->sendLaserCheck();
        ASSERT_TRUE(bench.sendDone());
        ASSERT_EQ(bench.state().sent().size(), 1u);
        const SentLaserCheck& check = bench.state().sent().front();
        EXPECT_EQ(check.id, "c9");
        EXPECT_EQ(check.key, "secret-k");
        EXPECT_EQ(check.laser, "Sculpfun S9");
        EXPECT_EQ(check.status, c.status);
        EXPECT_EQ(check.photoCode, c.photoCode);
        EXPECT_FALSE(bench.state().adding());
        EXPECT_TRUE(bench.state().brand().isEmpty()) << "the form is cleared";
        EXPECT_EQ(bench.state().name(), "Ada");
        // The console line names the check by its id. The access key from the same reply must not
        // appear in any line.
        EXPECT_TRUE(bench.consoleHas("Sent your Sculpfun S9 laser check (c9). Thank you!"));
        for (const QString& line : bench.consoleTexts())
            EXPECT_FALSE(line.contains("secret-k"));
    }
}

TEST(LaserCheckSend, APhotoChosenDuringTheSendAndEditsMadeMeanwhile)
{
    WorkflowBench bench;
    FakeWebService service;
    service.report.body = R"({"ok":true,"id":"c9","key":"k","photoCode":"ABCD1234"})";
    service.pointAt(bench.fixture.defaults);
    // Holds the reply back, so the form can be edited while the request is under way.
    service.server().setHolding(true);
    bench.fillForm();
    bench.workflow->sendLaserCheck();
    // The request must have arrived before the edits, or they could end up in it.
    ASSERT_TRUE(pumpUntil([&] { return service.server().heldCount() == 1; }));
    bench.state().setModelName("S10");
    bench.state().setPhoto(QByteArray("jpeg"));
    service.server().release();
    ASSERT_TRUE(bench.sendDone());
    ASSERT_EQ(bench.state().sent().size(), 1u);
    // The record uses the model name as it was when the send began, "S9" and not the later "S10".
    // The photo is looked at when the reply arrives, so the one added meanwhile makes the status
    // "waiting".
    EXPECT_EQ(bench.state().sent().front().laser, "Sculpfun S9");
    EXPECT_EQ(bench.state().sent().front().status, "waiting");
    EXPECT_EQ(bench.state().sent().front().photoCode, std::nullopt);
    EXPECT_EQ(FakeWebService::json(service.requestsTo("/api/tester/report").front())["laser"].toObject()["model"], "S9");
}

// After a failure the user must be able to correct the form and send again, so the fields stay
// filled and no check is recorded.
TEST(LaserCheckSend, ARefusedOrFailedSendSaysWhyAndKeepsTheForm)
{
    struct Case {
        const char* what;
        QByteArray reply;
        bool reachable;
        QString error;
    };
    // A reply counts as accepted only with a key: the first case says ok but has none, and is
    // treated as a failure. The service's own message is shown when it gives one, otherwise a
    // general sentence.
    const Case cases[] = {
        {"ok without key", R"({"ok":true,"id":"c9"})", true,
         "Something went wrong on our side. Please try again in a minute."},
        {"refused with a message", R"({"ok":false,"message":"Your e-mail looks wrong."})", true,
         "Your e-mail looks wrong."},
        {"refused without one", R"({"ok":false})", true, "Something went wrong on our side. Please try again in a minute."},
        {"unreachable", "", false, LaserCheckAPI::unreachableMessage},
    };
    for (const Case& c : cases) {
        WorkflowBench bench;
        FakeWebService service;
        service.report.body = c.reply;
        // In the unreachable case the fake service's address is never stored, so the send does not
        // find it.
        if (c.reachable)
            service.pointAt(bench.fixture.defaults);
        bench.fillForm();
        bench.workflow->sendLaserCheck();
        ASSERT_TRUE(bench.sendDone()) << c.what;
        EXPECT_EQ(bench.state().sendError(), c.error) << c.what;
        EXPECT_TRUE(bench.state().sent().empty()) << c.what;
        EXPECT_EQ(bench.state().brand(), "Sculpfun") << c.what;
        // Name and email are stored even though the send failed, so the tester need not type them
        // again after a restart.
        EXPECT_EQ(bench.fixture.defaults.string("testerName"), "Ada") << c.what;
        EXPECT_EQ(bench.fixture.defaults.string("testerEmail"), "ada@example.org") << c.what;
    }
}

TEST(LaserCheckSend, ASecondSendWhileOneTravelsIsIgnored)
{
    WorkflowBench bench;
    FakeWebService service;
    service.pointAt(bench.fixture.defaults);
    service.server().setHolding(true);
    bench.fillForm();
    bench.workflow->sendLaserCheck();
    ASSERT_TRUE(pumpUntil([&] { return service.server().heldCount() == 1; }));
    bench.workflow->sendLaserCheck();
    // Pumps for the full time, so a wrongly started second request could reach the server before
    // the count is checked.
    pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(service.server().heldCount(), 1);
    service.server().release();
    ASSERT_TRUE(bench.sendDone());
    // One reply must leave one record, even though send was called twice.
    EXPECT_EQ(bench.state().sent().size(), 1u);
}

// The completeness check comes before anything else in a send: the sending flag stays down and the
// tester's name is not stored, unlike in a send that starts and then fails.
TEST(LaserCheckSend, NothingIsSentBeforeTheFormIsComplete)
{
    WorkflowBench bench;
    FakeWebService service;
    service.pointAt(bench.fixture.defaults);
    bench.fillForm();
    bench.state().setBurnedCard(false);
    bench.workflow->sendLaserCheck();
    EXPECT_FALSE(bench.state().sending());
    EXPECT_EQ(bench.fixture.defaults.string("testerName"), std::nullopt);
}

} // namespace
} // namespace kc
