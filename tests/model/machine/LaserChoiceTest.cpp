/*
 * Drives the laser choice through a real model: a case sets stored preferences and model state,
 * makes one change or call, then compares the profile, module power, written keys, console lines
 * and posted reports. The fixture puts a probing subclass of the application's hooks between model
 * and laser choice, and a recording sink where reports would leave. Its start() has to run before
 * the other helpers, and forgetHistory() separates a case's preparation from the action under
 * test. Further tests cover the lookalike profiles offered for an unrecognised laser, the contents
 * of a report, and the hooks as the application installs them.
 */
#include "LaserCore/machine/ProfileFitting.h"
#include "LaserCore/profiles/MachineCatalogue.h"
#include "app/model/core/FeatureHooks.h"
#include "app/model/core/UiThreadShared.h"
#include "app/model/machine/LaserChoice.h"
#include "app/model/machine/LaserReportSink.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kc {
namespace {

class RecordingReports final : public LaserReportSink {
public:
    void post(const LaserReport& report) override { posted.push_back(report); }

    // Copies in the order they were posted, so they stay readable after the sender has dropped its
    // own.
    std::vector<LaserReport> posted;
};

// The application's hooks, noting whether each rotary field was assigned quietly: the rotary
// hooks read that flag to leave the stored per-laser values alone.
class QuietnessProbe final : public FeatureHooks {
public:
    using FeatureHooks::FeatureHooks;

    void rotaryOnAssigned(AppModel& model, bool previous) override
    {
        // The flag is read before the base hook runs, so the count reflects the state at the
        // moment of assignment, whatever the base hook does afterwards.
        note(model);
        FeatureHooks::rotaryOnAssigned(model, previous);
    }
    void rotaryDiameterAssigned(AppModel& model, double previous) override
    {
        note(model);
        FeatureHooks::rotaryDiameterAssigned(model, previous);
    }
    void rotaryLengthAssigned(AppModel& model, double previous) override
    {
        note(model);
        FeatureHooks::rotaryLengthAssigned(model, previous);
    }
    void rotaryScanAroundAssigned(AppModel& model, bool previous) override
    {
        note(model);
        FeatureHooks::rotaryScanAroundAssigned(model, previous);
    }

    int rotaryAssignments = 0;
    // Has to be 0 after a case's action: a loud assignment during applyProfile would look like the
    // user's own change to the rotary.
    int loudRotaryAssignments = 0;

private:
    void note(const AppModel& model)
    {
        ++rotaryAssignments;
        if (!model.settingLaserQuietly())
            ++loudRotaryAssignments;
    }
};

// A model with the application's hooks and a recording report sink; writes, console and
// reports start empty once the case's own set-up is done.
struct LaserFixture : test::ModelFixture {
    // Not owned: the model owns the hooks once start() has installed them. Null until then, so
    // choice() and forgetHistory() need start() first.
    QuietnessProbe* hooks = nullptr;
    // Shared with the laser choice, so the fixture can still read the reports while the sink is in
    // use.
    std::shared_ptr<RecordingReports> reports = std::make_shared<RecordingReports>();

    AppModel& start()
    {
        AppModel& model = makeModel();
        auto installed = std::make_unique<QuietnessProbe>(model);
        // The plain pointer has to be taken before the move below, which leaves the unique_ptr
        // empty.
        hooks = installed.get();
        // The sink is in place before the model can call the hooks, so a report caused by a later
        // assignment lands in the recording.
        hooks->laserChoice().setReportSink(reports);
        model.setHooks(std::move(installed));
        return model;
    }

    LaserChoice& choice() { return hooks->laserChoice(); }

    // Sets what the model believes about the laser and opens no link. Left out, the settings are
    // nullopt, as for a laser whose settings have not been read.
    void connect(bool recognised, std::optional<GrblSettings> settings = std::nullopt)
    {
        model->setConnectionState(ConnectionState::connected());
        model->setRecognised(recognised);
        model->setLaserSettings(std::move(settings));
    }

    // The module power the model holds, assigned the way applying a profile does it.
    void holdWatts(double watts)
    {
        // The flag has to come down again after the assignment; left up, it would make the case's
        // own action look quiet too and fail the check at the end of the table.
        model->setSettingLaserQuietly(true);
        model->setLaserWatts(watts);
        model->setSettingLaserQuietly(false);
    }

