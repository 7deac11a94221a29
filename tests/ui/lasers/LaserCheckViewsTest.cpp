// The laser-check views offscreen on a model, driven by clicks and keys.
#include "LaserCore/machine/GrblSettings.h"
#include "LaserCore/profiles/MachineCatalogue.h"
#include "app/model/core/AppModel.h"
#include "app/model/lasers/LaserCheckState.h"
#include "app/model/lasers/LaserCheckWorkflow.h"
#include "app/ui/lasers/AddLaserBanner.h"
#include "app/ui/lasers/AddMyLaserForm.h"
#include "app/ui/lasers/LaserCheckStyle.h"
#include "app/ui/lasers/LaserList.h"
#include "app/ui/lasers/MyLaserSheet.h"
#include "app/ui/lasers/SentCheckRow.h"
#include "app/ui/machine/BannerStack.h"
#include "app/ui/shell/Icons.h"
#include "app/ui/shell/PresentationHost.h"
#include "tests/support/FakeWebService.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::ModelFixture;
using test::waitUntil;

const SentLaserCheck waitingCheck{"c1", "KEY-SECRET-1", "Sculpfun S9", std::nullopt, "waiting", std::nullopt, false};
const SentLaserCheck photoCheck{"c2", "KEY-SECRET-2", "Ortur LM3", QString("ABCD1234"), "needs_photo", std::nullopt, false};
const SentLaserCheck approvedCheck{"c3", "KEY-SECRET-3", "Creality Falcon", std::nullopt, "approved", std::nullopt, true};
const SentLaserCheck declinedCheck{"c4", "KEY-SECRET-4", "Longer Ray5", std::nullopt, "declined",
                                   QString("<b>Blurry</b> photo"), false};

struct Views : ModelFixture {
    Views()
    {
        makeModel();
        LaserCheckWorkflow::Services services;
        workflow = std::make_unique<LaserCheckWorkflow>(*model, services);
    }
    LaserCheckState& state() { return model->laserCheck(); }
    void connectUnrecognised(const QString& width = "400", const QString& height = "400")
    {
        model->setLaserSettings(GrblSettings(QMap<QString, QString>{{"130", width}, {"131", height}}));
        model->setRecognised(false);
        model->setConnectionState(ConnectionState::connected());
    }
    std::unique_ptr<LaserCheckWorkflow> workflow;
};

QStringList allTexts(const QWidget& root)
{
    QStringList texts;
    for (const QLabel* label : root.findChildren<QLabel*>())
        texts.append(label->text());
    for (const QLineEdit* edit : root.findChildren<QLineEdit*>())
        texts.append(edit->text());
    return texts;
}

// --- Sent checks ---

