/*
 * Tests the registry emulation. ParseRegistryText and FormatRegistryText convert between
 * export-format text and RegistryData, and TRegistry reads and writes keys kept in one file whose
 * location RegistryFilePath takes from the environment. The format tests work on text in memory: a
 * hand-written fixture that mixes good, malformed and deleted entries, a write-then-read round
 * trip, and every prefix cut of a file. The RegistryFile tests use the RegistryTest fixture's
 * file_, dir_ and env_. They write the file directly or through TRegistry, then open a fresh
 * TRegistry to see what was saved.
 */
#include "vcl/registry.h"

#include <gtest/gtest.h>

#include "support/env.h"
#include "support/registry_fixture.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;
using namespace vcl;

namespace {

using namespace testsupport;

// UTF-16LE bytes of ASCII text for hex(1)/hex(2) fixtures, with the terminating zero.
std::string Utf16Hex(const std::string& ascii) {
    // Each character becomes two lowercase hex digits for the low byte, then a zero high byte, so
    // "A" (0x41) gives "41,00,". Only ASCII input is meant, because the high byte is always
    // written as 00.
    static const char d[] = "0123456789abcdef";
    std::string out;
    for (char c : ascii) {
        out += d[(c >> 4) & 15];
        out += d[c & 15];
        out += ",00,";
    }
    // Appends the zero code unit that ends the string, so Utf16Hex("A") is "41,00,00,00".
    return out + "00,00";
}

// A string-typed value; t is rdString by default, or rdExpandString for hex(2) and expand-string
// cases.
RegistryValue Str(const std::string& s, TRegDataType t = TRegDataType::rdString) {
    RegistryValue v;
    v.Type = t;
    v.Text = s;
    return v;
}

RegistryValue Dword(uint32_t n) {
    RegistryValue v;
    v.Type = TRegDataType::rdInteger;
    v.Dword = n;
    return v;
}

RegistryValue Raw(uint32_t kind, const std::string& bytes) {
    RegistryValue v;
    // Only kind 3 maps to rdBinary. The other raw kinds used here (0, 7, 0xb) become rdUnknown and
    // keep their number in Kind, so comparisons check both the type and the kind.
    v.Type = kind == 3 ? TRegDataType::rdBinary : TRegDataType::rdUnknown;
    v.Kind = kind;
    v.Bytes = bytes;
    return v;
}

// The key path that the fixture's first section uses and that most tests open.
const char kBrindle[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemoor";

// Starts with a UTF-8 byte order mark and CRLF endings, then switches to LF-only and CR-only
// lines, and ends without any line ending. Between the good values are lines the parser must skip:
// an unclosed quote, a non-hex dword, a nine-digit dword, a bad hex byte, trailing junk, plain
// garbage and a "-" deletion. After them come three sections whose "Lost" values must be dropped:
// a deleted key, an unknown root and a path with an empty component. The last section names a
// subkey in lowercase.
const std::string kFixture =
    "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; exported by hand\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemoor]\r\n"
    "\"Plain\"=\"C:\\\\Program Files\\\\Tally \\\"fox\\\"\"\r\n"
    "@=\"the default\"\r\n"
    "\"Expand\"=hex(2):" + Utf16Hex("%PF%\\x") + "\r\n"
    "\"Count\"=dword:0000000a\r\n"
    "\"Blob\"=hex:01,02,\\\r\n"
    "  ff\r\n"
    "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\r\n"
    "\"Line\"=hex(1):" + Utf16Hex("a\nb") + "\r\n"
    "\"Le dword\"=hex(4):10,00,00,80\r\n"
    "\"esc\\\\name\\\"q\" = \"spaced\"\r\n"
    "\"Unclosed\"=\"no end\r\n"
    "\"Bad dword\"=dword:xyz\r\n"
    "\"Long dword\"=dword:123456789\r\n"
    "\"Bad hex\"=hex:1,zz\r\n"
    "\"Trailing\"=\"v\" junk\r\n"
    "a line of garbage\r\n"
    "\"Deleted\"=-\r\n"
    "\"COUNT\"=dword:ffffffff\r\n"
    "\n"
    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\n"
    "\"Lost\"=\"x\"\n"
    "[NOT_A_ROOT\\Key]\n"
    "\"Lost\"=\"x\"\n"
    "[HKEY_LOCAL_MACHINE\\Bad\\\\Path]\n"
    "\"Lost\"=\"x\"\n"
    "\r"
    "[hkey_local_machine\\software\\brindlemoor\\Sub]\r"
    "\"A\"=\"1\"";

}  // namespace

// --- the file format --------------------------------------------------------------------------

TEST(RegistryFormat, ParsesEveryKindOfValueAndSkipsMalformedLines) {
    RegistryData d;
    ParseRegistryText(kFixture, d);
    // Only the main key and its Sub subkey exist; the deleted, unknown-root and bad-path sections
    // create nothing.
    ASSERT_EQ(d.Keys.size(), 2u);
    // Lookup ignores case, while Path keeps the spelling from the file's first header.
    const RegistryKey* k = d.Find("hkey_local_machine\\software\\BRINDLEMOOR");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Path, kBrindle);

