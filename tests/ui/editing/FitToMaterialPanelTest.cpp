// The fit-to-material form offscreen on a model: its settings and their units, the size it shows,
// the scope choice, the result lines and the numbers its fields take.
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/ui/canvas/CanvasView.h"
#include "app/ui/canvas/ZoomBar.h"
#include "app/ui/editing/FitToMaterialPanel.h"
#include "tests/model/editing/EditingFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::EditingFixture;

// Numbers in the fields as a user in this locale writes them.
class LocaleScope {
public:
    // `previous_` is built before this body runs, and a QLocale made without arguments is the
    // default of that moment. It therefore holds the locale from before the change.
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    // Scopes may be nested, as the German one is below, but have to end in the reverse order of
    // their making, which local variables do by themselves.
    ~LocaleScope() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// Numbers are written the American way in each test, whatever the machine's own locale, so texts
// such as "101.6" can be compared. The locale is set with the fixture, thus before a test builds
// its panel.
struct FitFixture : EditingFixture {
    LocaleScope locale{QLocale(QLocale::English, QLocale::UnitedStates)};

    // Five 101.6 × 50.8 mm items side by side.
    void fiveItems()
    {
        // The items start 110 mm apart at x = 10, 120, 230, 340 and 450, which leaves 8.4 mm
        // between neighbours.
        std::vector<JobItem> items;
        for (int i = 0; i < 5; ++i)
            items.push_back(item(10 + i * 110.0, 10, 101.6, 50.8));
        design(items);
    }

