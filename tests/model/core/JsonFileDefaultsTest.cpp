/*
 * Exercises JsonFileDefaults against real files in a temporary folder. Values are set in memory,
 * reach the file through flush, the delayed write or the destructor, and are then read back by a
 * second object or by parsing the JSON directly. The inner blocks matter: closing one destroys the
 * object and so writes what is pending before the file is looked at. Other tests prepare a
 * damaged, empty, blocked or unusual path first and check what the constructor does with it.
 */
#include "app/model/core/JsonFileDefaults.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kc {
namespace {

using Value = Defaults::Value;

// A file that cannot be opened gives the same empty array as an empty file, so tests that care
// about the difference also check QFile::exists.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The assertions return from this helper only; a failure marks the test as failed, but the caller
// carries on. The bytes are complete on disk once the QFile goes out of scope at the end.
void writeContents(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Gives an empty object when the file is missing or is not a JSON object, so the checks on its
// entries then fail instead of crashing.
QJsonObject fileObject(const QString& path)
{
    return QJsonDocument::fromJson(contents(path)).object();
}

// Keeps the permission bits and drops the file type. A failed stat gives 0, which matches neither
// 0600 nor 0700.
mode_t modeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Files are made as the default mask allows unless the code asks for less; a mask of 0 shows
// exactly what it asked for.
class OpenUmask {
public:
    // The mask belongs to the whole process, so the old one is put back when the guard goes out of
    // scope, also after a failed assertion.
    OpenUmask() : saved_(::umask(0)) {}
    ~OpenUmask() { ::umask(saved_); }

private:
    mode_t saved_;
};

class JsonFileDefaultsTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Must stay declared before the path, which is built from it: members are initialised in order
    // of declaration. Each test gets its own fixture and so an empty folder.
    QTemporaryDir folder;
    // Folders that do not exist yet: the first write makes them.
    const QString path = folder.filePath("config/kestrelcut/defaults.json");
};

TEST_F(JsonFileDefaultsTest, ValuesKeepTheirTypesThroughTheFile)
{
    // All 256 values, including zero and bytes that are not valid UTF-8, so the data cannot pass
    // through JSON as plain text.
    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.append(char(byte));
    // Chosen to be easy to confuse: the texts "0.25" and "1" must not come back as numbers, and
    // the empty text and empty bytes must come back as stored values, not as missing. The big
    // number is 2^53 + 1, which a double rounds to 9007199254740992; that same double has to
    // return.
    const std::pair<QString, Value> entries[] = {
        {"yes", Value(true)},
        {"no", Value(false)},
        {"faintPower", Value(0.25)},
        {"stencilPerHole", Value(3.0)},
        {"big", Value(9007199254740993.0)},
        {"negative", Value(-1e-300)},
        {"text", Value(QString("0.25"))},
        {"one", Value(QString("1"))},
        {"empty", Value(QString())},
        {"quoted", Value(QString::fromUtf8("\u201CØ\u201D × \"raw\"\n"))},
        {"myMaterials", Value(everyByte)},
        {"noBytes", Value(QByteArray())},
    };
    {
        JsonFileDefaults defaults(path);
        for (const auto& [key, value] : entries)
            defaults.setValue(key, value);
        // Left to the destructor, as at quitting.
    }
    // A second object has nothing in memory from the first, so these values can only come from the
    // file.
    JsonFileDefaults read(path);
    for (const auto& [key, value] : entries)
        EXPECT_EQ(read.value(key), value) << key.toStdString();
    EXPECT_EQ(read.numberObject("text"), std::nullopt) << "the text \"0.25\" is not a number";
    EXPECT_EQ(read.boolObject("stencilPerHole"), std::nullopt) << "a number is not a Bool";
    // Stored as the double 3.0, yet readable as an integer because it is whole.
    EXPECT_EQ(read.integerObject("stencilPerHole"), 3);
    EXPECT_EQ(read.value("missing"), std::nullopt);
}

TEST_F(JsonFileDefaultsTest, RemovedKeysAreGoneFromTheFile)
{
    {
        JsonFileDefaults defaults(path);
        defaults.setString("chosenLaser", "x");
        defaults.setBool("designMode", true);
        // Puts the key in the file first. Without this the removal would only cancel a change that
        // was never written.
        ASSERT_TRUE(defaults.flush());
        defaults.remove("chosenLaser");
    }
    JsonFileDefaults read(path);
    EXPECT_EQ(read.string("chosenLaser"), std::nullopt);
    // The neighbouring key must survive the rewrite.
    EXPECT_EQ(read.boolObject("designMode"), true);
}

TEST_F(JsonFileDefaultsTest, AMissingFileStartsEmptyAndIsMadeOwnerOnly)
{
    // With the mask at 0, the modes checked below are the ones the code asked for, not the result
    // of a strict default mask.
    OpenUmask openUmask;
    JsonFileDefaults defaults(path);
    EXPECT_EQ(defaults.value("faintPower"), std::nullopt);
    EXPECT_FALSE(QFile::exists(path)) << "reading alone writes nothing";

    defaults.setString("accessKey", "secret");
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(modeOf(path), mode_t(0600));
    EXPECT_EQ(modeOf(QFileInfo(path).path()), mode_t(0700)) << "the folder it made";
    EXPECT_EQ(modeOf(folder.filePath("config")), mode_t(0700)) << "and the folder above";
    // Hidden files are listed too, so a temporary file whose name starts with a dot would also be
    // found.
    const QStringList leftovers = QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(leftovers, QStringList{"defaults.json"}) << "no temporary file stays behind";
}

TEST_F(JsonFileDefaultsTest, AnOpenFileBecomesOwnerOnlyAtTheNextWrite)
{
    writeContents(path, R"({"faintPower": 0.5})");
    // This is mode 0644. Reading does not need it changed; the check for 0600 comes after the
    // flush.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                | QFile::ReadOther));
    JsonFileDefaults defaults(path);
    EXPECT_EQ(defaults.numberObject("faintPower"), 0.5);
    defaults.setString("accessKey", "secret");
    ASSERT_TRUE(defaults.flush());
    EXPECT_EQ(modeOf(path), mode_t(0600));
}

TEST_F(JsonFileDefaultsTest, AFileThatCannotBeReadIsKeptAside)
{
    const QByteArray damaged[] = {
        "{\"myMaterials\": {\"bytes\": \"AAAA\"",  // cut short
        "[1, 2]",                                  // not an object
        "\"text\"",
        "\xFF\xFE{}",
        "{\"huge\": 1e400}",  // beyond the numbers a double holds
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.toStdString());
        // Clears the previous case's ".damaged" file. Otherwise the next one would be kept under
        // another name, such as ".damaged-2", and the comparison below would see the old bytes.
        QDir(QFileInfo(path).path()).removeRecursively();
        writeContents(path, bytes);
        {
            // The constructor itself moves the file aside, so the checks in this block hold before
            // anything is written.
            JsonFileDefaults defaults(path);
            EXPECT_EQ(defaults.value("myMaterials"), std::nullopt);
            EXPECT_EQ(contents(path + ".damaged"), bytes) << "moved aside as it was";
            EXPECT_FALSE(QFile::exists(path));
            // Written when the block ends, to the path that the move left free.
            defaults.setDouble("faintPower", 1);
        }
        EXPECT_EQ(contents(path + ".damaged"), bytes) << "never written over";
        EXPECT_EQ(fileObject(path).value("faintPower").toDouble(), 1.0) << "a fresh file";
    }
}

