// The main of every view test: a QApplication on the offscreen platform (on the screen an area's
// executable names, if it names one), fonts from the tests' own configuration, then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
#ifdef KC_TEST_SCREEN
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KC_TEST_SCREEN);
#else
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    qputenv("FONTCONFIG_FILE", KC_TEST_FONT_CONFIG);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