    // Forgets the record of writes but not the stored values. A case that stores 20 under
    // "laserWatts.acmer-s2" in its set-up still has applyProfile read 20, while its expected
    // writes are empty.
    void forgetHistory()
    {
        defaults.clearWrites();
        model->setConsole({});
        reports->posted.clear();
        hooks->rotaryAssignments = 0;
        hooks->loudRotaryAssignments = 0;
    }
};

// Gives a stored value a text that keeps its type visible: the string 60 becomes "60" in quotes
// and the number 60 has none. A key that was written but has no value now was removed.
std::string described(const std::optional<Defaults::Value>& value)
{
    if (!value)
        return "(removed)";
    if (const bool* flag = std::get_if<bool>(&*value))
        return *flag ? "true" : "false";
    if (const double* number = std::get_if<double>(&*value))
        return QString::number(*number).toStdString();
    if (const QString* text = std::get_if<QString>(&*value))
        return '"' + text->toStdString() + '"';
    return "(bytes)";
}

// Looks up the value each key has now, not the one it had when written. Two writes to one key
// therefore give one entry with the last value.
std::map<std::string, std::string> writtenSince(const test::MemoryDefaults& defaults)
{
    std::map<std::string, std::string> written;
    for (const QString& key : defaults.writtenKeys())
        written[key.toStdString()] = described(defaults.value(key));
    return written;
}

std::vector<std::string> consoleTexts(const AppModel& model)
{
    std::vector<std::string> texts;
    for (const ConsoleLine& line : model.console())
        texts.push_back(line.text.toStdString());
    return texts;
}

std::vector<std::string> reportEvents(const RecordingReports& reports)
{
    std::vector<std::string> events;
    for (const LaserReport& report : reports.posted)
        events.push_back(LaserReport::rawValue(report.event).toStdString());
    return events;
}

const Layer& engraveLayer(const AppModel& model)
{
    // Takes the first layer as the engraving one, so the document needs at least one layer.
    return model.document().layers.front();
}

// A starting setting of the default machine's 12 W module: a layer holding it is one the user
// never changed, so applying the material again replaces it.
ProfileFitting::StartingSettings twelveWattStart()
{
    return ProfileFitting::startingSettings(ProfileFitting::withLaser(MachineCatalogue::quorvaneV3(), 12),
                                            LayerMode::fill);
}

// Gives the first layer the 12 W power and speed while the model's module stays as it was. Whether
// a later applyProfile replaced them then shows in those two numbers.
void holdTwelveWattLayer(LaserFixture& f)
{
    Document design = f.model->document();
    design.layers.front().powerPercent = twelveWattStart().power;
    design.layers.front().speed = twelveWattStart().speed;
    f.model->setDocument(design);
}

const QString infraredNote = QStringLiteral(
    "Laser module set to 1W IR. Material presets are Quorvane's settings for this module (metal, plastics, faux "
    "leather; no wood or cutting). Wear glasses rated for 1064 nm.");

// The initial values are the ones the model should hold for a laser with no usable stored rotary
// settings; the last case of the table compares against a plain Rotary{}.
struct Rotary {
    bool on = false;
    double diameter = 75;
    double length = 200;
    bool scanAround = false;

