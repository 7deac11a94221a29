// The whole-number field typed into offscreen, character by character, with its binding.
#include "app/ui/panels/PanelKit.h"
#include "tests/ui/panels/PanelFixture.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <limits>

namespace kc {
namespace {

using test::focus;

// Binds the field to a plain double and logs the values it writes back. A test can thus tell a
// repeated write of the same value from no write at all, which the bound value by itself can't
// show.
struct FieldFixture {
    explicit FieldFixture(double initial, LabeledValueText::Range range = {0, 100}) : bound(initial)
    {
        field = new PanelKit::LabeledValue(
            QStringLiteral("Power %"), range, 60, [this] { return bound; },
            [this](double v) {
                bound = v;
                writes.push_back(v);
            },
            &window);
        window.resize(200, 60);
        window.show();
    }
    QLineEdit* edit() const { return field->field(); }

    double bound;
    std::vector<double> writes;
    PanelKit::LabeledValue* field = nullptr;
    // Last, so that it goes first: closing it moves the focus out of the field, which commits.
    QWidget window;
};

TEST(LabeledValue, TypedTextIsReadWrittenAndShownAgainOnReturn)
{
    struct Case {
        QString typed;
        double boundAfterTyping;
        QString textAfterReturn;
    };
    // The minus, letters and commas drop out, so "-5" reads as 5 and "1e3" as 13. Halves round up,
    // 2.5 to 3, and 250 is held to 100. Text without a digit writes nothing, so 42 stays bound and
    // comes back on Return.
    const Case cases[] = {
        {"75%", 75, "75"}, {"7.5", 8, "8"},     {"2.5", 3, "3"},     {"0.4", 0, "0"},   {"-5", 5, "5"},
        {"1e3", 13, "13"}, {"1,5", 15, "15"},   {"250", 100, "100"}, {"abc", 42, "42"}, {"", 42, "42"},
        {"80.0", 80, "80"},
    };
    for (const Case& c : cases) {
        FieldFixture f(c.typed == "80.0" ? 80 : 42);
        ASSERT_TRUE(focus(f.edit()));
        f.edit()->clear();
        QTest::keyClicks(f.edit(), c.typed);
        EXPECT_EQ(f.bound, c.boundAfterTyping) << c.typed.toStdString();
        EXPECT_EQ(f.edit()->text(), c.typed) << "the text stays as typed";
        // For "250" the bound value is already 100 while the text differs. The refresh must not
        // swap the text, or it would change under the caret.
        f.field->refresh();
        EXPECT_EQ(f.edit()->text(), c.typed) << "a refresh with the typed value leaves the text";
        QTest::keyClick(f.edit(), Qt::Key_Return);
        EXPECT_EQ(f.edit()->text(), c.textAfterReturn) << c.typed.toStdString();
    }
}

TEST(LabeledValue, CharacterByCharacterWritesEveryReadablePrefix)
{
    FieldFixture dotted(42);
    ASSERT_TRUE(focus(dotted.edit()));
    dotted.edit()->clear();
    std::vector<QString> texts;
    for (const QChar c : QStringLiteral("1.2.3")) {
        QTest::keyClick(dotted.edit(), c.toLatin1());
        texts.push_back(dotted.edit()->text());
        dotted.field->refresh();
    }
    EXPECT_EQ(texts, (std::vector<QString>{"1", "1.", "1.2", "1.2.", "1.2.3"}));
    // The prefixes "1", "1." and "1.2" write 1 each time, even when 1 is already bound. With a
    // second dot the text is no longer readable, so the last two keys write nothing.
    EXPECT_EQ(dotted.writes, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(dotted.bound, 1);
    dotted.edit()->clearFocus();
    EXPECT_EQ(dotted.edit()->text(), "1") << "leaving the field shows the bound value";

    FieldFixture speed(600, {100, 6000});
    ASSERT_TRUE(focus(speed.edit()));
    speed.edit()->clear();
    // 1 and 12 lie below the range and write 100, but the text stays as typed. Were it replaced by
    // "100", the next digit would land behind that and 1200 could not be typed.
    for (const char c : {'1', '2', '0', '0'}) {
        QTest::keyClick(speed.edit(), c);
        speed.field->refresh();
    }
    EXPECT_EQ(speed.writes, (std::vector<double>{100, 100, 120, 1200}));
    EXPECT_EQ(speed.edit()->text(), "1200");
}

TEST(LabeledValue, ValuesFromElsewhereAreShownRoundedAndNotClamped)
{
    FieldFixture f(40);
    EXPECT_EQ(f.edit()->text(), "40");
    f.bound = 55.5;
    f.field->refresh();
    EXPECT_EQ(f.edit()->text(), "56");
    EXPECT_EQ(f.bound, 55.5);
    // 250 lies above the range of 0 to 100, which holds typed values but not those shown by a
    // refresh.
    f.bound = 250;
    f.field->refresh();
    EXPECT_EQ(f.edit()->text(), "250");
    EXPECT_TRUE(f.writes.empty());

    for (const double odd : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e300}) {
        f.bound = odd;
        f.field->refresh();
        EXPECT_EQ(f.edit()->text(), "") << odd;
    }
}

} // namespace
} // namespace kc