    void select(std::initializer_list<std::size_t> indices) { Selection(app).selectItems(ids(indices)); }
};

// Selecting first makes the new text replace the old. Key clicks go through the field as a user's
// typing does, with the signals for edited text that setText() does not send.
void typeInto(QLineEdit& field, const QString& text)
{
    field.selectAll();
    QTest::keyClicks(&field, text);
}

TEST(FitToMaterialPanel, ANewUserSeesFourByFourInchesAndTheUnitConverts)
{
    FitFixture f;
    FitToMaterialPanel panel(f.app);
    EXPECT_EQ(panel.widthField().text(), "4");
    EXPECT_EQ(panel.heightField().text(), "4");
    EXPECT_TRUE(panel.inchesSegment().isChecked());
    EXPECT_TRUE(panel.showMaterialToggle().isChecked());

    QTest::mouseClick(&panel.millimetresSegment(), Qt::LeftButton);
    EXPECT_EQ(panel.widthField().text(), "101.6");
    EXPECT_EQ(panel.heightField().text(), "101.6");
    // The panel keeps its settings in the defaults, so the choice of unit and the converted sizes
    // are checked there as well as in the fields.
    EXPECT_EQ(f.defaults.boolObject(QStringLiteral("materialInches")), false);
    QTest::mouseClick(&panel.inchesSegment(), Qt::LeftButton);
    EXPECT_EQ(panel.widthField().text(), "4");
    EXPECT_EQ(f.defaults.numberObject(QStringLiteral("materialW")), 4.0);

    // 100 × 50 mm becomes 3.9 × 2 in.
    panel.setInches(false);
    f.defaults.setDouble(QStringLiteral("materialW"), 100);
    f.defaults.setDouble(QStringLiteral("materialH"), 50);
    panel.setInches(true);
    EXPECT_EQ(panel.widthField().text(), "3.9");
    EXPECT_EQ(panel.heightField().text(), "2");
}

TEST(FitToMaterialPanel, TheScopeShowsWhileSomeButNotAllItemsAreSelected)
{
    struct Case {
        std::vector<std::size_t> selected;
        bool scope;
        const char* label;
    };
    // Some of the five items, none, and all of them: only the first leaves a choice between the
    // selection and the whole design.
    const Case cases[] = {
        {{1, 3}, true, "Selected now"},
        {{}, false, "Design now"},
        {{0, 1, 2, 3, 4}, false, "Design now"},
    };
    for (const Case& c : cases) {
        FitFixture f;
        f.fiveItems();
        ItemIDs chosen;
        for (const std::size_t index : c.selected)
            chosen.insert(f.idAt(index));
        Selection(f.app).selectItems(chosen);
        FitToMaterialPanel panel(f.app);
        // The panel itself is never shown here, so isVisible() would be false in each case.
        // isVisibleTo() asks whether the picker would show if the panel did.
        EXPECT_EQ(panel.scopePicker().isVisibleTo(&panel), c.scope) << c.label;
        EXPECT_EQ(panel.sizeLabel().text(), c.label);
        if (c.scope) {
            EXPECT_TRUE(panel.selectedSegment().isChecked());
            // Items 1 and 3 span 101.6 + 110 × 2 mm.
            EXPECT_EQ(panel.sizeValue().text(), "12.7 × 2.0 in");
            QTest::mouseClick(&panel.wholeDesignSegment(), Qt::LeftButton);
            EXPECT_EQ(panel.sizeLabel().text(), "Design now");
            EXPECT_FALSE(panel.fittingSelection());
        }
    }
}

TEST(FitToMaterialPanel, TheCurrentSizeIsWrittenInTheChosenUnit)
{
    FitFixture f;
    f.design({f.item(10, 10, 101.6, 50.8)});
    FitToMaterialPanel panel(f.app);
    // This label keeps one decimal in inches, "4.0", where the fields write "4". In millimetres it
    // rounds to whole numbers: 101.6 to 102 and 50.8 to 51.
    EXPECT_EQ(panel.sizeValue().text(), "4.0 × 2.0 in");
    panel.setInches(false);
    EXPECT_EQ(panel.sizeValue().text(), "102 × 51 mm");
    EXPECT_EQ(FitToMaterialPanel::lengthText(101.6, true), "4.0");
    EXPECT_EQ(FitToMaterialPanel::lengthText(101.6, false), "102");
}

TEST(FitToMaterialPanel, FittingSaysWhatItFittedTo)
{
    FitFixture f;
    f.design({f.item(10, 10, 50, 50)});
    FitToMaterialPanel panel(f.app);
    EXPECT_FALSE(panel.resultText().isVisibleTo(&panel));
    QTest::mouseClick(&panel.fitButton(), Qt::LeftButton);
    EXPECT_EQ(panel.resultText().text(), "Fits your 4 × 4 in material, with a ⅛ in border");
    EXPECT_TRUE(panel.resultText().isVisibleTo(&panel));
    // 4 in less a 4 mm border each side, and the material's outline beside it.
    const auto& items = f.app.document().items;
    // Found by name, because fitting adds the material's outline as an item of its own and a fixed
    // index could mean either.
    const auto shape = std::find_if(items.begin(), items.end(), [](const JobItem& it) { return it.name == "Shape"; });
    ASSERT_NE(shape, items.end());
    // A square on a square material: 101.6 − 8 leaves 93.6 mm for the width.
    EXPECT_NEAR(shape->width, 101.6 - 8, 1e-6);
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const JobItem& it) { return it.name == "Material"; }));

    panel.setInches(false);
    QTest::mouseClick(&panel.fitButton(), Qt::LeftButton);
    EXPECT_EQ(panel.resultText().text(), "Fits your 101.6 × 101.6 mm material, with a 4 mm border");
}

TEST(FitToMaterialPanel, AMaterialTakenTheOtherWayRoundIsNamedSo)
{
    FitFixture f;
    // The design stands upright, 20 × 60, while the material is entered lying, 6 × 2 in. Fitting
    // turns the material, so the text names it as 2 × 6.
    f.design({f.item(10, 10, 20, 60)});
    f.defaults.setDouble(QStringLiteral("materialW"), 6);
    f.defaults.setDouble(QStringLiteral("materialH"), 2);
    FitToMaterialPanel panel(f.app);
    panel.fit();
    EXPECT_TRUE(f.app.fitTurnedMaterial());
    EXPECT_EQ(panel.resultText().text(), "Fits your 2 × 6 in (turned the other way round) material, with a ⅛ in border");
}

