/*
 * Checks how a launch becomes a request and how the request survives being sent as bytes.
 * fromLaunch makes the paths absolute and takes an activation token from the environment; framed
 * puts a four-byte length before the body; fromBody reads a body without that length and gives
 * nullopt for what it refuses. bodyOf links the last two by checking the length and cutting it
 * off.
 */
#include "app/ui/shell/LaunchRequest.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace kc {
namespace {

// Starts from an empty environment, so the variables of the test process itself don't leak into a
// case. Values are read as UTF-8, which the token with an accented letter needs.
QProcessEnvironment environment(std::initializer_list<std::pair<const char*, const char*>> variables)
{
    QProcessEnvironment result;
    for (const auto& [name, value] : variables)
        result.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    return result;
}

// The length is big-endian and counts the body without its own four bytes: a frame of 10 bytes has
// to begin with the number 6.
QByteArray bodyOf(const QByteArray& framed)
{
    EXPECT_GE(framed.size(), 4);
    EXPECT_EQ(qFromBigEndian<quint32>(framed.constData()), quint32(framed.size() - 4));
    return framed.mid(4);
}

TEST(LaunchRequest, pathsBecomeAbsoluteAgainstTheWorkingFolderInTheirOrder)
{
    // The order is that of the launch, not sorted. Dot segments are folded, and a file URL is
    // turned into a plain path with its escapes decoded, so %20 becomes a space.
    const LaunchRequest request = LaunchRequest::fromLaunch(
        {"b.svg", "/pictures/a.png", "../up.laserjob", "file:///with%20space/c.svg", "./d.heic"},
        "/home/ann/work", environment({}));
    EXPECT_EQ(request.paths,
              QStringList({"/home/ann/work/b.svg", "/pictures/a.png", "/home/ann/up.laserjob",
                           "/with space/c.svg", "/home/ann/work/d.heic"}));
    EXPECT_TRUE(request.reopen);
}

TEST(LaunchRequest, theLaunchersTokenComesFromTheEnvironment)
{
    struct Case {
        QProcessEnvironment environment;
        QByteArray token;
    };
    // XDG_ACTIVATION_TOKEN wins when both variables are set. A token with a space or a non-ASCII
    // character is dropped whole rather than shortened, which leaves it empty.
    const Case cases[] = {
        {environment({{"XDG_ACTIVATION_TOKEN", "wl-1"}, {"DESKTOP_STARTUP_ID", "x11-2"}}), "wl-1"},
        {environment({{"DESKTOP_STARTUP_ID", "kde_launch_TIME123"}}), "kde_launch_TIME123"},
        {environment({}), ""},
        {environment({{"XDG_ACTIVATION_TOKEN", "two words"}}), ""},
        {environment({{"XDG_ACTIVATION_TOKEN", "caf\xc3\xa9"}}), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchRequest::fromLaunch({}, "/", c.environment).activationToken, c.token) << c.token.constData();
}

TEST(LaunchRequest, aFramedRequestReadsBackTheSame)
{
    const LaunchRequest sent{{"/home/ann/Küche – plan.laserjob", "/tmp/a b.svg"}, true, "wl-token_1.2"};
    EXPECT_EQ(LaunchRequest::fromBody(bodyOf(sent.framed())), sent);
    // No paths and no token still make a valid request: one that just asks for the window.
    const LaunchRequest reopenOnly{{}, true, {}};
    EXPECT_EQ(LaunchRequest::fromBody(bodyOf(reopenOnly.framed())), reopenOnly);
}

TEST(LaunchRequest, anythingButARequestIsRefused)
{
    // After the first three, each body is a request with one thing wrong: paths that aren't a
    // list, a relative path, a number for a path, no reopen, a bad token, an unknown key, or a
    // null character inside a path.
    const char* bodies[] = {
        "",
        "garbage",
        "[]",
        R"({"paths":"/a.svg","reopen":true,"activationToken":""})",
        R"({"paths":["relative.svg"],"reopen":true,"activationToken":""})",
        R"({"paths":[7],"reopen":true,"activationToken":""})",
        R"({"paths":["/a.svg"],"activationToken":""})",
        R"({"paths":["/a.svg"],"reopen":true,"activationToken":"with space"})",
        R"({"paths":["/a.svg"],"reopen":true,"activationToken":"\u00e9"})",
        R"({"paths":["/a.svg"],"reopen":true,"activationToken":"","command":"rm"})",
        R"({"paths":["/a\u0000.svg"],"reopen":true,"activationToken":""})",
    };
    for (const char* body : bodies)
        EXPECT_EQ(LaunchRequest::fromBody(body), std::nullopt) << body;
    EXPECT_EQ(LaunchRequest::fromBody(QByteArray(LaunchRequest::maxBodySize + 1, ' ')), std::nullopt);
}

TEST(LaunchRequest, pathsPastTheSizeLimitAreLeftOut)
{
    // A long path is a slash plus half the limit, so one fits beside /first.svg but two exceed the
    // limit by themselves. The sender has to leave out the second, or the receiver would refuse
    // the whole body for its size.
    const QString longPath = "/" + QString(LaunchRequest::maxBodySize / 2, QChar(u'p'));
    const LaunchRequest request{{"/first.svg", longPath, longPath}, true, {}};
    const QByteArray framed = request.framed();
    EXPECT_LE(framed.size() - 4, LaunchRequest::maxBodySize);
    const std::optional<LaunchRequest> received = LaunchRequest::fromBody(bodyOf(framed));
    ASSERT_TRUE(received);
    EXPECT_EQ(received->paths, QStringList({"/first.svg", longPath}));
}

} // namespace
} // namespace kc
