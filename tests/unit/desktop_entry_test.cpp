// The desktop entry offers the player for every kind of file it accepts,
// and for nothing it would not play.
#include "intake/filter.h"

#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string sourceDir() {
    const char *dir = std::getenv("PINPLY_SOURCE_DIR");
    return dir ? dir : "";
}

// The value of a key of the entry's main group, as written.
std::string entryValue(const std::string &key) {
    std::ifstream in(sourceDir() + "/packaging/pinply.desktop");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return {};
}

TEST(DesktopEntry, StartsThePlayerOnTheFilesGiven) {
    ASSERT_FALSE(sourceDir().empty()) << "PINPLY_SOURCE_DIR is not set";
    EXPECT_EQ(entryValue("Exec"), "pinply %F");
    EXPECT_EQ(entryValue("Name"), "ぴのりちゃんPlayer");
    EXPECT_EQ(entryValue("SingleMainWindow"), "true");
    EXPECT_EQ(entryValue("Icon"), "pinply");
}

// Each accepted extension, in either case, names a type the entry lists in
// the shared MIME database as it is once our package is installed (the
// system's types and our own file of extra extensions); directories are
// not offered, or desktops would take the player for a file manager.
TEST(DesktopEntry, ListsTheTypesOfEveryAcceptedExtension) {
    ASSERT_FALSE(sourceDir().empty());
    const QStringList listed =
        QString::fromStdString(entryValue("MimeType")).split(';', Qt::SkipEmptyParts);
    EXPECT_FALSE(listed.contains("inode/directory"));

    char tmpl[] = "/tmp/pinply-mime-XXXXXX";
    const fs::path data = mkdtemp(tmpl);
    fs::create_directories(data / "mime/packages");
    fs::copy_file("/usr/share/mime/packages/freedesktop.org.xml",
                  data / "mime/packages/freedesktop.org.xml");
    fs::copy_file(sourceDir() + "/packaging/pinply-mime.xml", data / "mime/packages/pinply.xml");
    QProcess update;
    update.setStandardOutputFile(QProcess::nullDevice());
    update.setStandardErrorFile(QProcess::nullDevice());
    update.start("update-mime-database", {QString::fromStdString(data / "mime")});
    ASSERT_TRUE(update.waitForFinished(30000));
    ASSERT_EQ(update.exitCode(), 0);
    qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(data.string()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((data / "none").string()));

    QMimeDatabase db;
    for (std::string_view ext : kMediaExtensions) {
        for (const QString &name : {"a" + QString::fromLatin1(ext.data(), ext.size()).toLower(),
                                    "B" + QString::fromLatin1(ext.data(), ext.size())}) {
            bool offered = false;
            QStringList seen;
            for (const QMimeType &type : db.mimeTypesForFileName(name)) {
                seen << type.name();
                offered |= listed.contains(type.name());
                for (const QString &alias : type.aliases())
                    offered |= listed.contains(alias);
            }
            EXPECT_TRUE(offered) << name.toStdString() << " is " << seen.join(',').toStdString();
        }
    }
    fs::remove_all(data);
}

} // namespace
