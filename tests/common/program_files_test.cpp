/*
 * Checks GetProgramFilesDir against registry text that the RegistryTest fixture's file_ holds.
 * Each test writes a header, the CurrentVersion key and a ProgramFilesDir line, then compares the
 * call's result. The cases cover string and expandable-string data and other letter case in names.
 * They also cover an empty result when the value, the exact key or the root differs, an
 * ERegistryException for data that is not text, a reread on each call, XDG_DATA_HOME when no file
 * exists, and reading as a limited user.
 */
#include "common/program_files.h"

#include <gtest/gtest.h>

#include "support/env.h"
#include "support/registry_fixture.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace fs = std::filesystem;

namespace {

using namespace testsupport;

// Every case starts with this header, so only the key and value lines vary between cases.
const std::string kHeader = "Windows Registry Editor Version 5.00\n\n";
const std::string kKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n";

class ProgramFiles : public RegistryTest {};

}  // namespace

TEST_F(ProgramFiles, ReadsTheStoredValue) {
    // Each case holds the text after the header and the expected result; `what` names the failing
    // case in the message.
    struct Case {
        const char* what;
        std::string registry;
        std::string expected;
    } cases[] = {
        {"string", kKey + "\"ProgramFilesDir\"=\"/opt/programs\"\n", "/opt/programs"},
        {"Windows path", kKey + "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n", "C:\\Program Files"},
        // "/opt/x", a zero character, then "junk": only the part before the zero counts.
        {"expandable string",
         kKey + "\"ProgramFilesDir\"=hex(2):2f,00,6f,00,70,00,74,00,2f,00,78,00,00,00,6a,00,\\\n"
                "  75,00,6e,00,6b,00,00,00\n",
         "/opt/x"},
        {"other case",
         "[hkey_local_machine\\software\\microsoft\\windows\\currentversion]\n"
         "\"programfilesdir\"=\"/lower\"\n",
         "/lower"},
        {"empty", kKey + "\"ProgramFilesDir\"=\"\"\n", ""},
        {"missing value", kKey + "\"CommonFilesDir\"=\"/common\"\n", ""},
        {"missing key", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft]\n\"ProgramFilesDir\"=\"/no\"\n", ""},
        {"key with subkeys only",
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\n"
         "\"ProgramFilesDir\"=\"/no\"\n",
         ""},
        {"other root", "[HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n"
                       "\"ProgramFilesDir\"=\"/no\"\n",
         ""},
    };
    // The same file_ is overwritten for each case, so a case never sees an earlier case's text.
    for (const auto& c : cases) {
        WriteText(file_, kHeader + c.registry);
        EXPECT_EQ(GetProgramFilesDir(), c.expected) << c.what;
    }
}

TEST_F(ProgramFiles, AValueThatIsNotTextRaisesTheRegistryError) {
    // DWORD, binary (hex:) and multi-string (hex(7):) data all raise the same message rather than
    // being read as text.
    for (const std::string value : {"dword:00000001", "hex:2f,00", "hex(7):2f,00,00,00,00,00"}) {
        WriteText(file_, kHeader + kKey + "\"ProgramFilesDir\"=" + value + "\n");
        try {
            GetProgramFilesDir();
            ADD_FAILURE() << "no error for " << value;
        } catch (const vcl::ERegistryException& e) {
            EXPECT_EQ(e.Message, "Invalid data type for 'ProgramFilesDir'") << value;
        }
    }
}

// No file is written here, so the result comes from XDG_DATA_HOME, and the call must not create
// the registry file.
TEST_F(ProgramFiles, WithoutARegistryFileTheMachineDefaultIsRead) {
    env_.Set("XDG_DATA_HOME", "/srv/share");
    EXPECT_EQ(GetProgramFilesDir(), "/srv/share");
    EXPECT_FALSE(fs::exists(file_));
}

// The second value must show up, so a result kept from the first call would fail.
TEST_F(ProgramFiles, IsReadAfreshAtEveryCall) {
    WriteText(file_, kHeader + kKey + "\"ProgramFilesDir\"=\"/first\"\n");
    EXPECT_EQ(GetProgramFilesDir(), "/first");
    WriteText(file_, kHeader + kKey + "\"ProgramFilesDir\"=\"/second\"\n");
    EXPECT_EQ(GetProgramFilesDir(), "/second");
}

// A user who may not write the registry still reads the folder.
TEST_F(ProgramFiles, AReadOnlyRegistryIsStillRead) {
    // A 0755 folder and a 0444 file let another user reach and read the file but not change it.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    WriteText(file_, kHeader + kKey + "\"ProgramFilesDir\"=\"/opt/programs\"\n");
    ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
    EXPECT_EQ(AsLimitedUser([] { return GetProgramFilesDir(); }), "/opt/programs");
}
