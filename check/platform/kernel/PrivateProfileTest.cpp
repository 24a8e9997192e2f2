// The private-profile calls over real files in a private configuration directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "PlatformInternal.h"
#include "windows.h"

namespace {

class ProfileTest : public testing::Test {
protected:
    // mkdtemp fills in the XXXXXX in place and creates the directory. Pointing XDG_CONFIG_HOME at
    // it makes bare profile names resolve inside it for this test.
    void SetUp() override {
        char pattern[] = "/tmp/quorvale-profile-XXXXXX";
        directory_ = mkdtemp(pattern);
        setenv("XDG_CONFIG_HOME", directory_.c_str(), 1);
    }
    void TearDown() override {
        // Write permission is restored first, because one test leaves the directory at 0500 and rm
        // could not remove its entries otherwise.
        chmod(directory_.c_str(), 0700);
        std::string command = "rm -rf '" + directory_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // This is where the bare profile name resolves under the temporary configuration directory.
    std::string Path() const { return directory_ + "/Quorvale"; }
    void WriteFile(const std::string& content) {
        std::ofstream file(Path(), std::ios::binary);
        file << content;
    }
    std::string ReadFile() const {
        std::ifstream file(Path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Reads through the bare name, so the lookup goes via XDG_CONFIG_HOME.
    UINT Read(const char* section, const char* key, int fallback) {
        return GetPrivateProfileIntA(section, key, fallback, "Quorvale");
    }

    std::string directory_;
};

TEST_F(ProfileTest, BareNameLivesInTheConfigurationDirectory) {
    EXPECT_EQ(platform::ResolveProfilePath("Quorvale"), Path());
    // A path with a directory part is used as given.
    EXPECT_EQ(platform::ResolveProfilePath("/elsewhere/x.ini"), "/elsewhere/x.ini");
}

TEST_F(ProfileTest, WrittenValuesReadBackAndFileHasIniShape) {
    EXPECT_TRUE(WritePrivateProfileStringA("COLOR", "CIRCLE", "16711680", "Quorvale"));
    EXPECT_TRUE(WritePrivateProfileStringA("COLOR", "BACK", "0", "Quorvale"));
    EXPECT_TRUE(WritePrivateProfileStringA("WIZARD", "RUN", "1", "Quorvale"));
    EXPECT_EQ(Read("COLOR", "CIRCLE", 255), 16711680u);
    // Section and key names match regardless of case.
    EXPECT_EQ(Read("color", "back", 65280), 0u);
    EXPECT_EQ(Read("WIZARD", "RUN", 0), 1u);
    // Each key is appended to the end of its section, and each new section to the end of the file,
    // in write order.
    EXPECT_EQ(ReadFile(), "[COLOR]\nCIRCLE=16711680\nBACK=0\n[WIZARD]\nRUN=1\n");
    // Rewriting an existing key changes only its value and keeps every other line where it was.
    EXPECT_TRUE(WritePrivateProfileStringA("COLOR", "CIRCLE", "255", "Quorvale"));
    EXPECT_EQ(ReadFile(), "[COLOR]\nCIRCLE=255\nBACK=0\n[WIZARD]\nRUN=1\n");
}

TEST_F(ProfileTest, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(Read("COLOR", "CIRCLE", 255), 255u);
    WriteFile("[COLOR]\nBACK=7\n");
    // The section exists but lacks the key, so the fallback comes back.
    EXPECT_EQ(Read("COLOR", "CIRCLE", 255), 255u);
    EXPECT_EQ(Read("WIZARD", "RUN", 0), 0u);
    EXPECT_EQ(Read("COLOR", "BACK", 1), 7u);
}

TEST_F(ProfileTest, ValuesAreReadAsTheirLeadingInteger) {
    struct Case {
        const char* text;
        UINT expected;
    };
    // Values are parsed by their leading integer. Surrounding blanks and trailing junk are
    // ignored, and surrounding quotes are dropped. A value without digits gives 0, not the
    // fallback 99. Negative numbers and overflow wrap modulo 2^32: 4294967297 is 2^32 + 1 and
    // reads as 1.
    const Case cases[] = {
            {"42", 42u}, {"  42  ", 42u}, {"42abc", 42u},     {"abc", 0u}, {"", 0u}, {"-5", static_cast<UINT>(-5)},
            {"+9", 9u},  {"\"12\"", 12u}, {"4294967297", 1u},
    };
    for (const Case& c : cases) {
        // Each case overwrites the whole file.
        WriteFile(std::string("[S]\nK=") + c.text + "\n");
        EXPECT_EQ(Read("S", "K", 99), c.expected) << "value text: " << c.text;
    }
}

TEST_F(ProfileTest, DamagedFilesGiveDefaultsAndSurviveWrites) {
    struct Case {
        const char* name;
        std::string content;
    };
    std::string binary(4096, '\0');
    // These are deterministic non-text bytes, with a NUL at index 0.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 131) & 0xFF);
    const Case cases[] = {
            {"garbage", "this is not = an [ini\nfile ]] at all\n"},
            {"binary", binary},
            {"no newline at end", "[OTHER]\nX=1"},
            {"unclosed section", "[COLOR\nCIRCLE=5\n"},
    };
    for (const Case& c : cases) {
        WriteFile(c.content);
        // No case holds a readable COLOR section. The unclosed header opens none, so its CIRCLE=5
        // is ignored.
        EXPECT_EQ(Read("COLOR", "CIRCLE", 255), 255u) << c.name;
        EXPECT_TRUE(WritePrivateProfileStringA("COLOR", "CIRCLE", "3", "Quorvale")) << c.name;
        EXPECT_EQ(Read("COLOR", "CIRCLE", 255), 3u) << c.name;
        // What was there before is still there, byte for byte.
        std::string now = ReadFile();
        // The new entry goes after the old content, so comparing the prefix is enough.
        EXPECT_EQ(now.compare(0, c.content.size(), c.content), 0) << c.name;
    }
}

TEST_F(ProfileTest, OtherSectionsKeysLineBreaksAndMarksAreKept) {
    // The file starts with a UTF-8 byte order mark, uses CR LF line ends, and holds a comment and
    // a blank line. The mark does not hide the first section header.
    WriteFile("\xEF\xBB\xBF[COLOR]\r\n; a comment\r\nCIRCLE=1\r\nOTHER=x\r\n\r\n[MORE]\r\nA=b\r\n");
    EXPECT_EQ(Read("COLOR", "CIRCLE", 255), 1u);
    EXPECT_TRUE(WritePrivateProfileStringA("COLOR", "CIRCLE", "2", "Quorvale"));
    EXPECT_TRUE(WritePrivateProfileStringA("COLOR", "BACK", "3", "Quorvale"));
    // The new key goes after the last key of its section, before the blank line, and takes the
    // file's CR LF ending.
    EXPECT_EQ(ReadFile(),
              "\xEF\xBB\xBF[COLOR]\r\n; a comment\r\nCIRCLE=2\r\nOTHER=x\r\nBACK=3\r\n\r\n[MORE]\r\nA=b\r\n");
}

TEST_F(ProfileTest, FirstOfDuplicateSectionsAndKeysWins) {
    WriteFile("[COLOR]\nCIRCLE=1\nCIRCLE=2\n[COLOR]\nCIRCLE=3\n");
    // Only the first CIRCLE of the first COLOR section is seen, and only that line is rewritten.
    EXPECT_EQ(Read("COLOR", "CIRCLE", 255), 1u);
    EXPECT_TRUE(WritePrivateProfileStringA("COLOR", "CIRCLE", "9", "Quorvale"));
    EXPECT_EQ(ReadFile(), "[COLOR]\nCIRCLE=9\nCIRCLE=2\n[COLOR]\nCIRCLE=3\n");
}

TEST_F(ProfileTest, HugeFileStillReadsAndWrites) {
    std::string filler;
    // 100u << 20 is 104,857,600 bytes. The loop adds whole records, so the filler may end a little
    // past that.
    filler.reserve(100u << 20);
    while (filler.size() < (100u << 20)) filler += "[NOISE]\nKEY=0123456789012345678901234567890123456789\n";
    WriteFile(filler + "[COLOR]\nCIRCLE=77\n");
    EXPECT_EQ(Read("COLOR", "CIRCLE", 255), 77u);
    EXPECT_TRUE(WritePrivateProfileStringA("COLOR", "CIRCLE", "78", "Quorvale"));
    EXPECT_EQ(Read("COLOR", "CIRCLE", 255), 78u);
    // The appended "[COLOR]\n" (8 bytes) and "CIRCLE=78\n" (10 bytes) add 18. 78 has as many
    // digits as 77, so rewriting leaves the size unchanged.
    EXPECT_EQ(ReadFile().size(), filler.size() + 18);
}

TEST_F(ProfileTest, UnwritableOrUnreadablePlacesFailQuietly) {
    if (geteuid() == 0) {
        // root passes permission checks; use places that cannot be files instead.
        mkdir(Path().c_str(), 0700);  // a directory where the file should be
        // A directory at the profile path cannot be read as a profile or replaced by one.
        EXPECT_EQ(Read("COLOR", "CIRCLE", 255), 255u);
        EXPECT_FALSE(WritePrivateProfileStringA("COLOR", "CIRCLE", "1", "Quorvale"));
        // The parent of this path cannot be created, so this write fails too.
        EXPECT_FALSE(WritePrivateProfileStringA("COLOR", "CIRCLE", "1", "/proc/quorvale-nowhere/Quorvale"));
        return;
    }
    WriteFile("[COLOR]\nCIRCLE=5\n");
    // With read and search only, nothing new can be created in the directory, but the existing
    // file still reads.
    chmod(directory_.c_str(), 0500);
    EXPECT_FALSE(WritePrivateProfileStringA("COLOR", "CIRCLE", "1", "Quorvale"));
    // The failed write left the old value in place.
    EXPECT_EQ(Read("COLOR", "CIRCLE", 255), 5u);
}

TEST_F(ProfileTest, MissingConfigurationDirectoryIsCreated) {
    std::string nested = directory_ + "/not/yet";
    // The configuration directory is two levels that do not exist yet, and the write must create
    // them.
    setenv("XDG_CONFIG_HOME", nested.c_str(), 1);
    EXPECT_TRUE(WritePrivateProfileStringA("WIZARD", "RUN", "1", "Quorvale"));
    EXPECT_EQ(GetPrivateProfileIntA("WIZARD", "RUN", 0, "Quorvale"), 1u);
}

TEST_F(ProfileTest, ReplacementIsAtomicAndLeavesNoTemporaryFiles) {
    WriteFile("[COLOR]\nCIRCLE=1\n");
    struct stat before;
    ASSERT_EQ(stat(Path().c_str(), &before), 0);
    EXPECT_TRUE(WritePrivateProfileStringA("COLOR", "CIRCLE", "2", "Quorvale"));
    struct stat after;
    ASSERT_EQ(stat(Path().c_str(), &after), 0);
    // A new file took the old one's place in one rename.
    EXPECT_NE(before.st_ino, after.st_ino);
    // The shell check counts every entry, hidden ones included. A count of one means only the
    // profile remains.
    std::string command = "test $(ls -A '" + directory_ + "' | wc -l) -eq 1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(ProfileTest, NullValueDeletesKeyAndNullKeyDeletesSection) {
    WriteFile("[A]\nX=1\nY=2\n[B]\nZ=3\n");
    // A null value removes just that key's line.
    EXPECT_TRUE(WritePrivateProfileStringA("A", "X", nullptr, "Quorvale"));
    EXPECT_EQ(ReadFile(), "[A]\nY=2\n[B]\nZ=3\n");
    // A null key removes the section header together with all its keys.
    EXPECT_TRUE(WritePrivateProfileStringA("A", nullptr, nullptr, "Quorvale"));
    EXPECT_EQ(ReadFile(), "[B]\nZ=3\n");
}

}  // namespace
