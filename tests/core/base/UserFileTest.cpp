#include "LaserCore/base/UserFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace kc {
namespace {

TEST(UserFile, onlyRegularFilesCountAsFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath("design.laserjob"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(file.fileName(), folder.filePath("link.laserjob")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath("pipe.laserjob")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.laserjob"));

    const std::pair<QString, bool> cases[] = {
        {folder.filePath("design.laserjob"), true},
        {folder.filePath("link.laserjob"), true},
        {folder.filePath("pipe.laserjob"), false},
        {folder.filePath("folder.laserjob"), false},
        {folder.filePath("missing.laserjob"), false},
        {"/dev/zero", false},
        {"", false},
    };
    for (const auto& [path, regular] : cases)
        EXPECT_EQ(UserFile::isRegularFile(path), regular) << qPrintable(path);
}

TEST(UserFile, aNewFileReplacesTheOldOnlyOnceItIsSynced)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("design.laserjob");
    ASSERT_FALSE(UserFile::writeAtomically(path, QByteArray("the good design")));

    struct Case {
        const char* name;
        std::optional<QString> syncFailure;
        QByteArray expected;
    };
    const Case cases[] = {
        {"sync fails", QStringLiteral("Input/output error"), "the good design"},
        {"sync succeeds", std::nullopt, "the new design"},
    };
    for (const Case& c : cases) {
        int synced = -1;
        const std::optional<QString> reason = UserFile::writeAtomically(
            path, [](const UserFile::PieceWriter& write) { write("the new design", 14); },
            [&](int descriptor) {
                synced = descriptor;
                return c.syncFailure;
            });
        EXPECT_GE(synced, 0) << c.name << ": the new file's own descriptor is synced";
        EXPECT_EQ(reason, c.syncFailure) << c.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.expected) << c.name;
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"design.laserjob"})
            << c.name << ": no temporary file is left behind";
    }
}

TEST(UserFile, syncingAFileThatIsNotOpenFails)
{
    EXPECT_FALSE(UserFile::syncToDisk(-1)->isEmpty());
}

} // namespace
} // namespace kc