TEST(SentCheckRow, ShowsEachStatusAndNeverTheKey)
{
    ModelFixture fixture;
    struct Case {
        SentLaserCheck check;
        QString status;
        bool code;
        bool note;
    };
    const Case cases[] = {
        {waitingCheck, "Sent. We check every one by hand, usually within a few days.", false, false},
        {photoCheck, "Waiting for your photo", true, false},
        {approvedCheck, "Added to the list. Thank you!", false, false},
        {declinedCheck, "We couldn’t add it from this check.", false, true},
        {SentLaserCheck{"c5", "K5", "X", std::nullopt, "needs_photo", std::nullopt, false}, "Waiting for your photo", false,
         false},
        {SentLaserCheck{"c6", "K6", "X", std::nullopt, "declined", std::nullopt, false},
         "We couldn’t add it from this check.", false, false},
        {SentLaserCheck{"c7", "K7", "X", std::nullopt, "queued", std::nullopt, false},
         "Sent. We check every one by hand, usually within a few days.", false, false},
    };
    for (const Case& c : cases) {
        SentCheckRow row(c.check, fixture.defaults);
        row.show();
        const QStringList texts = allTexts(row);
        EXPECT_TRUE(texts.contains(c.status)) << c.check.id.toStdString();
        EXPECT_TRUE(texts.contains("Your " + c.check.laser + " check"));
        EXPECT_TRUE(texts.contains(c.check.id));
        EXPECT_EQ(row.findChild<PhotoCodeView*>() != nullptr, c.code) << c.check.id.toStdString();
        EXPECT_EQ(texts.contains("<b>Blurry</b> photo"), c.note) << c.check.id.toStdString();
        for (const QString& text : texts)
            EXPECT_FALSE(text.contains(c.check.key)) << c.check.id.toStdString();
        for (const QLabel* label : row.findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
}

TEST(SentCheckRow, TheIdCanBeSelected)
{
    ModelFixture fixture;
    SentCheckRow row(waitingCheck, fixture.defaults);
    const auto labels = row.findChildren<QLabel*>();
    const auto id = std::find_if(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "c1"; });
    ASSERT_NE(id, labels.end());
    EXPECT_TRUE((*id)->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(PhotoCodeView, GroupsTheCodeAndShowsASharpCode)
{
    EXPECT_EQ(PhotoCodeView::grouped("ABCD1234"), "ABCD-1234");
    EXPECT_EQ(PhotoCodeView::grouped("AB"), "AB-");
    EXPECT_EQ(PhotoCodeView::grouped("ABCD"), "ABCD-");

    ModelFixture fixture;
    fixture.defaults.setString("webServiceURL", "https://service.example");
    PhotoCodeView view("ABCD1234", fixture.defaults);
    ASSERT_NE(view.qrLabel(), nullptr);
    EXPECT_EQ(view.qrLabel()->pixmap().size(), QSize(122, 122));
    const QStringList texts = allTexts(view);
    EXPECT_TRUE(texts.contains("ABCD-1234"));
    EXPECT_TRUE(texts.contains("Send the photo from your phone: scan this, or go to service.example/photo and enter"))
        << texts.join(" | ").toStdString();
}

// --- Laser lists ---

TEST(BuiltInLasers, NothingConnected)
{
    Views views;
    BuiltInLasersView list(*views.model);
    BuiltInLaserRow* v3 = list.row(MachineCatalogue::quorvaneV3().id);
    ASSERT_NE(v3, nullptr);
    EXPECT_EQ(v3->symbolName(), "checkmark.circle.fill");
    EXPECT_EQ(v3->badge(), "Detected automatically");
    QTest::mouseClick(v3, Qt::LeftButton);
    EXPECT_EQ(views.model->chosenLaserID(), std::nullopt);

    BuiltInLaserRow* other = nullptr;
    for (BuiltInLaserRow* row : list.rows()) {
        if (row->selectable())
            other = row;
        EXPECT_NE(row->badge(), "Looks like yours");
    }
    ASSERT_NE(other, nullptr);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(views.model->chosenLaserID(), other->id());
    EXPECT_EQ(other->symbolName(), "largecircle.fill.circle");
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(views.model->chosenLaserID(), std::nullopt);
    EXPECT_EQ(other->symbolName(), "circle");
}

TEST(BuiltInLasers, AnUnrecognisedLaserMakesEveryRowSelectableAndMarksLookAlikes)
{
    Views views;
    BuiltInLasersView list(*views.model);
    views.connectUnrecognised("400", "400");
    BuiltInLaserRow* s2 = list.row(MachineCatalogue::acmerS2().id);
    ASSERT_NE(s2, nullptr);
    EXPECT_TRUE(s2->selectable());
    EXPECT_EQ(s2->badge(), "Detected automatically");
    int lookalikes = 0;
    for (BuiltInLaserRow* row : list.rows())
        lookalikes += row->badge() == "Looks like yours";
    EXPECT_GT(lookalikes, 0);
}

TEST(LaserList, SentChecksSitBetweenTheListAndTheBoxAndKeepTheirRows)
{
    Views views;
    views.state().setSent({waitingCheck});
    LaserList list(*views.model, *views.workflow);
    ASSERT_EQ(list.sentRows().size(), 1);
    SentCheckRow* first = list.sentRows().front();
    views.state().setSent({photoCheck, waitingCheck});
    ASSERT_EQ(list.sentRows().size(), 2);
    EXPECT_EQ(list.sentRows().at(0)->sent().id, "c2");
    EXPECT_EQ(list.sentRows().at(1), first) << "kept, not rebuilt";
    EXPECT_FALSE(list.connectedLabel()->isVisibleTo(&list));

    views.model->setConnectionState(ConnectionState::connected());
    EXPECT_TRUE(list.connectedLabel()->isVisibleTo(&list));
    EXPECT_EQ(LaserList::connectedText(MachineCatalogue::quorvaneV3()), "Connected: Quorvane V3, 150 × 200 mm bed");
}

TEST(LaserList, AddMyLaserOpensTheFormAndReadsOnlyOnce)
{
    Views views;
    LaserList list(*views.model, *views.workflow);
    views.state().setSettings({{"130", "300"}});
    QTest::mouseClick(list.addButton(), Qt::LeftButton);
    EXPECT_TRUE(views.state().adding());
    EXPECT_FALSE(views.state().reading());
}

// --- Form ---

TEST(AddMyLaserForm, ABrandsRefreshNeverChangesTheBrand)
{
    Views views;
    views.state().setBrand("Ortur");
    AddMyLaserForm form(*views.model, *views.workflow);
    EXPECT_EQ(form.brandPicker()->currentText(), "Ortur");
    views.state().setBrands({"Sculpfun", "Creality"});
    EXPECT_EQ(views.state().brand(), "Ortur");
    EXPECT_EQ(form.brandPicker()->currentText(), "Ortur") << "a brand not offered is still shown";
    EXPECT_EQ(form.brandPicker()->itemText(0), "Choose…");

    views.state().setBrand("");
    EXPECT_EQ(form.brandPicker()->currentText(), "Choose…");
    form.brandPicker()->activated(2);
    EXPECT_EQ(views.state().brand(), "Creality");
}

TEST(AddMyLaserForm, EditsWriteBackAndTheStateIsPushedOnlyWhenItDiffers)
{
    Views views;
    AddMyLaserForm form(*views.model, *views.workflow);
    form.show();
    form.modelField()->setFocus();
    QTest::keyClicks(form.modelField(), "S9 Pro");
    EXPECT_EQ(views.state().modelName(), "S9 Pro");
    form.modelField()->setCursorPosition(2);
    views.state().setModelName("S9 Pro");
    EXPECT_EQ(form.modelField()->cursorPosition(), 2);
    views.state().setWatts("5,5");
    EXPECT_EQ(form.wattsField()->text(), "5,5");
    QTest::keyClicks(form.notesField(), "line");
    EXPECT_EQ(views.state().notes(), "line");
}

TEST(AddMyLaserForm, TheHintSaysWhatIsMissing)
{
    Views views;
    AddMyLaserForm form(*views.model, *views.workflow);
    EXPECT_EQ(form.hintLabel()->text(), "Read the laser’s settings first");
    views.state().setSettings({{"130", "300"}});
    views.state().setBrand("Creality");
    views.state().setModelName("   ");
    EXPECT_EQ(form.hintLabel()->text(), "Tell us which laser it is");
    views.state().setBurnedCard(true);
    EXPECT_EQ(form.hintLabel()->text(), "Tell us which laser it is");
    EXPECT_FALSE(form.sendButton()->isEnabled());
    views.state().setModelName("Falcon");
    views.state().setBurnedCard(false);
    EXPECT_EQ(form.hintLabel()->text(), "Burn the test card first");
    QTest::mouseClick(form.burnedToggle(), Qt::LeftButton);
    EXPECT_TRUE(views.state().burnedCard());
    EXPECT_TRUE(form.hintLabel()->isHidden());
    EXPECT_TRUE(form.sendButton()->isEnabled());
    views.state().setSending(true);
    EXPECT_TRUE(form.hintLabel()->isHidden());
    EXPECT_FALSE(form.sendButton()->isEnabled());
}

TEST(AddMyLaserForm, StepOneFollowsTheLaser)
{
    Views views;
    AddMyLaserForm form(*views.model, *views.workflow);
    EXPECT_EQ(form.stepOneFace(), 3);
    views.model->setConnectionState(ConnectionState::connected());
    EXPECT_EQ(form.stepOneFace(), 2);
    views.model->setIsBusy(true);
    EXPECT_FALSE(form.readButton()->isEnabled());
    views.model->setIsBusy(false);
    views.state().setReading(true);
    EXPECT_EQ(form.stepOneFace(), 0);
    views.state().setReading(false);
    views.state().setSettings({{"130", "300"}});
    views.state().setReadError(QString("Couldn’t read the laser’s settings: <i>x</i>"));
    EXPECT_EQ(form.stepOneFace(), 1);
    EXPECT_TRUE(form.readAgainButton()->isEnabled());
    EXPECT_EQ(form.readErrorLabel()->text(), "Couldn’t read the laser’s settings: <i>x</i>");
    views.model->setConnectionState(ConnectionState::disconnected());
    EXPECT_EQ(form.stepOneFace(), 1);
    EXPECT_FALSE(form.readAgainButton()->isEnabled());
}

TEST(AddMyLaserForm, MeasurementsFollowTheBurnedCardAndTheExpectedStrip)
{
    Views views;
    AddMyLaserForm form(*views.model, *views.workflow);
    EXPECT_FALSE(form.measurements()->isVisibleTo(&form));
    views.state().setBurnedCard(true);
    EXPECT_TRUE(form.measurements()->isVisibleTo(&form));
    EXPECT_FALSE(form.stripRow()->isVisibleTo(&form));
    views.state().setExpectedStrip(27.25);
    EXPECT_TRUE(form.stripRow()->isVisibleTo(&form));
    EXPECT_EQ(form.stripField()->placeholderText(), "27.3");
    EXPECT_TRUE(allTexts(form).contains("mm (should be 27.3)"));
    views.state().setExpectedStrip(30.0);
    EXPECT_EQ(form.stripField()->placeholderText(), "30");
    EXPECT_EQ(form.cardButton()->text(), "Put the test card on the bed");
    views.state().setCardLoaded(true);
    EXPECT_EQ(form.cardButton()->text(), "Put the test card on the bed again");
    views.state().setPhoto(QByteArray("x"));
    EXPECT_EQ(form.photoButton()->text(), "Choose a different photo…");
}

TEST(AddMyLaserForm, BackKeepsEverything)
{
    Views views;
    views.state().setAdding(true);
    AddMyLaserForm form(*views.model, *views.workflow);
    QTest::keyClicks(form.modelField(), "A10");
    QTest::mouseClick(form.backButton(), Qt::LeftButton);
    EXPECT_FALSE(views.state().adding());
    EXPECT_EQ(views.state().modelName(), "A10");
}

// --- Symbols ---

TEST(LaserCheckStyle, ATintedFilledSymbolKeepsItsWhiteMark)
{
    Icons::installFallbackTheme();
    const QImage image = LaserCheckStyle::symbolPixmap("checkmark.circle.fill", 16, LaserCheckStyle::green()).toImage();
    ASSERT_FALSE(image.isNull());
    int tinted = 0;
    int white = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() < 255)
                continue;
            if (colour.rgb() == LaserCheckStyle::green().rgb())
                ++tinted;
            else if (qGray(colour.rgb()) >= 224)
                ++white;
        }
    }
    EXPECT_GT(tinted, 0);
    EXPECT_GT(white, 0) << "the tick survives the tint";
}

