// The list of files the installer copies.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "installer/install_list.h"

namespace {

namespace fs = std::filesystem;

// The list as its groups describe it.
std::vector<std::string> ListByGroups() {
    // Builds the expected list group by group, in list order.
    std::vector<std::string> v = {"skins\\wmp11.asz", "settings.inc", "help.htm", "logo.png",
                                  "scr.bmp"};
    for (int i = 1; i <= 4; ++i) v.push_back("casi" + std::to_string(i) + ".txt");
    for (const char* n : {"settings.txt", "brindlemoor.exe", "splash.exe", "pics\\settings.jpg",
                          "pics\\statistics.jpg", "pics\\_varnel.swf", "pics\\_tresmond.swf",
                          "pics\\_fallow.swf", "pics\\_corbelle.swf"})
        v.push_back(n);
    for (int i = 1; i <= 3; ++i) v.push_back("pics\\qorm" + std::to_string(i) + ".swf");
    char buf[32];
    for (int i = 1; i <= 12; ++i) {
        // %02d pads to two digits: i=3 gives pics\lang_03.jpg.
        std::snprintf(buf, sizeof buf, "pics\\lang_%02d.jpg", i);
        v.push_back(buf);
    }
    for (int i = 1; i <= 10; ++i) {
        std::snprintf(buf, sizeof buf, "pics\\menu03_%02d.jpg", i);
        v.push_back(buf);
    }
    v.push_back("pics\\menu2_01.jpg");
    v.push_back("pics\\menu2_02.jpg");
    // The ranges are inclusive and leave gaps, and each number gives a "u" entry then a "d" entry:
    // 9 gives 09u.jpg, 09d.jpg. The ranges cover 92 numbers, so 184 entries.
    const std::pair<int, int> cellRanges[] = {{9, 22},  {24, 50}, {52, 54}, {58, 63},
                                              {66, 78}, {81, 93}, {95, 98}, {100, 111}};
    for (auto [from, to] : cellRanges)
        for (int n = from; n <= to; ++n)
            for (const char* look : {"u", "d"}) {
                // Numbers 100 to 111 print all three digits: 100u.jpg.
                std::snprintf(buf, sizeof buf, "pics\\%02d%s.jpg", n, look);
                v.push_back(buf);
            }
    // Each arrow gives a plain and a "down" entry: redo2.png, redo2down.png.
    for (const char* arrow : {"redo2", "undo2", "left2", "right2", "up2", "down2"}) {
        v.push_back(std::string("pics\\") + arrow + ".png");
        v.push_back(std::string("pics\\") + arrow + "down.png");
    }
    v.push_back("pics\\66brindle.jpg");
    return v;
}

std::vector<std::string> TheList() {
    return {installer::InstallList.begin(), installer::InstallList.end()};
}

TEST(InstallList, HoldsTheGroupsInOrder) {
    const auto byGroups = ListByGroups();
    // 242 is the 58 single entries plus the 184 cell pictures.
    ASSERT_EQ(byGroups.size(), 242u);
    EXPECT_EQ(TheList(), byGroups);
    // The set would be smaller if any name were repeated.
    EXPECT_EQ(std::set<std::string>(byGroups.begin(), byGroups.end()).size(), 242u);
}

TEST(InstallList, AgreesWithThePackage) {
    const fs::path listFile = fs::path(BRINDLEMOOR_SOURCE_DIR) / "package" / "install_list.txt";
    // Skipped when the source tree has no package list.
    if (!fs::exists(listFile)) GTEST_SKIP() << "no " << listFile;
    std::ifstream in(listFile, std::ios::binary);
    std::vector<std::string> packaged;
    for (std::string line; std::getline(in, line);) {
        // Dropping a trailing CR lets CRLF and LF list files compare alike.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // The package list uses '/', the install list '\\', so the lines are converted before
        // comparing.
        for (char& c : line)
            if (c == '/') c = '\\';
        packaged.push_back(line);
    }
    EXPECT_EQ(packaged, TheList());

    // A built package holds every entry.
    const fs::path files = fs::path(BRINDLEMOOR_BINARY_DIR) / "package" / "files";
    // Without a built package folder, only the list text is checked.
    if (!fs::is_directory(files)) return;
    for (const auto& name : TheList()) {
        std::string local = name;
        for (char& c : local)
            if (c == '\\') c = '/';
        EXPECT_TRUE(fs::is_regular_file(files / local)) << name;
    }
}

}  // namespace
