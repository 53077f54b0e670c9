// The profile file layer and the settings stored in it.
#include "app/inifile.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SettingsFile : public ::testing::Test {
  protected:
    // Each test gets its own folder named from the process id and the test name, so parallel test
    // processes and the tests of one run do not share a settings file.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("pinply-ini-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        path = (dir / "pinply.ini").string();
    }
    void TearDown() override {
        // Some tests take write rights from the folder; they are given back first, as remove_all
        // cannot delete the entries of a folder it may not write.
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    // Binary streams keep \r\n and byte-order marks exactly as given, which the encoding and
    // line-ending cases rely on.
    void write(const std::string &text) { std::ofstream(path, std::ios::binary) << text; }
    std::string read() {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir;
    std::string path;
};

TEST(StoredInteger, ReadingRules) {
    // parseStoredInteger reads decimal, 0x or 0X hex and $ hex, after leading spaces and a sign,
    // even a sign before $ ("-$10" is -16); trailing text, a bare prefix or sign, or a decimal
    // beyond int32 gives the default, here 0. Hex fills 32 bits as two's complement, so $FFFFFFFF
    // is -1, while 0x100000000, needing 33 bits, gives the default.
    const struct {
        const char *text;
        int32_t value;
    } cases[] = {
        {"0x20", 32},
        {"0X1f", 31},
        {"$20", 32},
        {"-10", -10},
        {"+7", 7},
        {"  42", 42},
        {"abc", 0},
        {"", 0},
        {"0x", 0},
        {"12abc", 0},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", 0},
        {"$FFFFFFFF", -1},
        {"0x100000000", 0},
        {"5", 5},
        {"-", 0},
        {"1 2", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseStoredInteger(c.text, 0), c.value) << c.text;
}

TEST(SettingsPath, ExtensionReplacedOrAppended) {
    // Only a dot in the file's own name counts as an extension: "pinply.bin" and "my.player.exe"
    // lose their last one, while the dot in the folder "v1.2" is left alone and ".ini" is
    // appended.
    EXPECT_EQ(settingsPathFor("/opt/p/build/pinply"), "/opt/p/build/pinply.ini");
    EXPECT_EQ(settingsPathFor("/opt/p/pinply.bin"), "/opt/p/pinply.ini");
    EXPECT_EQ(settingsPathFor("/opt/v1.2/player"), "/opt/v1.2/player.ini");
    EXPECT_EQ(settingsPathFor("/opt/p/my.player.exe"), "/opt/p/my.player.ini");
}

TEST_F(SettingsFile, MissingFileReadsDefaults) {
    // With no file yet, the stored integer reads as the given default and the raw profile string
    // is empty.
    TSettings s(path);
    EXPECT_EQ(s.ReadInteger("mainform", "top", 0), 0);
    EXPECT_EQ(plat::readProfileString(path, "mainform", "top"), "");
}

TEST_F(SettingsFile, FirstWriteCreatesFileInOrder) {
    // The first write makes the file; sections and keys appear in the order written, and reading
    // matches section and key names without regard to case.
    TSettings s(path);
    s.WriteInteger("mainform", "top", 97);
    s.WriteInteger("mainform", "left", 196);
    s.WriteInteger("option", "kurikaesi", 1);
    EXPECT_EQ(read(), "[mainform]\ntop=97\nleft=196\n[option]\nkurikaesi=1\n");
    EXPECT_EQ(s.ReadInteger("MainForm", "TOP", 0), 97);
}

TEST_F(SettingsFile, UpdatesInPlaceAndKeepsWhatItDoesNotKnow) {
    // Expected: the \r\n after the note becomes \n, "Left = 5" is rewritten as "left=300" where it
    // stands, the new key top goes after the section's last key and before its blank line, and the
    // unknown section, key and note stay.
    write(
        "; my notes\r\n[Other]\nx = 1\n[MAINFORM]\nLeft = 5\nextra=yes\n\n[option]\nkurikaesi=5\n");
    TSettings s(path);
    EXPECT_EQ(s.ReadInteger("mainform", "left", 0), 5);
    EXPECT_EQ(s.ReadInteger("option", "kurikaesi", 0), 5);
    s.WriteInteger("mainform", "top", -20);
    s.WriteInteger("mainform", "left", 300);
    s.WriteInteger("option", "kurikaesi", 5);
    EXPECT_EQ(read(), "; my notes\n[Other]\nx = 1\n[MAINFORM]\nleft=300\nextra=yes\ntop=-20\n\n"
                      "[option]\nkurikaesi=5\n");
}

std::string utf16(const std::u16string &text) {
    // Builds a UTF-16LE file image: the FF FE mark, then each 16-bit unit low byte first;
    // characters beyond U+FFFF arrive from the u"" literal as two surrogate units and are written
    // as such.
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Files that begin with a byte-order mark: read through the mark, and
// written back with it, in the file's own encoding.
TEST_F(SettingsFile, FilesWithAByteOrderMarkKeepTheirEncoding) {
    const struct {
        const char *what;
        std::string before;
        bool stored; // holds top=12, left=34
        std::string after;
    } cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF[mainform]\ntop=12\nleft=34\n[option]\nkurikaesi=1\n", true,
         "\xEF\xBB\xBF[mainform]\ntop=97\nleft=196\n[option]\nkurikaesi=1\n"},
        {"UTF-8 mark, the section missing", "\xEF\xBB\xBF; \xE3\x83\xA1\xE3\x83\xA2\n", false,
         "\xEF\xBB\xBF; "
         "\xE3\x83\xA1\xE3\x83\xA2\n[mainform]\ntop=97\nleft=196\n[option]\nkurikaesi=1\n"},
        {"UTF-16LE, as Windows writes it",
         utf16(u"; \u30E1\u30E2 \U0001F3B5\r\n[mainform]\r\ntop=12\r\nleft=34\r\n[option]\r\n"
               u"kurikaesi=1\r\n"),
         true,
         utf16(u"; \u30E1\u30E2 \U0001F3B5\r\n[mainform]\r\ntop=97\r\nleft=196\r\n[option]\r\n"
               u"kurikaesi=1\r\n")},
        {"UTF-16LE, a lone surrogate kept",
         utf16(u"[x]\r\nk=\xD800!\r\n[mainform]\r\ntop=12\r\nleft=34\r\n"), true,
         utf16(u"[x]\r\nk=\xD800!\r\n[mainform]\r\ntop=97\r\nleft=196\r\n[option]\r\n"
               u"kurikaesi=1\r\n")},
        {"UTF-16LE, only the mark", utf16(u""), false,
         utf16(u"[mainform]\r\ntop=97\r\nleft=196\r\n[option]\r\nkurikaesi=1\r\n")},
    };
    // One TSettings per case over the same path: the mark and, for UTF-16LE, the \r\n line ends
    // are kept, a section not found is appended after the existing text, and a lone surrogate in
    // another section is written back as it was.
    for (const auto &c : cases) {
        write(c.before);
        TSettings s(path);
        EXPECT_EQ(s.ReadInteger("mainform", "top", 0), c.stored ? 12 : 0) << c.what;
        EXPECT_EQ(s.ReadInteger("mainform", "left", 0), c.stored ? 34 : 0) << c.what;
        s.WriteInteger("mainform", "top", 97);
        s.WriteInteger("mainform", "left", 196);
        s.WriteInteger("option", "kurikaesi", 1);
        EXPECT_EQ(read(), c.after) << c.what;
    }
}

// Runs `fn` in a child process as a user without rights to the test's
// folder (root's children drop to nobody); true when it returned true.
bool asAnotherUser(const std::function<bool()> &fn) {
    const pid_t child = fork();
    // A root child drops its supplementary groups, then its group, then its user to 65534; the
    // group must change first, since a process no longer root cannot set it. Exit code 2 marks a
    // failed drop, so the parent reports true only when fn ran and returned true. A child not
    // running as root keeps its own ids.
    if (child == 0) {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        _exit(fn() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SettingsFile, FailedWriteRaisesWithPathAndKeepsFile) {
    write("[mainform]\ntop=1\n");
    // The folder becomes 0555, so the other user cannot create files in it; the write must throw
    // ESettingsWriteError whose text is the path followed by the message, and the old file must
    // stay as it was.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    EXPECT_TRUE(asAnotherUser([&] {
        TSettings s(path);
        try {
            s.WriteInteger("mainform", "top", 2);
        } catch (const ESettingsWriteError &e) {
            return std::string(e.what()) == path + " に書き込めません";
        }
        return false;
    }));
    EXPECT_EQ(read(), "[mainform]\ntop=1\n");
}