// --- Sheet and hooks ---

TEST(MyLaserSheet, ShowsTheFaceOfAddingAndSwitchesAtOnce)
{
    Views views;
    bool closed = false;
    MyLaserSheet sheet(*views.model, *views.workflow, [&] { closed = true; });
    EXPECT_EQ(sheet.title()->text(), "My laser");
    EXPECT_NE(qobject_cast<LaserList*>(sheet.body()), nullptr);
    views.state().setAdding(true);
    EXPECT_EQ(sheet.title()->text(), "Add my laser");
    EXPECT_NE(qobject_cast<AddMyLaserForm*>(sheet.body()), nullptr);
    EXPECT_EQ(sheet.width(), 560);
    QTest::mouseClick(sheet.closeButton(), Qt::LeftButton);
    EXPECT_TRUE(closed);
}

TEST(MyLaserSheet, AFailedSendKeepsItsSentenceAndTheSendButtonInView)
{
    Views views;
    views.state().setAdding(true);
    MyLaserSheet sheet(*views.model, *views.workflow, [] {});
    sheet.show();
    auto* form = qobject_cast<AddMyLaserForm*>(sheet.body());
    ASSERT_TRUE(form);
    auto* area = sheet.findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    const auto inView = [&](const QWidget* widget) {
        const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        return area->viewport()->rect().contains(shown);
    };
    // The user has scrolled down to the button and pressed it.
    ASSERT_TRUE(waitUntil([&] {
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        return inView(form->sendButton());
    }));
    const int before = area->verticalScrollBar()->maximum();
    views.state().setSendError(QStringLiteral("Couldn’t reach Kestrelcut. If you’re on the laser’s Wi-Fi, switch to your "
                                              "normal Wi-Fi (or plug the laser in by USB) and try again."));
    // Once the layout has made room for the sentence, both are in view.
    ASSERT_TRUE(waitUntil([&] { return area->verticalScrollBar()->maximum() > before; }));
    EXPECT_TRUE(waitUntil([&] { return inView(form->sendErrorLabel()) && inView(form->sendButton()); }));
}

