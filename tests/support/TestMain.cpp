// The main of every test executable: a QGuiApplication on the offscreen platform, so that fonts,
// images and painting work without a display, then GoogleTest. Fonts come from the tests' own
// configuration, whatever else the machine has installed.
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("FONTCONFIG_FILE", KC_TEST_FONT_CONFIG);
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
