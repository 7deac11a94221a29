/*
 * Checks the icon table by drawing it: a listed symbol has to give a non-null icon that leaves at
 * least one visible pixel at 16 and at 32, names have to ascend strictly, and an unlisted or empty
 * name has to give a null icon. The fallback theme is installed once, before the suite's first
 * test, and the tests share it.
 */
#include "app/ui/shell/Icons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

namespace kc {
namespace {

// An icon can be non-null and still draw nothing, so the alpha of the pixels decides. A null
// pixmap turns into an image of height 0, skips the loop and gives false.
bool hasInk(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

class IconsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Icons::installFallbackTheme(); }
};

TEST_F(IconsTest, everySymbolDrawsAtTheSizesOfMenusAndToolbars)
{
    ASSERT_FALSE(Icons::symbols().empty());
    for (const Icons::Symbol& symbol : Icons::symbols()) {
        const QIcon icon = Icons::named(symbol.name);
        const QString what = symbol.name.toString() + " (" + (symbol.themeName.isEmpty() ? QStringLiteral("ours") : symbol.themeName.toString()) + ")";
        ASSERT_FALSE(icon.isNull()) << qPrintable(what);
        for (const int size : {16, 32})
            EXPECT_TRUE(hasInk(icon.pixmap(size))) << qPrintable(what) << " at " << size;
    }
}

TEST_F(IconsTest, theTableIsSortedWithoutRepeats)
{
    const auto symbols = Icons::symbols();
    // Neighbours are compared, and strict less-than rejects a repeated name as well as a wrong
    // order.
    for (std::size_t i = 1; i < symbols.size(); ++i)
        EXPECT_LT(symbols[i - 1].name, symbols[i].name) << qPrintable(symbols[i].name.toString());
}

TEST_F(IconsTest, aSymbolNotInTheTableHasNoIcon)
{
    EXPECT_TRUE(Icons::named(u"no.such.symbol").isNull());
    EXPECT_TRUE(Icons::named(u"").isNull());
}

} // namespace
} // namespace kc