TEST(MyLaserSheet, ClosingCancelsItsRefresh)
{
    Views views;
    auto sheet = std::make_unique<MyLaserSheet>(*views.model, *views.workflow, [] {});
    sheet->show();
    const std::shared_ptr<const CancelToken> token = sheet->refreshToken();
    ASSERT_NE(token, nullptr);
    sheet->hide();
    EXPECT_TRUE(token->isCancelled());
    sheet.reset();
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
}

TEST(MyLaserSheet, ClosingAbortsTheReplyUnderWayAndAppliesNothing)
{
    Views views;
    test::FakeWebService service;
    service.pointAt(views.defaults);
    service.lasers = {200, R"({"lasers":[{"slug":"lm3","brand":"Ortur","model":"LM3"}],"brands":["Ortur"]})",
                      "application/json"};
    service.status = {200, R"({"ok":true,"status":"approved"})", "application/json"};
    QWidget window;
    PresentationHost host(*views.model, window);
    new MyLaserHooks(window, *views.model, host, *views.workflow);
    host.start();
    // The window's own refresh runs to its end first; the sheet's is the one held.
    window.show();
    ASSERT_TRUE(waitUntil([&] { return views.state().known().front().slug == "lm3"; }));
    views.state().setKnown(LaserCheckState::builtInKnownLasers());
    views.state().setSent({waitingCheck});
    service.server().setHolding(true);

    views.model->setShowMyLaser(true);
    MyLaserSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<MyLaserSheet*>()) && sheet->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return service.server().heldCount() == 1; }));
    service.server().release();
    ASSERT_TRUE(waitUntil([&] { return service.server().heldCount() == 1; }));
    ASSERT_EQ(service.server().held(0).target, "/api/tester/status");
    ASSERT_EQ(views.state().known().front().slug, "lm3");

    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    // Well under the request's own 15 s time-out, which would close it too.
    EXPECT_TRUE(waitUntil([&] { return !service.server().heldOpen(); }, std::chrono::seconds(8)))
        << "the status request is aborted";
    service.server().release();
    EXPECT_FALSE(views.model->showMyLaser());
    EXPECT_EQ(views.state().sent(), std::vector<SentLaserCheck>{waitingCheck});
    EXPECT_FALSE(views.state().thankYou());
    EXPECT_EQ(service.requests().size(), 3);
}

