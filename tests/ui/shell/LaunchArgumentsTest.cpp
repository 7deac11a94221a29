/*
 * Runs tables of command lines through LaunchArguments::parse and compares the demo flag, the
 * any-option flag and the file list with what is expected. The second test passes the parsed
 * arguments on to shouldOfferTour together with stored defaults, so it covers both steps at once.
 * The joined arguments label a failing case.
 */
#include "app/ui/shell/LaunchArguments.h"
#include "tests/support/MemoryDefaults.h"

#include <gtest/gtest.h>

namespace kc::test {
namespace {

TEST(LaunchArguments, OptionsAreKnownByHowTheyBeginAndEverythingElseIsAFile)
{
    struct Case {
        QStringList arguments;
        bool demo;
        bool anyOption;
        QStringList files;
    };
    const QDir work(QStringLiteral("/home/maker/designs"));
    // The beginning decides: --demonstration sets demo just as --demo does, while --no-notes sets
    // anyOption alone. A single dash, or dashes further in, makes a file name. Files keep their
    // order and resolve against the work folder, so ../c.png becomes /home/maker/c.png and
    // /tmp/a.laserjob stays as it is.
    const Case cases[] = {
        {{}, false, false, {}},
        {{"--demo"}, true, true, {}},
        {{"--demonstration"}, true, true, {}},
        {{"--no-notes"}, false, true, {}},
        {{"x--demo", "-demo"}, false, false, {"/home/maker/designs/x--demo", "/home/maker/designs/-demo"}},
        {{"b.svg", "--demo", "/tmp/a.laserjob", "../c.png"},
         true,
         true,
         {"/home/maker/designs/b.svg", "/tmp/a.laserjob", "/home/maker/c.png"}},
    };
    for (const Case& c : cases) {
        const LaunchArguments parsed = LaunchArguments::parse(c.arguments, work);
        const std::string label = c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.demo, c.demo) << label;
        EXPECT_EQ(parsed.anyOption, c.anyOption) << label;
        EXPECT_EQ(parsed.files, c.files) << label;
    }
}

TEST(LaunchArguments, TheTourIsOfferedOnlyWhenNeverSeenAndNoDemo)
{
    struct Case {
        std::optional<bool> tourSeen;
        QStringList arguments;
        bool offered;
    };
    const Case cases[] = {
        {std::nullopt, {}, true},
        {false, {"design.laserjob"}, true},
        {true, {}, false},
        {std::nullopt, {"--demo"}, false},
        {std::nullopt, {"--demo-mode"}, false},
        {std::nullopt, {"--verbose"}, true},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so that nullopt means the key is absent. An absent key and a stored
        // false both offer the tour.
        MemoryDefaults defaults;
        if (c.tourSeen)
            defaults.setBool(QStringLiteral("macTourSeen"), *c.tourSeen);
        EXPECT_EQ(shouldOfferTour(defaults, LaunchArguments::parse(c.arguments)), c.offered)
            << c.arguments.join(' ').toStdString();
    }
}

} // namespace
} // namespace kc::test