TEST_F(SettingsFile, AReadOnlyFileIsNotReplacedNotEvenByRoot) {
    write("[mainform]\ntop=1\n");
    // With the file at 0444 even root, whom mode bits do not stop, must get ESettingsWriteError,
    // and the file must keep its content and its missing owner write bit.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_THROW(TSettings(path).WriteInteger("mainform", "top", 2), ESettingsWriteError);
    EXPECT_EQ(read(), "[mainform]\ntop=1\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(SettingsFile, TemporariesOfAKilledWriterAreTakenAway) {
    write("[mainform]\ntop=1\n");
    // Only "pinply.ini." followed by exactly six characters is expected to go, as a leftover
    // temporary; the three- and seven-character suffixes and the other base name must stay.
    for (const char *name :
         {"pinply.ini.aB3xY9", "pinply.ini.bak", "pinply.ini.aB3xY9z", "other.aB3xY9"})
        std::ofstream(dir / name) << "x";
    TSettings(path).WriteInteger("mainform", "top", 2);
    std::vector<std::string> left;
    for (const auto &e : fs::directory_iterator(dir))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"other.aB3xY9", "pinply.ini", "pinply.ini.aB3xY9z",
                                              "pinply.ini.bak"}));
}

TEST_F(SettingsFile, FailedWriteInUnwritableFolderForRoot) {
    // Where folder rights do not stop us (root), a path below a file does.
    TSettings s(path + "/below-a-file.ini");
    write("x");
    EXPECT_THROW(s.WriteInteger("mainform", "top", 2), ESettingsWriteError);
}

