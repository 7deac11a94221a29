#include "LaserCore/machine/ZFocus.h"

#include <gtest/gtest.h>

using namespace kc;

namespace {

std::optional<GrblSettings> withSetting(const char* key, const char* value)
{
    return GrblSettings(QMap<QString, QString>{{key, value}});
}

} // namespace

TEST(ZFocus, HasZ)
{
    EXPECT_TRUE(ZFocus::hasZ(withSetting("102", "400.000"), ZAxisMode::automatic));
    EXPECT_FALSE(ZFocus::hasZ(withSetting("102", "80"), ZAxisMode::automatic));
    EXPECT_FALSE(ZFocus::hasZ(withSetting("102", "abc"), ZAxisMode::automatic));
    EXPECT_FALSE(ZFocus::hasZ(withSetting("100", "800"), ZAxisMode::automatic));
    EXPECT_FALSE(ZFocus::hasZ(std::nullopt, ZAxisMode::automatic));
    EXPECT_TRUE(ZFocus::hasZ(std::nullopt, ZAxisMode::on));
    EXPECT_FALSE(ZFocus::hasZ(withSetting("102", "800"), ZAxisMode::off));
}

TEST(ZFocus, Feed)
{
    struct Case { std::optional<GrblSettings> settings; double feed; };
    const Case cases[] = {
        {withSetting("112", "1000"), 600}, {withSetting("112", "450"), 450},
        {withSetting("112", "0"), 300}, {withSetting("112", "-5"), 300},
        {withSetting("110", "900"), 300}, {std::nullopt, 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZFocus::feed(c.settings), c.feed);
}

TEST(ZFocus, JogCommandAndStepLabels)
{
    EXPECT_EQ(ZFocus::jogCommand(-0.1, 300), "$J=G91 G21 Z-0.1 F300");
    EXPECT_EQ(ZFocus::jogCommand(10, 599.5), "$J=G91 G21 Z10 F600");
    EXPECT_EQ(ZFocus::jogCommand(1, 300), "$J=G91 G21 Z1 F300");
    EXPECT_EQ(ZFocus::jogCommand(-0.0001, 300), "$J=G91 G21 Z0 F300");
    struct Case { double step; const char* label; };
    for (const Case& c : {Case{0.1, "0.1"}, Case{1, "1"}, Case{10, "10"}, Case{-0.25, "-0.25"},
                          Case{0.0004, "0"}, Case{1.23456, "1.235"}})
        EXPECT_EQ(ZFocus::stepLabel(c.step), c.label) << c.step;
}

TEST(ZAxisMode, RawValuesAndLabels)
{
    EXPECT_EQ(ZAxisModes::fromRawValue(u"auto"), ZAxisMode::automatic);
    EXPECT_EQ(ZAxisModes::fromRawValue(u"off"), ZAxisMode::off);
    EXPECT_FALSE(ZAxisModes::fromRawValue(u"Auto").has_value());
    EXPECT_EQ(ZAxisModes::label(ZAxisMode::on), "Yes");
    EXPECT_EQ(ZAxisModes::rawValue(ZAxisMode::automatic), "auto");
}