TEST(MyLaserHooks, PresentsTheSheetWhileAskedAndAnEscapeLowersIt)
{
    Views views;
    QWidget window;
    PresentationHost host(*views.model, window);
    new MyLaserHooks(window, *views.model, host, *views.workflow);
    host.start();
    window.show();
    views.model->setShowMyLaser(true);
    MyLaserSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<MyLaserSheet*>()) && sheet->isVisible(); }));
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !views.model->showMyLaser(); }));
}

TEST(MyLaserHooks, TheThankYouShowsPlainTextAndAnyDismissalClearsIt)
{
    Views views;
    QWidget window;
    PresentationHost host(*views.model, window);
    auto* hooks = new MyLaserHooks(window, *views.model, host, *views.workflow);
    host.start();
    window.show();
    views.state().setThankYou(QString("Your <b>Ortur</b> is on the list."));
    ASSERT_NE(hooks->thankYouBox(), nullptr);
    EXPECT_EQ(hooks->thankYouBox()->textFormat(), Qt::PlainText);
    EXPECT_EQ(hooks->thankYouBox()->text(), "Thank you!");
    auto* message = hooks->thankYouBox()->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(message->text(), "Your <b>Ortur</b> is on the list.");
    EXPECT_GE(message->width(), 300) << "the sentence is not wrapped into a narrow column";
    views.state().setThankYou(QString("Another one"));
    EXPECT_EQ(hooks->thankYouBox()->informativeText(), "Another one");
    QTest::keyClick(hooks->thankYouBox(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !views.state().thankYou(); }));

    views.state().setThankYou(QString("Third"));
    ASSERT_TRUE(waitUntil([&] { return hooks->thankYouBox() != nullptr; }));
    hooks->thankYouBox()->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(waitUntil([&] { return !views.state().thankYou(); }));
}


TEST(MyLaserSheet, TheListFaceEndsWithItsLastItem)
{
    Views views;
    MyLaserSheet sheet(*views.model, *views.workflow, [] {});
    sheet.show();
    auto* list = qobject_cast<LaserList*>(sheet.body());
    ASSERT_NE(list, nullptr);
    QWidget* box = list->addButton()->parentWidget();
    // Many wrapped rows: their narrowest-width height must not become the list's.
    ASSERT_TRUE(waitUntil([&] { return list->height() > 0 && box->geometry().bottom() > 0; }));
    const int bottomMargin = list->layout()->contentsMargins().bottom();
    EXPECT_LE(list->height(), box->geometry().bottom() + 1 + bottomMargin + 1) << "no blank tail below the box";
    EXPECT_GE(list->height(), box->geometry().bottom() + 1);
}