    // Values are listed in order of first appearance. "COUNT" replaces "Count" in place under the
    // first spelling. "Blob" joins its backslash-continued line. hex(4) bytes 10,00,00,80 read
    // little-endian give 0x80000010. hex(1) becomes a plain string and hex(2) an expand string.
    // The escaped name is parsed despite the spaces around "=".
    const std::vector<std::pair<std::string, RegistryValue>> expected = {
        {"Plain", Str("C:\\Program Files\\Tally \"fox\"")},
        {"", Str("the default")},
        {"Expand", Str("%PF%\\x", TRegDataType::rdExpandString)},
        {"Count", Dword(0xffffffffu)},  // the later line wins
        {"Blob", Raw(3, "\x01\x02\xff")},
        {"Qword", Raw(0xb, std::string("\x01\0\0\0\0\0\0\0", 8))},
        {"Line", Str("a\nb")},
        {"Le dword", Dword(0x80000010u)},
        {"esc\\name\"q", Str("spaced")},
    };
    EXPECT_EQ(k->Values, expected);

    const RegistryKey* sub = d.Find(std::string(kBrindle) + "\\Sub");
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->Values.size(), 1u);
    // The final line has no line ending and is still read.
    EXPECT_EQ(sub->Values[0].second, Str("1"));
}

TEST(RegistryFormat, HeaderIsRequiredButBlankTextIsAnEmptyRegistry) {
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {" \r\n\t\n", true},
        {"REGEDIT4\n[HKEY_USERS\\x]\n", true},
        {"\n\n  Windows Registry Editor Version 5.00  \n", true},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE]\n", false},
        {"Windows Registry Editor Version 4.00\n", false},
        {"\xFF\xFEW\0i\0n\0", false},
    };
    for (const auto& c : cases) {
        RegistryData d;
        if (c.valid) {
            EXPECT_NO_THROW(ParseRegistryText(c.text, d)) << c.text;
        } else {
            try {
                ParseRegistryText(c.text, d);
                // Reached only when the parse did not throw.
                ADD_FAILURE() << "accepted: " << c.text;
            } catch (const ERegistryException& e) {
                EXPECT_EQ(e.Message, "Not a registry file");
            }
        }
    }
}

TEST(RegistryFormat, WritesTheExportFormat) {
    RegistryData d;
    RegistryKey& k = d.Create("HKEY_CURRENT_USER\\Software\\X");
    k.Set("Path", Str("C:\\dir\\\"q\""));
    k.Set("Expand", Str("%A%", TRegDataType::rdExpandString));
    k.Set("N", Dword(10));
    k.Set("", Str("d"));
    k.Set("path", Str("D:\\"));  // same name, other case: replaced in place
    d.Create("HKEY_CURRENT_USER\\Software\\A");
    // The output has LF endings and no byte order mark. Keys come out sorted by path, whatever
    // order they were created in, each after a blank line. Values keep insertion order: "path"
    // overwrote "Path" but kept the first spelling and its position. The default value is written
    // as @, and the expand string as hex(2) UTF-16LE.
    EXPECT_EQ(FormatRegistryText(d),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\A]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\X]\n"
              "\"Path\"=\"D:\\\\\"\n"
              "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\n"
              "\"N\"=dword:0000000a\n"
              "@=\"d\"\n");
}