TEST_F(JsonFileDefaultsTest, AFileKeptAsideBeforeIsNotReplacedByTheNextOne)
{
    // Takes the first backup name in advance, so the damaged file has to go to the next free one,
    // ".damaged-2".
    writeContents(path + ".damaged", "first");
    writeContents(path, "second");
    JsonFileDefaults defaults(path);
    EXPECT_EQ(contents(path + ".damaged"), QByteArray("first"));
    EXPECT_EQ(contents(path + ".damaged-2"), QByteArray("second"));
}

TEST_F(JsonFileDefaultsTest, SomethingOtherThanAFileIsKeptAsideWithoutWaitingOnIt)
{
    // A named pipe with no writer would hold a blocking open (and so the start) for ever. The
    // helper thread stands in as a writer whenever someone is waiting to read it, so a reader that
    // blocked is let go and the test fails instead of hanging.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
    std::atomic<bool> done = false;
    // Runs beside the constructor, the only step here that could wait on the pipe.
    std::thread writer([&] {
        while (!done) {
            // A non-blocking open for writing fails on a pipe that nobody is reading, so the
            // descriptor is valid only when a reader is there. Closing it at once gives that
            // reader an end of file. Without O_CREAT, the open cannot make a file at the path
            // after the pipe has been moved away.
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    {
        JsonFileDefaults defaults(path);
        // The constructor has returned, so nobody needs rescuing. The thread must be joined before
        // it is destroyed, and before the fresh file is written to the same path.
        done = true;
        writer.join();
        EXPECT_EQ(defaults.value("faintPower"), std::nullopt);
        defaults.setDouble("faintPower", 1);
    }
    // Looks at the entry itself without opening it, as opening a pipe could wait.
    struct stat aside {};
    ASSERT_EQ(::lstat(QFile::encodeName(path + ".damaged").constData(), &aside), 0) << "the pipe was not kept aside";
    EXPECT_TRUE(S_ISFIFO(aside.st_mode));
    EXPECT_EQ(fileObject(path).value("faintPower").toDouble(), 1.0) << "a fresh file in its place";
}

TEST_F(JsonFileDefaultsTest, AnEmptyFileIsReadAsNoPreferences)
{
    // What a first write leaves when it is interrupted after making the file.
    writeContents(path, "");
    JsonFileDefaults defaults(path);
    EXPECT_EQ(defaults.value("faintPower"), std::nullopt);
    // An empty file is not valid JSON either, but it holds nothing worth keeping, so it must not
    // be treated as damaged.
    EXPECT_FALSE(QFile::exists(path + ".damaged"));
}

TEST_F(JsonFileDefaultsTest, EntriesItCannotReadAreWrittenBackUnchanged)
{
    // Two entries have no matching value type: an array, and a bytes object whose text is not
    // base64. Only "x" is readable.
    writeContents(path, R"({"later": [1, {"a": null}], "odd": {"bytes": "not base64"}, "x": true})");
    {
        JsonFileDefaults defaults(path);
        EXPECT_EQ(defaults.value("later"), std::nullopt);
        EXPECT_EQ(defaults.value("odd"), std::nullopt);
        EXPECT_EQ(defaults.boolObject("x"), true);
        // Changing the readable entry forces a rewrite of the whole file, which is where the other
        // two could be lost.
        defaults.setBool("x", false);
    }
    const QJsonObject written = fileObject(path);
    EXPECT_EQ(written.value("later"), QJsonDocument::fromJson(R"([1, {"a": null}])").array());
    EXPECT_EQ(written.value("odd").toObject().value("bytes").toString(), QString("not base64"));
    EXPECT_EQ(written.value("x"), QJsonValue(false));
}

TEST_F(JsonFileDefaultsTest, ManyWritesReachTheFileTogetherShortlyAfter)
{
    // A short delay of 20 ms keeps the wait below brief.
    JsonFileDefaults defaults(path, std::chrono::milliseconds(20));
    for (int index = 0; index < 200; ++index)
        defaults.setDouble(QString("key%1").arg(index), index);
    EXPECT_EQ(defaults.numberObject("key199"), 199.0) << "memory changes at once";
    EXPECT_FALSE(QFile::exists(path)) << "the file is written later, not at every change";

    // The file is read as soon as it exists, so it has to appear with its full content: an early
    // or partial write would show fewer than 200 entries.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(path); }));
    const QJsonObject written = fileObject(path);
    EXPECT_EQ(written.size(), 200) << "one write carried every change";
    EXPECT_EQ(written.value("key199").toDouble(), 199.0);
}

TEST_F(JsonFileDefaultsTest, AFailedWriteKeepsTheValuesAndIsTriedAgain)
{
    // A file where the folder should be: nothing can be written under it.
    const QString blocked = QFileInfo(path).path();
    // This puts a plain file at "config/kestrelcut", where the path needs a folder.
    writeContents(blocked, "in the way");
    JsonFileDefaults defaults(path);
    defaults.setString("chosenLaser", "x");
    // A failed write is reported through the result, and the change stays pending.
    EXPECT_FALSE(defaults.flush());
    EXPECT_EQ(defaults.string("chosenLaser"), QString("x")) << "memory keeps the value";

    ASSERT_TRUE(QFile::remove(blocked));
    // Adds a second change after the obstacle is gone, so one flush has to carry both the old and
    // the new one.
    defaults.setBool("designMode", true);
    ASSERT_TRUE(defaults.flush());
    const QJsonObject written = fileObject(path);
    EXPECT_EQ(written.value("chosenLaser").toString(), QString("x")) << "the failed change too";
    EXPECT_EQ(written.value("designMode"), QJsonValue(true));
}

} // namespace
} // namespace kc