// --- Pick menu and banner ---

TEST(AddLaserBanner, TheRuleIsTheBannerStacksOne)
{
    struct Case {
        const char* what;
        bool connected;
        bool recognised;
        std::optional<QString> chosen;
        bool hidden;
        bool sent;
        bool shows;
    };
    const Case cases[] = {
        {"unrecognised", true, false, std::nullopt, false, false, true},
        {"not connected", false, false, std::nullopt, false, false, false},
        {"recognised", true, true, std::nullopt, false, false, false},
        {"a model picked", true, false, MachineCatalogue::pickable().back().id, false, false, false},
        {"a stale pick", true, false, QString("gone-from-catalogue"), false, false, true},
        {"hidden", true, false, std::nullopt, true, false, false},
        {"a check sent", true, false, std::nullopt, false, true, false},
    };
    for (const Case& c : cases) {
        Views views;
        views.model->setConnectionState(c.connected ? ConnectionState::connected() : ConnectionState::disconnected());
        views.model->setRecognised(c.recognised);
        views.model->setChosenLaserID(c.chosen);
        views.model->setHideAddLaserBanner(c.hidden);
        if (c.sent)
            views.state().setSent({waitingCheck});
        EXPECT_EQ(BannerStack::showsAddLaser(*views.model), c.shows) << c.what;
    }
}

TEST(AddLaserBanner, NamesTheLookAlikesAsAlternatives)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString tail = " Pick its model, or add it in about 10 minutes so it works its best.";
    EXPECT_EQ(AddLaserBanner::text({}, english), "Which laser is this?" + tail);
    EXPECT_EQ(AddLaserBanner::text({"A"}, english), "Which laser is this? Its bed matches the A." + tail);
    EXPECT_EQ(AddLaserBanner::text({"A", "B"}, english), "Which laser is this? Its bed matches the A or B." + tail);
    EXPECT_EQ(AddLaserBanner::text({"A", "B", "C"}, english),
              "Which laser is this? Its bed matches the A, B, or C." + tail);
}

TEST(AddLaserBanner, ButtonsOpenTheFormAndHideTheRow)
{
    Views views;
    views.connectUnrecognised("1", "1");
    AddLaserBanner banner(*views.model, *views.workflow);
    EXPECT_EQ(banner.textLabel()->textFormat(), Qt::PlainText);
    QTest::mouseClick(banner.addButton(), Qt::LeftButton);
    EXPECT_TRUE(views.state().adding());
    EXPECT_TRUE(views.model->showMyLaser());
    QTest::mouseClick(banner.hideButton(), Qt::LeftButton);
    EXPECT_TRUE(views.model->hideAddLaserBanner());
}

TEST(PickLaserMenu, OneSectionPerBrandWhereItFirstOccursAndLookAlikesFirst)
{
    Views views;
    auto profile = [](const char* id, const char* name) {
        MachineProfile made = MachineCatalogue::quorvaneV3();
        made.id = id;
        made.displayName = name;
        return made;
    };
    const std::vector<MachineProfile> list{profile("a1", "Alpha One"), profile("b1", "Beta One"),
                                           profile("a2", "Alpha Two")};
    QMenu menu;
    PickLaserMenu::fill(menu, *views.model, list);
    QStringList shown;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        shown.append((action->isEnabled() ? "" : "# ") + action->text());
    }
    EXPECT_EQ(shown, (QStringList{"# Alpha", "Alpha One", "Alpha Two", "# Beta", "Beta One"}));

    views.connectUnrecognised("400", "400");
    QMenu withLookalikes;
    PickLaserMenu::fill(withLookalikes, *views.model);
    ASSERT_FALSE(withLookalikes.actions().isEmpty());
    EXPECT_EQ(withLookalikes.actions().front()->text(), "Looks like yours");
    EXPECT_FALSE(withLookalikes.actions().front()->isEnabled());
    QAction* lookalike = withLookalikes.actions().at(1);
    const QString name = lookalike->text();
    int times = 0;
    for (QAction* action : withLookalikes.actions())
        times += action->text() == name;
    EXPECT_EQ(times, 2);
    lookalike->trigger();
    ASSERT_TRUE(views.model->chosenLaserID().has_value());
    EXPECT_EQ(MachineCatalogue::pickable(*views.model->chosenLaserID())->displayName, name);
}

} // namespace
} // namespace kc