// Whether a folder takes new files goes by its mode bits as they apply to
// us, root included: access() would let root write anywhere.
TEST_F(SettingsFile, AFolderTakesNewFilesAsItsModeBitsSay) {
    const uid_t nobody = 65534;
    // Rows follow the mode class that applies: our own folder at 0655 lacks search; a folder of
    // nobody's with our group at 0757 is judged by the group bits r-x, so it refuses files
    // although others may write.
    const struct {
        uid_t owner;
        gid_t group;
        unsigned mode;
        bool takes;
    } cases[] = {
        {geteuid(), getegid(), 0755, true},  {geteuid(), getegid(), 0555, false},
        {geteuid(), getegid(), 0655, false}, // no search right
        {nobody, nobody, 0755, false},       {nobody, nobody, 0757, true},
        {nobody, getegid(), 0775, true},     {nobody, getegid(), 0757, false},
    };
    const fs::path folder = dir / "f";
    fs::create_directory(folder);
    for (const auto &c : cases) {
        // Giving a folder to another owner fails unless running as root, and only a run that is
        // not root may skip the row.
        if (chown(folder.c_str(), c.owner, c.group) != 0) {
            ASSERT_NE(geteuid(), 0u);
            continue; // only root can give a folder away
        }
        chmod(folder.c_str(), c.mode);
        EXPECT_EQ(plat::folderTakesNewFiles(folder.string()), c.takes)
            << std::oct << c.mode << std::dec << " owner " << c.owner << " group " << c.group;
    }
    // A missing path and a regular file take no new files.
    EXPECT_FALSE(plat::folderTakesNewFiles((dir / "missing").string()));
    write("x");
    EXPECT_FALSE(plat::folderTakesNewFiles(path)); // a file
}