TEST(FitToMaterialPanel, TheWorkAreaHoldingTheFitBackIsShownInOrange)
{
    struct Case {
        bool inches;
        double side;
        const char* text;
    };
    // The same limit in both units. The work area of 150 × 200 mm is 5.9 × 7.9 in, and a 16 in
    // piece is 406.4 mm a side, so both pieces are larger than the area in each direction.
    const Case cases[] = {
        {false, 400, "As big as your laser can burn (150 × 200 mm). Centre it on your 400 × 400 mm piece."},
        {true, 16, "As big as your laser can burn (5.9 × 7.9 in). Centre it on your 16 × 16 in piece."},
    };
    for (const Case& c : cases) {
        FitFixture f;
        f.setWorkArea(150, 200);
        f.design({f.item(10, 10, 20, 20)});
        f.defaults.setBool(QStringLiteral("materialInches"), c.inches);
        f.defaults.setDouble(QStringLiteral("materialW"), c.side);
        f.defaults.setDouble(QStringLiteral("materialH"), c.side);
        FitToMaterialPanel panel(f.app);
        panel.fit();
        EXPECT_EQ(panel.resultText().text(), c.text);
    }
}

TEST(FitToMaterialPanel, ZeroDisablesFitAndReturnFits)
{
    FitFixture f;
    f.design({f.item(10, 10, 50, 50)});
    FitToMaterialPanel panel(f.app);
    typeInto(panel.widthField(), QStringLiteral("0"));
    EXPECT_FALSE(panel.fitButton().isEnabled());
    const Document before = f.app.document();
    // Return reaches the field even while the button is disabled, so the rule against a size of
    // zero has to hold for the key as well.
    QTest::keyClick(&panel.widthField(), Qt::Key_Return);
    EXPECT_EQ(f.app.document(), before);

    typeInto(panel.widthField(), QStringLiteral("3"));
    EXPECT_TRUE(panel.fitButton().isEnabled());
    QTest::keyClick(&panel.widthField(), Qt::Key_Return);
    EXPECT_NE(f.app.document(), before);
    EXPECT_EQ(panel.resultText().text(), "Fits your 3 × 4 in material, with a ⅛ in border");
}

TEST(FitToMaterialPanel, FieldsTakeOnlyFiniteNumbersInTheUsersLocale)
{
    FitFixture f;
    f.design({f.item(10, 10, 50, 50)});
    FitToMaterialPanel panel(f.app);
    // Qt's number parsing reads "inf" and "nan" as numbers, so a field that only asked whether the
    // text parses would take them. The width stays at the last good value, 4.
    for (const char* bad : {"inf", "nan", "-inf", "abc"}) {
        typeInto(panel.widthField(), QString::fromLatin1(bad));
        EXPECT_EQ(panel.materialWidth(), 4) << bad;
    }
    // Sent by hand, because the panel is not shown and its field does not lose the focus as it
    // would for a user.
    emit panel.widthField().editingFinished();
    EXPECT_EQ(panel.widthField().text(), "4") << "the last good value comes back";

    // The second panel is made after the change of locale and so works with the German decimal
    // comma: "2,5" is read as 2.5 and written back with the comma.
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    FitToMaterialPanel local(f.app);
    typeInto(local.heightField(), QStringLiteral("2,5"));
    EXPECT_EQ(local.materialHeight(), 2.5);
    emit local.heightField().editingFinished();
    EXPECT_EQ(local.heightField().text(), "2,5");
}

TEST(FitToMaterialPanel, TheZoomBarsFitButtonOpensItWhileTheDesignHasItems)
{
    FitFixture f;
    f.design({});
    CanvasView canvas(f.app);
    canvas.resize(800, 600);
    canvas.show();
    QToolButton& fit = canvas.zoomBar().fitButton();
    EXPECT_FALSE(fit.isEnabled());
    EXPECT_EQ(fit.toolTip(), "Fit the whole design to your material (e.g. a 4-inch coaster)");
    // The canvas is already open when the item arrives, so the button has to follow the change of
    // the design, not just its state at the start.
    f.design({f.item(10, 10, 50, 50)});
    EXPECT_TRUE(fit.isEnabled());
    QTest::mouseClick(&fit, Qt::LeftButton);
    ASSERT_NE(canvas.zoomBar().fitPanel(), nullptr);
    EXPECT_TRUE(canvas.zoomBar().fitPanel()->isVisible());
    EXPECT_TRUE(canvas.zoomBar().fitPanel()->windowFlags().testFlag(Qt::Popup));
    // Closed here so that no popup stays open when the test ends.
    canvas.zoomBar().fitPanel()->close();
}

} // namespace
} // namespace kc