TEST(RegistryFormat, WhatIsWrittenReadsBackTheSame) {
    RegistryData d;
    RegistryKey& k = d.Create(kBrindle);
    k.Set("quote\"and\\slash", Str("a\\\"b\"\\"));
    k.Set("", Str(""));
    k.Set("breaks", Str("one\r\ntwo\n"));
    k.Set("zero", Str(std::string("ab\0cd", 5)));
    k.Set("unicode", Str("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB2", TRegDataType::rdExpandString));
    k.Set("empty expand", Str("", TRegDataType::rdExpandString));
    k.Set("max", Dword(0xffffffffu));
    std::string big;
    // The cast wraps i*7 modulo 256, giving 300 varied bytes whose hex needs several lines.
    for (int i = 0; i < 300; ++i) big += static_cast<char>(i * 7);
    k.Set("big", Raw(3, big));
    k.Set("none", Raw(0, ""));
    k.Set("multi", Raw(7, std::string("x\0\0\0", 4)));
    d.Create("HKEY_USERS\\.DEFAULT\\Key [1]").Set("v", Str("w"));

    const std::string text = FormatRegistryText(d);
    std::istringstream lines(text);
    // Every written line stays within 80 characters, so long hex data has to be wrapped with
    // continuation lines.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;

    RegistryData back;
    ParseRegistryText(text, back);
    ASSERT_EQ(back.Keys.size(), d.Keys.size());
    // Each key must come back with the same Path spelling and the same values in the same order.
    for (const auto& [upper, key] : d.Keys) {
        const RegistryKey* b = back.Find(key.Path);
        ASSERT_NE(b, nullptr) << key.Path;
        EXPECT_EQ(b->Path, key.Path);
        EXPECT_EQ(b->Values, key.Values) << key.Path;
    }
}

TEST(RegistryFormat, EveryCutOfAFileParsesOrIsRejectedAsNotARegistry) {
    RegistryData wide;
    // 120 binary bytes force wrapped hex lines, so cuts also land inside a hex list and right
    // after a continuation backslash.
    std::string big(120, '\x5a');
    wide.Create(kBrindle).Set("big", Raw(3, big));
    const std::string sources[] = {kFixture, FormatRegistryText(wide)};
    for (const std::string& src : sources) {
        // Position of the first line feed, which ends the header line. For the fixture this lies
        // after the byte order mark and the header's CR.
        const size_t headerEnd = src.find('\n');
        for (size_t len = 0; len <= src.size(); ++len) {
            RegistryData d;
            try {
                ParseRegistryText(src.substr(0, len), d);
            } catch (const ERegistryException&) {
                // Only a cut inside the header line may throw. Length 0 is empty text and parses;
                // a cut at headerEnd keeps the whole header apart from its line feed and must
                // parse.
                EXPECT_LT(len, headerEnd) << "cut at " << len;
            }
        }
    }
}

// --- TRegistry and its file -------------------------------------------------------------------

class RegistryFile : public RegistryTest {};

TEST_F(RegistryFile, PathComesFromTheEnvironmentElseTheUsersConfigFolder) {
    // With the fixture's environment the path is file_. Once the variable is unset, the path is
    // built from HOME.
    EXPECT_EQ(RegistryFilePath(), file_);
    env_.Unset("BRINDLEMOOR_REGISTRY");
    env_.Set("HOME", dir_.path());
    EXPECT_EQ(RegistryFilePath(), dir_.path() + "/.config/brindlemoor/registry.reg");
    // A home with a trailing slash, or the root, gives no doubled one.
    env_.Set("HOME", dir_.path() + "/");
    EXPECT_EQ(RegistryFilePath(), dir_.path() + "/.config/brindlemoor/registry.reg");
    env_.Set("HOME", "/");
    EXPECT_EQ(RegistryFilePath(), "/.config/brindlemoor/registry.reg");
}

