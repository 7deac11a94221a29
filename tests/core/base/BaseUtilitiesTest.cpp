#include "LaserCore/base/Base64.h"
#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "LaserCore/base/UuidText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using namespace kc;

TEST(NumberText, ShortestTextReadsBackExactly)
{
    for (double value : {0.1, 3000.0, -2.5, 1e-7, 123456.789, 0.07, -0.0, 1e300}) {
        const auto text = NumberText::shortest(value);
        const auto back = NumberText::parseDouble(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(*back, value) << text;
    }
    EXPECT_EQ(NumberText::shortest(0.1), "0.1");
    EXPECT_EQ(NumberText::shortest(3000), "3000");
}

TEST(NumberText, FixedDropsTrailingZerosAndNegativeZero)
{
    struct Case { double value; int decimals; const char* text; };
    const Case cases[] = {
        {12.5, 3, "12.5"}, {3.0, 3, "3"}, {0.0004, 3, "0"}, {-0.0004, 3, "0"},
        {0.0015, 3, "0.002"}, {-1.25, 1, "-1.2"}, {1000.0, 0, "1000"}, {2.675, 2, "2.67"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberText::fixed(c.value, c.decimals), c.text) << c.value;
}

TEST(NumberText, GeneralIsPrintfsPercentG)
{
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {2, "2"}, {5.5, "5.5"}, {0.1, "0.1"}, {1e6, "1e+06"}, {123456.7, "123457"}, {1e-5, "1e-05"},
        {-0.25, "-0.25"}, {1.7999999999999998, "1.8"}, {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberText::general(c.value), c.text) << c.value;
}

TEST(NumberText, ExactlyKeepsEveryDecimalAsPrintfDoes)
{
    struct Case { double value; int decimals; const char* text; };
    const Case cases[] = {
        {12.5, 2, "12.50"}, {3.0, 0, "3"}, {2.5, 0, "2"}, {-0.04, 1, "-0.0"}, {2.675, 2, "2.67"}, {1.0, 1, "1.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberText::exactly(c.value, c.decimals), c.text) << c.value;
}

TEST(NumberText, IgnoresTheLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    EXPECT_EQ(NumberText::shortest(1.5), "1.5");
    EXPECT_EQ(NumberText::general(1.5), "1.5");
    EXPECT_EQ(NumberText::parseDouble("1.5"), 1.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumberText, ParsingIsStrict)
{
    for (const char* bad : {"", " 1", "1 ", "+1", "1,5", "0x10", "1.5.2", "abc"})
        EXPECT_FALSE(NumberText::parseDouble(bad).has_value()) << '"' << bad << '"';
    EXPECT_EQ(NumberText::parseInteger("-42"), -42);
    EXPECT_FALSE(NumberText::parseInteger("4.2").has_value());
    EXPECT_FALSE(NumberText::parseInteger("99999999999999999999").has_value());
}

TEST(Rounding, HalvesGoAwayFromZero)
{
    EXPECT_EQ(roundHalfAwayFromZero(2.5), 3);
    EXPECT_EQ(roundHalfAwayFromZero(-2.5), -3);
    EXPECT_EQ(roundHalfAwayFromZero(10.5), 11);
    EXPECT_EQ(roundHalfAwayFromZero(2.4999), 2);
}

TEST(Rounding, CheckedConversionRefusesWhatDoesNotFit)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(checkedTruncate<int>(3.9), 3);
    EXPECT_EQ(checkedTruncate<int>(-3.9), -3);
    EXPECT_EQ(checkedRound<int>(-3.5), -4);
    EXPECT_EQ(checkedTruncate<int>(2147483647.0), 2147483647);
    EXPECT_FALSE(checkedTruncate<int>(2147483648.0).has_value());
    EXPECT_EQ(checkedTruncate<int>(-2147483648.0), std::numeric_limits<int>::lowest());
    EXPECT_FALSE(checkedTruncate<int>(-2147483649.0).has_value());
    EXPECT_FALSE(checkedTruncate<std::int64_t>(9223372036854775808.0).has_value());
    EXPECT_FALSE(checkedTruncate<int>(inf).has_value());
    EXPECT_FALSE(checkedTruncate<int>(nan).has_value());
    EXPECT_EQ(saturatingRound<int>(1e12), std::numeric_limits<int>::max());
    EXPECT_EQ(saturatingRound<int>(-1e12), std::numeric_limits<int>::lowest());
    EXPECT_EQ(saturatingRound<int>(nan), 0);
}

TEST(UuidText, CanonicalTextIsUpperCase)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{6f1c3a2e-0b9d-4c55-8e21-a0b1c2d3e4f5}"));
    EXPECT_EQ(UuidText::canonical(id), QStringLiteral("6F1C3A2E-0B9D-4C55-8E21-A0B1C2D3E4F5"));
    EXPECT_EQ(UuidText::parse(QStringLiteral("6f1c3a2e-0b9d-4c55-8E21-A0B1C2D3E4F5")), id);
    EXPECT_EQ(UuidText::parse(QStringLiteral("00000000-0000-0000-0000-000000000000")), QUuid());
}

TEST(UuidText, ParsingIsStrict)
{
    for (const char* bad : {"", "{6F1C3A2E-0B9D-4C55-8E21-A0B1C2D3E4F5}", "6F1C3A2E0B9D4C558E21A0B1C2D3E4F5",
                            "6F1C3A2E-0B9D-4C55-8E21-A0B1C2D3E4F", "6F1C3A2E-0B9D-4C55-8E21-A0B1C2D3E4FG",
                            " 6F1C3A2E-0B9D-4C55-8E21-A0B1C2D3E4F", "6F1C3A2E+0B9D-4C55-8E21-A0B1C2D3E4F5"})
        EXPECT_FALSE(UuidText::parse(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(Base64, RoundTripsEveryLengthOfPadding)
{
    for (const QByteArray& bytes : {QByteArray(), QByteArray("f"), QByteArray("fo"), QByteArray("foo"),
                                   QByteArray("\x00\xff\x10\x80", 4)}) {
        const QByteArray text = Base64::encode(bytes);
        EXPECT_EQ(text.size() % 4, 0);
        EXPECT_EQ(Base64::decode(text), bytes) << text.constData();
    }
    EXPECT_EQ(Base64::encode("fo"), QByteArray("Zm8="));
}

TEST(Base64, DecodingIsStrict)
{
    for (const char* bad : {"Zm8", "Zm8=\n", "Zm 8=", "Zm-_", "====", "Z===", "Zm=8", "Zm9=", "Zh=="})
        EXPECT_FALSE(Base64::decode(bad).has_value()) << bad;
}