// Beside the executable when its folder takes files; otherwise pinply.ini in
// the configuration folder, which is made when missing.
TEST_F(SettingsFile, AnInstalledProgramKeepsItsSettingsInTheConfigurationFolder) {
    const fs::path bin = dir / "bin";
    fs::create_directory(bin);
    const std::string exe = (bin / "player").string();
    // Env keeps each variable's old value and restores it, or unsets it when it had none, as the
    // test leaves its scope.
    struct Env {
        std::string name, old;
        bool had;
        explicit Env(const char *n) : name(n), had(std::getenv(n)) {
            if (had) old = std::getenv(n);
        }
        ~Env() { had ? setenv(name.c_str(), old.c_str(), 1) : unsetenv(name.c_str()); }
    } xdg("XDG_CONFIG_HOME"), home("HOME");

    setenv("XDG_CONFIG_HOME", (dir / "cfg/deep").c_str(), 1);
    // While bin is writable the settings go beside the executable as player.ini, and the
    // configuration folder is not made.
    EXPECT_EQ(settingsLocation(exe), (bin / "player.ini").string());
    EXPECT_FALSE(fs::exists(dir / "cfg"));

    chmod(bin.c_str(), 0555);
    // With bin at 0555 the XDG folder is used, made with its missing parents, the last one with
    // mode 0700.
    EXPECT_EQ(settingsLocation(exe), (dir / "cfg/deep/pinply.ini").string());
    EXPECT_TRUE(fs::is_directory(dir / "cfg/deep"));
    EXPECT_EQ(fs::status(dir / "cfg/deep").permissions(), fs::perms::owner_all);

    setenv("XDG_CONFIG_HOME", "relative/cfg", 1); // not absolute: ignored
    setenv("HOME", (dir / "home").c_str(), 1);
    // HOME/.config is then used, both for a relative XDG_CONFIG_HOME and for none at all.
    EXPECT_EQ(settingsLocation(exe), (dir / "home/.config/pinply.ini").string());
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settingsLocation(exe), (dir / "home/.config/pinply.ini").string());

    // Another user, with a folder of root's that it may only read: the
    // installed program's case. A settings file written there works.
    chmod(bin.c_str(), 0755);
    // The test folder must be searchable by nobody, or the child could not reach the folder
    // theirs.
    chmod(dir.c_str(), 0755);
    const fs::path theirs = dir / "theirs";
    fs::create_directory(theirs);
    if (chown(theirs.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "needs root";
    setenv("XDG_CONFIG_HOME", (theirs / "cfg").c_str(), 1);
    EXPECT_TRUE(asAnotherUser([&] {
        const std::string where = settingsLocation(exe);
        if (where != (theirs / "cfg/pinply.ini").string()) return false;
        TSettings(where).WriteInteger("option", "kurikaesi", 1);
        return TSettings(where).ReadInteger("option", "kurikaesi", 0) == 1;
    }));
}

TEST_F(SettingsFile, KillDuringWritesLeavesAWholeFile) {
    // A large file of known lines; a child rewrites it over and over and is
    // killed at some moment. What remains must be the old or a new whole file.
    std::string big = "[mainform]\ntop=0\nleft=0\n[junk]\n";
    // Twenty thousand lines make each rewrite long enough that the kill can land in the middle of
    // one.
    for (int i = 0; i < 20000; ++i)
        big += "k" + std::to_string(i) + "=some text to make it long\n";
    write(big);
    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child rewrites top forever with a growing value and ends only when killed.
            for (int i = 1;; ++i)
                plat::writeProfileString(path, "mainform", "top", std::to_string(i));
        }
        // A different delay each round makes the kill fall at a different point of a write.
        usleep(20000 + round * 7000);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const std::string now = read();
        // Top's value may change the size by a few bytes, but the last line must be there and the
        // last 40 bytes must match the original's tail.
        EXPECT_EQ(now.size() > big.size() - 10, true);
        EXPECT_NE(now.find("k19999=some text to make it long\n"), std::string::npos);
        EXPECT_EQ(now.substr(now.size() - 40), big.substr(big.size() - 40));
    }
}

} // namespace