    bool operator==(const Rotary&) const = default;
};

Rotary rotaryOf(const AppModel& model)
{
    return {model.rotaryOn(), model.rotaryDiameter(), model.rotaryLength(), model.rotaryScanAround()};
}

// One table for both ways a laser changes: the user assigning a pick or a module, and applyProfile
// called directly. The written keys are compared as a whole map, so a key too many fails a case
// just as a missing one does.
TEST(LaserChoice, ModuleAndLaserChoicesKeepProfileAndPreferencesInStep)
{
    using Step = std::function<void(LaserFixture&)>;
    struct Expected {
        std::string profile;
        double watts;
        std::map<std::string, std::string> written; // exactly the keys written or removed
        std::vector<std::string> log;
        std::vector<std::string> reports;
        // From here on nullopt means the case does not check the field, so a case names only the
        // outcomes it is about.
        std::optional<bool> infraredWarned = std::nullopt;
        std::optional<bool> askLaserWatts = std::nullopt;
        // true: the engrave layer took the current laser's starting setting; false: it kept the
        // 12 W one it was given
        std::optional<bool> layersReapplied = std::nullopt;
        std::optional<Rotary> rotary = std::nullopt;
    };
    struct Case {
        const char* name;
        // May be null, for a case that starts from the model just as start() leaves it.
        Step setUp; // before the model's history is forgotten
        Step act;
        Expected expected;
    };
    const auto pick = [](const char* id) {
        // A null id stands for no pick at all, which is different from a pick that names no known
        // laser.
        return [id](LaserFixture& f) { f.model->setChosenLaserID(id ? std::optional<QString>(id) : std::nullopt); };
    };
    const auto assignWatts = [](double watts) { return [watts](LaserFixture& f) { f.model->setLaserWatts(watts); }; };
    const auto apply = [](const MachineProfile& profile) {
        // Captures the profile by reference, so it has to live as long as the case table; the
        // references below do.
        return [&profile](LaserFixture& f) { f.choice().applyProfile(profile); };
    };
    const auto onMachine = [](const MachineProfile& profile) {
        // Sets the profile directly instead of through applyProfile, so stored modules and rotary
        // settings are not looked up. The 7 is the module the model itself starts with, which
        // keeps the two in step.
        return [&profile](LaserFixture& f) { f.model->setProfile(ProfileFitting::withLaser(profile, 7)); };
    };
    const MachineProfile& v3 = MachineCatalogue::quorvaneV3();
    const MachineProfile& s2 = MachineCatalogue::acmerS2();
    const MachineProfile& w2 = MachineCatalogue::quorvaneW2();
    const MachineProfile& a5 = MachineCatalogue::atomstackA5Pro();

    const Case cases[] = {
        {"pick while disconnected only saves the pick", nullptr, pick("acmer-s2"),
         {"quorvane-v3", 7, {{"chosenLaser", "\"acmer-s2\""}}, {}, {}}},
        {"pick on a recognised laser only saves the pick", [](LaserFixture& f) { f.connect(true); },
         pick("acmer-s2"), {"quorvane-v3", 7, {{"chosenLaser", "\"acmer-s2\""}}, {}, {}}},
        {"unknown pick on an unrecognised laser falls back to generic GRBL, silently",
         [](LaserFixture& f) { f.connect(false); }, pick("no-such-laser"),
         {"generic-grbl", 7, {{"chosenLaser", "\"no-such-laser\""}}, {}, {}}},
        {"pick on an unrecognised laser applies it, notes it and reports it",
         [](LaserFixture& f) { f.connect(false); }, pick("acmer-s2"),
         {"acmer-s2",
          7,
          {{"chosenLaser", "\"acmer-s2\""}},
          {"This laser is now set up as the ACMER S2: material presets from its manual."},
          {"picked"},
          std::nullopt,
          true}},
        {"no pick removes the key", [](LaserFixture& f) { f.defaults.setString("chosenLaser", "acmer-s2"); },
         pick(nullptr), {"quorvane-v3", 7, {{"chosenLaser", "(removed)"}}, {}, {}}},

        {"1064 on a machine with module choices is the infrared module",
         [](LaserFixture& f) {
             // Both flags start out true, so finding them false afterwards shows that the
             // assignment cleared them: the infrared warning is due again, and the module no
             // longer has to be asked for.
             f.model->setInfraredWarned(true);
             f.model->setAskLaserWatts(true);
         },
         assignWatts(1064),
         {"quorvane-v3",
          1064,
          {{"laserWatts", "1064"}, {"laserWatts.quorvane-v3", "1064"}},
          {infraredNote.toStdString()},
          {},
          false,
          false}},
        {"1064 on a machine without module choices is only a label",
         [&](LaserFixture& f) {
             // The same 1064 without module choices leaves the warning flag true, and the console
             // gets the ordinary module note instead of the infrared one.
             onMachine(a5)(f);
             f.model->setInfraredWarned(true);
         },
         assignWatts(1064),
         {"atomstack-a5-pro",
          1064,
          {{"laserWatts.atomstack-a5-pro", "1064"}},
          {"Laser module set to 1W IR. Material presets now start from settings for that laser."},
          {},
          true}},
        {"10 W on the default machine is saved under both keys", nullptr, assignWatts(10),
         {"quorvane-v3",
          10,
          {{"laserWatts", "10"}, {"laserWatts.quorvane-v3", "10"}},
          {"Laser module set to 10W. Material presets now start from settings for that laser."},
          {}}},
        {"10 W on another machine is saved under its own key only", onMachine(s2), assignWatts(10),
         {"acmer-s2",
          10,
          {{"laserWatts.acmer-s2", "10"}},
          {"Laser module set to 10W. Material presets now start from settings for that laser."},
          {}}},

        {"no stored module: the profile's own", [](LaserFixture& f) { f.holdWatts(12); }, apply(s2),
         {"acmer-s2", 7, {}, {}, {}, std::nullopt, true}},
        {"0 stored counts as none", [](LaserFixture& f) {
             // Three candidates are in play: 12 held by the model, 0 stored and 7 from the
             // profile. The result is 7, so the stored 0 is passed over and the profile's own
             // module comes before the held one.
             f.holdWatts(12);
             f.defaults.setDouble("laserWatts.acmer-s2", 0);
         },
         apply(s2), {"acmer-s2", 7, {}, {}, {}, std::nullopt, true}},
        {"no stored module and none of its own: the current one", [](LaserFixture& f) { f.holdWatts(12); },
         apply(w2), {"quorvane-w2", 12, {}, {}, {}, std::nullopt, true}},
        {"a stored module wins and is not asked for", [](LaserFixture& f) {
             // The stored 20 beats both the 12 the model holds and the profile's own 7. Since the
             // module is known, askLaserWatts ends false.
             f.holdWatts(12);
             f.defaults.setDouble("laserWatts.acmer-s2", 20);
         },
         apply(s2), {"acmer-s2", 20, {}, {}, {}, std::nullopt, false}},
        {"the default machine tries plain laserWatts first", [](LaserFixture& f) {
             // Nothing is stored under the machine's own key, so the plain key's 3 is used, ahead
             // of the profile's 7 and the held 12.
             f.holdWatts(12);
             f.defaults.setDouble("laserWatts", 3);
         },
         apply(v3), {"quorvane-v3", 3, {}, {}, {}, std::nullopt, false}},
        {"its own key beats plain laserWatts", [](LaserFixture& f) {
             // With 3 under the plain key and 12 under the machine's own, the result is 12: the
             // plain key is a fallback.
             f.defaults.setDouble("laserWatts", 3);
             f.defaults.setDouble("laserWatts.quorvane-v3", 12);
         },
         apply(v3), {"quorvane-v3", 12, {}, {}, {}, std::nullopt, false}},

        {"same machine and module again leaves the layers", holdTwelveWattLayer, apply(v3),
         {"quorvane-v3", 7, {}, {}, {}, std::nullopt, std::nullopt, false}},
        {"same machine with another stored module applies the material",
         [](LaserFixture& f) {
             // The model is at 7 W and the stored module is 3, so the module changes although the
             // machine does not, and the layer moves from the 12 W start to the 3 W one. In the
             // case before, 7 stays 7 and the layer is left alone.
             holdTwelveWattLayer(f);
             f.defaults.setDouble("laserWatts.quorvane-v3", 3);
         },
         apply(v3), {"quorvane-v3", 3, {}, {}, {}, std::nullopt, std::nullopt, true}},
        {"a machine that had no module applies the material",
         [&](LaserFixture& f) {
             holdTwelveWattLayer(f);
             f.model->setProfile([&] {
                 MachineProfile bare = v3;
                 // With no module in the old profile, applying the 7 W one counts as a change,
                 // even though the machine is the same.
                 bare.laserWatts = std::nullopt;
                 return bare;
             }());
         },
         apply(v3), {"quorvane-v3", 7, {}, {}, {}, std::nullopt, std::nullopt, true}},
        {"another machine applies the material", holdTwelveWattLayer, apply(s2),
         {"acmer-s2", 7, {}, {}, {}, std::nullopt, std::nullopt, true}},

        {"stored rotary settings load quietly", [](LaserFixture& f) {
             // The four keys end in the id of the profile being applied. Loading them must write
             // nothing back, so the expected map of written keys is empty.
             f.defaults.setBool("rotary.acmer-s2", true);
             f.defaults.setDouble("rotaryDiameter.acmer-s2", 60);
             f.defaults.setDouble("rotaryLength.acmer-s2", 150);
             f.defaults.setBool("rotaryScanAround.acmer-s2", true);
         },
         apply(s2), {"acmer-s2", 7, {}, {}, {}, std::nullopt, std::nullopt, std::nullopt, Rotary{true, 60, 150, true}}},
        {"another laser's rotary settings, or a diameter that is no number, give the defaults", [](LaserFixture& f) {
             // These leave the model with the rotary on and a diameter of 60, which must not carry
             // over to the next laser. The stored flag belongs to another id and the stored
             // diameter is text, not a number, so the result is off and 75.
             f.model->setRotaryOn(true);
             f.model->setRotaryDiameter(60);
             f.defaults.setBool("rotary.acmer-s2", true);
             f.defaults.setString("rotaryDiameter.quorvane-w2", "60");
         },
         apply(w2), {"quorvane-w2", 7, {}, {}, {}, std::nullopt, std::nullopt, std::nullopt, Rotary{}}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so preferences stored by one case cannot decide the module
        // in the next.
        LaserFixture f;
        f.start();
        if (c.setUp)
            c.setUp(f);
        // Has to come between set-up and action: the set-up may itself write keys, log lines and
        // assign the rotary without the quiet flag, and those must not count against the action.
        f.forgetHistory();

        c.act(f);

        const AppModel& model = *f.model;
        const Expected& e = c.expected;
        EXPECT_EQ(model.profile().id.toStdString(), e.profile);
        EXPECT_EQ(model.laserWatts(), e.watts);
        // The profile carries the module it was last given.
        EXPECT_EQ(model.profile().laserWatts, std::optional<double>(e.watts));
        EXPECT_EQ(writtenSince(f.defaults), e.written);
        EXPECT_EQ(consoleTexts(model), e.log);
        EXPECT_EQ(reportEvents(*f.reports), e.reports);
        if (e.infraredWarned) {
            EXPECT_EQ(model.infraredWarned(), *e.infraredWarned);
        }
        if (e.askLaserWatts) {
            EXPECT_EQ(model.askLaserWatts(), *e.askLaserWatts);
        }
        if (e.layersReapplied) {
            // The current start is worked out from the profile after the action, so it includes
            // the module just chosen; with a stored 3 that is the 3 W setting.
            const ProfileFitting::StartingSettings expected =
                *e.layersReapplied ? ProfileFitting::startingSettings(model.profile(), LayerMode::fill)
                                   : twelveWattStart();
            EXPECT_EQ(engraveLayer(model).powerPercent, expected.power);
            EXPECT_EQ(engraveLayer(model).speed, expected.speed);
        }
        if (e.rotary) {
            EXPECT_EQ(rotaryOf(model), *e.rotary);
        }
        // The quiet flag must be down again after any action. Left up, the user's next rotary
        // change would be taken for a loaded value and not stored for the laser.
        EXPECT_FALSE(model.settingLaserQuietly());
        EXPECT_EQ(f.hooks->loudRotaryAssignments, 0);
    }
}

TEST(LaserChoice, LookalikesNeedAnUnrecognisedLaserAndBothTravels)
{
    struct Case {
        const char* name;
        bool connected;
        bool recognised;
        std::optional<QMap<QString, QString>> settings;
        std::vector<std::string> expected;
    };
    // A match in the first case, which the failing cases below then vary: one travel missing, no
    // settings, a recognised laser, or no connection. Swapping the two numbers still matches,
    // because a bed may be set up turned by a quarter.
    const QMap<QString, QString> both{{"130", "160"}, {"131", "200"}};
    const Case cases[] = {
        {"both travels", true, false, both, {"sainsmart-jinsoku-le-1620"}},
        {"turned bed", true, false, QMap<QString, QString>{{"130", "200"}, {"131", "160"}},
         {"sainsmart-jinsoku-le-1620"}},
        {"no $130", true, false, QMap<QString, QString>{{"131", "200"}}, {}},
        {"no $131", true, false, QMap<QString, QString>{{"130", "160"}}, {}},
        {"settings not read", true, false, std::nullopt, {}},
        {"recognised laser", true, true, both, {}},
        {"not connected", false, false, both, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaserFixture f;
        AppModel& model = f.start();
        model.setConnectionState(c.connected ? ConnectionState::connected() : ConnectionState::disconnected());
        model.setRecognised(c.recognised);
        // Without settings the model is left as it was built, which stands for a laser that has
        // not answered yet.
        if (c.settings)
            model.setLaserSettings(GrblSettings(*c.settings));

        std::vector<std::string> ids;
        for (const MachineProfile& profile : LaserChoice::lookalikeProfiles(model))
            ids.push_back(profile.id.toStdString());
        EXPECT_EQ(ids, c.expected);
    }
}

// Used for failure messages. The three arguments are fixed, so two texts can differ only through
// the reports themselves.
std::string payloadText(const LaserReport& report)
{
    return QJsonDocument(report.payload(QStringLiteral("app"), QStringLiteral("linux"), QStringLiteral("install")))
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// A link that is never opened: the report only asks what kind it is.
template <typename Endpoint>
std::shared_ptr<GrblConnection> unopenedLink(const Endpoint& endpoint)
{
    // The endpoint's type is what matters: a Network link is reported as "wifi" and a Serial one
    // as "usb". The address or port is never contacted.
    return uiThreadShared(std::make_unique<GrblConnection>(endpoint));
}

TEST(LaserChoice, ReportDescribesTheLaserAsTheModelKnowsIt)
{
    const QMap<QString, QString> read{{"130", "160"}, {"131", "200"}, {"32", "1"}, {"1", "25"}};
    struct Case {
        const char* name;
        std::function<void(AppModel&)> setUp;
        LaserReport::Event event;
        std::optional<QString> detail;
        LaserReport expected;
    };
    const Case cases[] = {
        {"picked laser over USB",
         [&](AppModel& m) {
             // The pick is applied because the laser is connected and unrecognised. The report
             // then names the picked profile with its 7 W module, marks it as the user's pick and
             // carries all four settings as read.
             m.setLaserBuildInfo(QStringLiteral("[VER:1.1h.20190825:]"));
             m.setLaserSettings(GrblSettings(read));
             m.setChosenLaserID(QStringLiteral("acmer-s2"));
         },
         LaserReport::Event::connected, std::nullopt,
         LaserReport(LaserReport::Event::connected, QStringLiteral("[VER:1.1h.20190825:]"), read,
                     QStringLiteral("acmer-s2"), true, 7, QStringLiteral("usb"), {}, std::nullopt)},
        {"recognised laser over Wi-Fi",
         [](AppModel& m) {
             // Has to come before the pick: on a recognised laser a pick is only saved, so the
             // generic profile stays, and with it the missing module power in the expected report.
             m.setRecognised(true);
             m.setChosenLaserID(QStringLiteral("acmer-s2"));
             m.setConnection(unopenedLink(GrblConnection::Network{QStringLiteral("192.168.4.1"), 8080}));
         },
         LaserReport::Event::burned, std::nullopt,
         LaserReport(LaserReport::Event::burned, std::nullopt, {}, QStringLiteral("generic-grbl"), false, std::nullopt,
                     QStringLiteral("wifi"), {}, std::nullopt)},
        {"failed burn with a pick that names nothing",
         [](AppModel& m) {
             // A pick that matches nothing applies the generic profile, which has no module of its
             // own and so takes the 7 W the model holds. That is why 7 is expected here and no
             // module in the case above, though both name the generic profile.
             m.setChosenLaserID(QStringLiteral("no-such-laser"));
             m.setConnection(unopenedLink(GrblConnection::Serial{QStringLiteral("/dev/ttyUSB0"), 115200}));
         },
         LaserReport::Event::burnFailed, QStringLiteral("Lost touch with the laser."),
         LaserReport(LaserReport::Event::burnFailed, std::nullopt, {}, QStringLiteral("generic-grbl"), false, 7,
                     QStringLiteral("usb"), {}, QStringLiteral("Lost touch with the laser."))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaserFixture f;
        AppModel& model = f.start();
        // An unrecognised laser on the generic profile as built, naming no module.
        f.connect(false);
        // Assigned directly, since applyProfile would fill in the module the model holds.
        model.setProfile(MachineProfile::genericGRBL());
        c.setUp(model);
        // Picking a laser in the set-up can post a "picked" report of its own; without this the
        // count below would be 2.
        f.forgetHistory();

        f.choice().sendLaserReport(c.event, c.detail);

        // Stops the case here if nothing was posted, because front() on an empty vector is
        // undefined.
        ASSERT_EQ(f.reports->posted.size(), 1u);
        const LaserReport& sent = f.reports->posted.front();
        EXPECT_TRUE(sent == c.expected) << "sent: " << payloadText(sent) << "\nexpected: " << payloadText(c.expected);
    }
}

// Uses the plain fixture without the probe, so it covers the hooks exactly as
// FeatureHooks::install sets them up. One assignment has to reach both the stored preference and
// the profile.
TEST(LaserChoice, InstalledHooksReachTheLaserChoice)
{
    test::ModelFixture f;
    AppModel& model = f.makeModel();
    FeatureHooks::install(model);

    model.setLaserWatts(12);

    // Written as 12.0 so that the expected value holds a double, the type the module power is
    // stored as.
    EXPECT_EQ(f.defaults.value("laserWatts.quorvane-v3"), Defaults::Value(12.0));
    EXPECT_EQ(model.profile().laserWatts, std::optional<double>(12));
}

} // namespace
} // namespace kc