TEST_F(RegistryFile, WithoutAFileTheMachineHasAProgramFilesFolder) {
    // No registry file exists, yet the machine key still supplies ProgramFilesDir as a string. It
    // comes from XDG_DATA_HOME when that is absolute, otherwise from HOME plus /.local/share; an
    // unset, empty or relative XDG_DATA_HOME is ignored.
    env_.Set("HOME", "/home/someone");
    struct Case {
        std::optional<std::string> xdg;
        std::string expected;
    } cases[] = {
        {"/srv/data", "/srv/data"},
        {std::nullopt, "/home/someone/.local/share"},
        {"", "/home/someone/.local/share"},
        {"relative/data", "/home/someone/.local/share"},
    };
    for (const auto& c : cases) {
        if (c.xdg) env_.Set("XDG_DATA_HOME", *c.xdg);
        else env_.Unset("XDG_DATA_HOME");
        TRegistry reg(KEY_READ);
        ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", false));
        EXPECT_EQ(reg.GetDataType("ProgramFilesDir"), TRegDataType::rdString);
        EXPECT_EQ(reg.ReadString("ProgramFilesDir"), c.expected);
    }
    // A home with a trailing slash, or the root, gives no doubled one.
    env_.Unset("XDG_DATA_HOME");
    const std::pair<std::string, std::string> homes[] = {{"/home/someone/", "/home/someone/.local/share"},
                                                         {"/home/someone//", "/home/someone/.local/share"},
                                                         {"/", "/.local/share"}};
    for (const auto& [home, expected] : homes) {
        env_.Set("HOME", home);
        TRegistry reg(KEY_READ);
        ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", false));
        EXPECT_EQ(reg.ReadString("ProgramFilesDir"), expected) << home;
    }
    // Reading the default machine key does not create the file.
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(RegistryFile, KeysAreFoundWhateverTheirCaseAndRelativeToTheOpenKey) {
    WriteText(file_, "Windows Registry Editor Version 5.00\n\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemoor\\Tallyfox]\n"
                     "\"Version\"=\"1.0\"\n");
    TRegistry reg(KEY_READ);
    // A path without a leading backslash is relative to the open key. A prefix of a stored key
    // opens even though it holds no values.
    ASSERT_TRUE(reg.OpenKey("software", false));  // a parent of a stored key
    EXPECT_EQ(reg.CurrentPath(), "software");
    ASSERT_TRUE(reg.OpenKey("BRINDLEMOOR\\tallyfox\\", false));
    // The trailing backslash is dropped, and CurrentPath joins the spellings as the caller gave
    // them.
    EXPECT_EQ(reg.CurrentPath(), "software\\BRINDLEMOOR\\tallyfox");
    EXPECT_EQ(reg.ReadString("VERSION"), "1.0");
    EXPECT_TRUE(reg.ValueExists("version"));

    // A missing key leaves the open one as it was.
    EXPECT_FALSE(reg.OpenKey("Missing", false));
    EXPECT_EQ(reg.ReadString("Version"), "1.0");
    // A leading backslash makes the path absolute from the root, and there is no SOFTWARE\Tallyfox
    // key.
    EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Tallyfox", false));
    ASSERT_TRUE(reg.OpenKey("\\Software\\Brindlemoor", false));
    EXPECT_FALSE(reg.ValueExists("Version"));

    // Changing RootKey does not move the open key, but later absolute opens look under the new
    // root, which has no such key.
    reg.RootKey = HKEY_CURRENT_USER;
    EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Brindlemoor", false));
    reg.CloseKey();
    EXPECT_FALSE(reg.KeyOpen());
    // With no key open, ReadString returns an empty string instead of raising.
    EXPECT_EQ(reg.ReadString("Version"), "");
}

TEST_F(RegistryFile, WritesSaveTheFileAtOnceKeepingTheMachineDefault) {
    // A file in folders that do not exist yet. Opening with create set must make both the folders
    // and the file at once.
    const std::string nested = dir_ / "config/brindlemoor/registry.reg";
    env_.Set("BRINDLEMOOR_REGISTRY", nested);
    env_.Set("XDG_DATA_HOME", "/srv/programs");
    {
        TRegistry reg;
        reg.RootKey = HKEY_CURRENT_USER;
        EXPECT_FALSE(reg.OpenKey("Software\\Brindlemoor", false));
        ASSERT_TRUE(reg.OpenKey("Software\\Brindlemoor", true));
        EXPECT_TRUE(fs::exists(nested));
        reg.WriteString("Name", "a \"b\" \\c");
        reg.WriteExpandString("Home", "%HOME%\\x");
        // The negative number is stored as a dword and reads back as -2.
        reg.WriteInteger("Number", -2);
        // Names match case-insensitively, so this replaces "Name".
        reg.WriteString("name", "replaced");
    }
    TRegistry reg(KEY_READ);
    reg.RootKey = HKEY_CURRENT_USER;
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\BRINDLEMOOR", false));
    EXPECT_EQ(reg.ReadString("Name"), "replaced");
    EXPECT_EQ(reg.GetDataType("Home"), TRegDataType::rdExpandString);
    EXPECT_EQ(reg.ReadString("Home"), "%HOME%\\x");
    EXPECT_EQ(reg.ReadInteger("Number"), -2);

    TRegistry machine(KEY_READ);
    ASSERT_TRUE(machine.OpenKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", false));
    // ProgramFilesDir follows XDG_DATA_HOME, which was set before anything was written.
    EXPECT_EQ(machine.ReadString("ProgramFilesDir"), "/srv/programs");

    RegistryData onDisk;
    ParseRegistryText(ReadText(nested), onDisk);
    // Two keys are on disk: the created user key and the default machine key, which is saved along
    // with it.
    EXPECT_EQ(onDisk.Keys.size(), 2u);
    // The registry file is the only entry left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(nested).parent_path()), {}), 1)
        << "a temporary file was left behind";
}

TEST_F(RegistryFile, ReadingAValueOfAnotherTypeRaises) {
    WriteText(file_, "Windows Registry Editor Version 5.00\n\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemoor]\n"
                     "\"Dword\"=dword:00000001\n"
                     "\"Blob\"=hex:00\n"
                     "\"Empty blob\"=hex:\n"
                     "\"Text\"=\"12\"\n");
    TRegistry reg(KEY_READ);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Brindlemoor", false));
    struct Case {
        std::function<void()> read;
        std::string message;
    } cases[] = {
        {[&] { reg.ReadString("Dword"); }, "Invalid data type for 'Dword'"},
        {[&] { reg.ReadString("Blob"); }, "Invalid data type for 'Blob'"},
        {[&] { reg.ReadString("Empty blob"); }, "Invalid data type for 'Empty blob'"},
        {[&] { reg.ReadInteger("Text"); }, "Invalid data type for 'Text'"},
        {[&] { reg.ReadInteger("Missing"); }, "Failed to get data for 'Missing'"},
        {[&] { reg.WriteString("Text", "x"); }, "Failed to set data for 'Text'"},
    };
    for (const auto& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << "no error, expected " << c.message;
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message, c.message);
        }
    }
    // A missing value read as a string gives "" rather than raising.
    EXPECT_EQ(reg.ReadString("Missing"), "");
}

