/*
 * Runs frames against the fake controller and compares the lines it received with what the
 * generator gives for the expected outline. Covered are the shift that makes up for the aim
 * offset, the limits of the bed, the parking move, the return to the head on a rotary, and the
 * refusal of a faint frame when laser mode is off. Each test sets up the model, starts the frame
 * and waits for idle before it reads the lines.
 */
#include "LaserCore/machine/GrblStreamer.h"
#include "app/model/editing/DesignBounds.h"
#include "tests/model/machine/MachineBench.h"

namespace kc {
namespace {

using test::FakeGrbl;
using test::MachineBench;

// Passes the lines through the streamer's own preparation, so that expected and received lines
// have the same form.
QStringList asList(const GCodeLines& lines)
{
    QStringList list;
    for (std::string_view line : GrblStreamer::prepared(lines))
        list.append(QString::fromUtf8(line.data(), qsizetype(line.size())));
    return list;
}

// A 10 mm square on the line layer at (x, y), on `sheet`.
JobItem lineSquare(const Document& design, double x, double y, double width = 10, std::optional<int> sheet = 1)
{
    JobItem item = test::square(design, x, y);
    // Takes the design's second layer as the line layer, so the document passed in needs at least
    // two.
    item.layerID = design.layers[1].id;
    item.width = width;
    item.sheet = sheet;
    return item;
}

// The generic laser's work area is 200 × 200 mm.
TEST(FrameRun, ALaserOffFrameIsShiftedAgainstTheAimOffsetWithinTheBedAndParksOverTheMiddle)
{
    struct Case {
        const char* name;
        Point2 aim;
        bool faint;
        double x;                   // of the framed square
        // Not traced, as the sheet filter leaves it out, yet it still counts when the shift is
        // limited to the bed.
        std::optional<JobItem> far; // an item on another sheet that widens the design
        // The shift is the negated aim, limited so the design stays on the bed. At x = 0 no move
        // left is possible, so it is 0. A design from -10 to 240 would need at least +10 for its
        // left edge and at most -40 for its right; the lower limit wins, giving 10.
        Point2 shift;
        // The middle of the shifted 10 mm square: 50 - 0.3 + 5 = 54.70 in X and 20 + 5 = 25.00 in
        // Y.
        QString park;
    };
    Document layers = test::squares(0);
    const Case cases[] = {
        {"below a quarter millimetre: none", {0.2, 0.1}, false, 50, std::nullopt, {0, 0}, "G0 X55.00 Y25.00"},
        {"0.3 mm right: traced 0.3 mm left", {0.3, 0}, false, 50, std::nullopt, {-0.3, 0}, "G0 X54.70 Y25.00"},
        {"touching the left edge: not shifted", {0.3, 0}, false, 0, std::nullopt, {0, 0}, "G0 X5.00 Y25.00"},
        {"wider than the bed: the lower limit", {0.3, 0}, false, 50, lineSquare(layers, -10, 20, 250, 2), {10, 0},
         "G0 X65.00 Y25.00"},
        {"faint: no correction", {0.3, 0}, true, 50, std::nullopt, {0, 0}, "G0 X55.00 Y25.00"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        MachineBench bench;
        bench.connectPty();
        AppModel& model = bench.model;
        model.setHomedThisSession(true);
        model.setFaintPower(5);
        model.setSkipFaintWarning(true);
        model.setAimOffset(item.aim);
        Document design = test::squares(0);
        design.items.push_back(lineSquare(design, item.x, 20));
        if (item.far)
            design.items.push_back(*item.far);
        model.setDocument(design);
        model.setSheetFilter(1);

        model.machine().frame(item.faint);
        EXPECT_EQ(model.jobState(), JobState::framing());
        ASSERT_TRUE(bench.waitUntilIdle());

        // Holds the shifted square alone, so tracing the item on the other sheet would make the
        // lists differ.
        Document framed = test::squares(0);
        framed.items.push_back(lineSquare(framed, item.x + item.shift.x, 20 + item.shift.y));
        const std::optional<double> power = item.faint ? std::optional<double>(5) : std::nullopt;
        QStringList expected = asList(model.machine().makeGenerator().frame(framed, power, std::nullopt));
        expected.append(item.park);
        EXPECT_EQ(bench.jobLines().join('\n').toStdString(), expected.join('\n').toStdString());
        // A faint frame fires at 3 % at most.
        EXPECT_EQ(bench.jobLines().contains("M3 S30"), item.faint);
        EXPECT_FALSE(model.lastError());
    }
}

TEST(FrameRun, ARotaryFrameStartsFromTheHeadAndComesBackToIt)
{
    MachineBench bench;
    bench.connectPty();
    AppModel& model = bench.model;
    model.setRotaryOn(true);
    Document design = test::squares(0);
    design.items.push_back(lineSquare(design, 95, 90));
    model.setDocument(design);
    const Point2 middle = rotarySurfaceRect(model).center();
    bench.fake.setStatusBody(QStringLiteral("Idle|MPos:%1,%2,0.000|FS:0,0").arg(middle.x).arg(middle.y));
    // The frame starts from the reported head position, so the model must have read it before
    // frame() is called.
    ASSERT_TRUE(bench.waitForHeadAt(middle.x, middle.y));

    model.machine().frame(false);
    ASSERT_TRUE(bench.waitUntilIdle());
    const QStringList lines = bench.jobLines();
    const QString anchor = QStringLiteral(" X%1 Y%2").arg(middle.x).arg(middle.y);
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines.contains("G92" + anchor));
    // The order matters: the beam goes off before the head travels, and the return to the anchor
    // comes before G92.1, because its coordinates count from the offset that G92.1 removes.
    EXPECT_EQ(lines.mid(lines.size() - 3), QStringList({"M5 S0", "G0" + anchor, "G92.1"}));
    EXPECT_FALSE(model.lastError());
}

TEST(FrameRun, WithLaserModeOffAFaintFrameIsRefusedAndALaserOffFrameGoesAhead)
{
    MachineBench bench;
    // Set before connecting, so that the model finds laser mode ($32) off when it learns the
    // settings.
    bench.fake.setSettings({{"32", "0"}});
    bench.connectPty();
    AppModel& model = bench.model;
    model.setHomedThisSession(true);
    model.setSkipFaintWarning(true);
    Document design = test::squares(0);
    design.items.push_back(lineSquare(design, 50, 20, 10, std::nullopt));
    model.setDocument(design);

    model.machine().frame(true);
    EXPECT_TRUE(model.lastError());
    // Cleared so that the next check sees the refusal of frameWithFaintLine() and not the one from
    // frame(true); both ways in must refuse.
    model.setLastError(std::nullopt);
    model.machine().frameWithFaintLine();
    EXPECT_EQ(model.lastError(),
              QStringLiteral("Laser mode is off on this laser, so it would burn while moving between shapes. Turn "
                             "laser mode on with Fix, then burn again."));
    EXPECT_FALSE(model.confirmLaserOn());
    EXPECT_TRUE(model.jobState().isIdle());
    test::pumpPosted();
    EXPECT_TRUE(bench.jobLines().isEmpty());

    model.setLastError(std::nullopt);
    // With the beam off nothing can be burnt between shapes, so the same design may be framed in
    // this mode.
    model.machine().frame(false);
    ASSERT_TRUE(bench.waitUntilIdle());
    EXPECT_FALSE(bench.jobLines().isEmpty());
    EXPECT_FALSE(model.lastError());
}

} // namespace
} // namespace kc