TEST_F(RegistryFile, AFileThatIsNotARegistryRaisesAndAnEmptyOneHoldsNothing) {
    WriteText(file_, "PATH=/usr/bin\n");
    TRegistry reg(KEY_READ);
    try {
        reg.OpenKey("SOFTWARE", false);
        ADD_FAILURE() << "opened";
    } catch (const ERegistryException& e) {
        // The message quotes the file's path.
        EXPECT_EQ(e.Message, "\"" + file_ + "\" is not a registry file");
    }
    WriteText(file_, "");
    // An empty file is an empty registry: unlike a missing file, it does not even supply the
    // default machine key.
    EXPECT_FALSE(reg.OpenKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", false));
}

TEST_F(RegistryFile, WriteAccessNeedsAFileTheProcessMayReplace) {
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    struct Case {
        mode_t file, folder;
        std::string expected;
    } cases[] = {
        {0666, 0777, "full:open read:open /pf wrote"},
        {0444, 0777, "full:refused read:open /pf Failed to set data for 'X'"},
        {0666, 0555, "full:refused read:open /pf Failed to set data for 'X'"},
    };
    for (const auto& c : cases) {
        // The folder is made writable again so WriteText can recreate the file before that case's
        // modes are applied.
        ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
        WriteText(file_, "Windows Registry Editor Version 5.00\n\n"
                         "[HKEY_LOCAL_MACHINE\\" + key + "]\n\"ProgramFilesDir\"=\"/pf\"\n");
        ASSERT_EQ(::chmod(file_.c_str(), c.file), 0);
        ASSERT_EQ(::chmod(dir_.path().c_str(), c.folder), 0);
        const std::string got = AsLimitedUser([&] {
            std::string r;
            TRegistry full;
            const bool fullOpen = full.OpenKey(key, false);
            r += fullOpen ? "full:open " : "full:refused ";
            TRegistry ro;
            r += ro.OpenKeyReadOnly(key) ? "read:open " : "read:refused ";
            r += ro.ReadString("ProgramFilesDir");
            try {
                (fullOpen ? full : ro).WriteString("X", "y");
                r += " wrote";
            } catch (const ERegistryException& e) {
                r += " " + e.Message;
            }
            return r;
        });
        EXPECT_EQ(got, c.expected) << std::oct << c.file << " in " << c.folder;
    }
    // Puts back the folder mode changed by the last case.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
}
