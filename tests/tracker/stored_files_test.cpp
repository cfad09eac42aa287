// A start that stopped at one of its five files: what it read is saved as before, what it never
// read keeps its content through the close and the teach command, and what was missing is made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "support/form_fixture.h"
#include "tracker/form1.h"

namespace {

using namespace testsupport;

const char* const kFiles[5] = {"settings.txt", "casi1.txt", "casi2.txt", "casi3.txt", "casi4.txt"};

enum class Fault { Missing, Folder, Pipe, LinkLoop, NoPermission };

const char* Name(Fault f) {
    switch (f) {
    case Fault::Missing: return "missing";
    case Fault::Folder: return "a folder";
    case Fault::Pipe: return "a named pipe";
    case Fault::LinkLoop: return "a link to itself";
    case Fault::NoPermission: return "not readable";
    }
    return "";
}

void Break(const char* file, Fault f) {
    if (f == Fault::NoPermission) {
        fs::permissions(file, fs::perms::none);
        return;
    }
    fs::remove(file);
    if (f == Fault::Folder) fs::create_directory(file);
    if (f == Fault::Pipe) {
        ASSERT_EQ(::mkfifo(file, 0600), 0);
    }
    if (f == Fault::LinkLoop) fs::create_symlink(file, file);
}

// What is at a path: a file's bytes, or the kind of anything else.
std::string Shape(const fs::path& p) {
    const auto st = fs::symlink_status(p);
    if (fs::is_symlink(st)) return "link to " + fs::read_symlink(p).string();
    if (fs::is_directory(st)) return "folder";
    if (fs::is_fifo(st)) return "pipe";
    if (!fs::exists(st)) return "nothing";
    fs::permissions(p, fs::perms::owner_read, fs::perm_options::add);
    return ReadFile(p);
}

TEST(StoredFiles, WhatTheStartNeverReadIsNeverReplaced) {
    vcl::Application->Title = "Tallyfox";
    const Fault faults[] = {Fault::Missing, Fault::Folder, Fault::Pipe, Fault::LinkLoop, Fault::NoPermission};
    for (int broken = 0; broken < 5; ++broken) {
        for (Fault fault : faults) {
            // Permissions do not stop a privileged user.
            if (fault == Fault::NoPermission && ::geteuid() == 0) continue;
            for (bool teach : {false, true}) {
                SCOPED_TRACE(std::string(kFiles[broken]) + " " + Name(fault) + (teach ? ", Teach!" : ", close"));
                TempCwd cwd;
                DialogRecorder dialogs;
                // LF line ends: a save turns them into CR LF, so a file that was saved shows it.
                for (int i = 0; i < 5; ++i) {
                    std::string lf;
                    for (const auto& l : i == 0 ? DefaultSettingsLines() : DefaultCasinoLines(i)) lf += l + "\n";
                    WriteFile(kFiles[i], lf);
                }
                fs::create_directory_symlink(PicturesDir(), "pics");
                Break(kFiles[broken], fault);
                // A later file missing too: it is still made after the skipped ones.
                const bool lastMissing = broken < 4;
                if (lastMissing) fs::remove(kFiles[4]);
                std::array<std::string, 5> before;
                for (int i = 0; i < 5; ++i) before[size_t(i)] = Shape(kFiles[i]);

                auto form = std::make_unique<tracker::TForm1>(vcl::Application);
                ASSERT_EQ(dialogs.Errors().size(), 1u);
                EXPECT_EQ(dialogs.Errors()[0].rfind("Cannot open file \"" + (cwd.Path() / kFiles[broken]).string() + "\". ", 0),
                          0u)
                    << dialogs.Errors()[0];
                vcl::Application->Dispatch([&] {
                    if (teach)
                        form->sButton6->Click();
                    else
                        form->Close();
                });
                EXPECT_EQ(dialogs.Errors().size(), 1u);

                for (int i = 0; i < 5; ++i) {
                    SCOPED_TRACE(kFiles[i]);
                    const vcl::TStrings& held = i == 0 ? form->Memo1->Lines() : form->CasinoMemo[size_t(i)]->Lines();
                    const bool read = i < broken;
                    const bool missing = (i == broken && fault == Fault::Missing) || (lastMissing && i == 4);
                    if (read || missing) {
                        EXPECT_EQ(ReadFile(kFiles[i]), held.SaveText());
                        if (read) {
                            EXPECT_NE(ReadFile(kFiles[i]), before[size_t(i)]);
                        }
                    } else {
                        EXPECT_EQ(Shape(kFiles[i]), before[size_t(i)]);
                    }
                }
            }
        }
    }
}

TEST(StoredFiles, AFileMadeInThisRunIsSavedAgainLater) {
    vcl::Application->Title = "Tallyfox";
    TempCwd cwd;
    DialogRecorder dialogs;
    LayShippedFiles(cwd.Path());
    fs::remove("settings.txt");
    auto form = std::make_unique<tracker::TForm1>(vcl::Application);
    vcl::Application->Dispatch([&] { form->sButton6->Click(); });
    ASSERT_TRUE(fs::exists("settings.txt"));
    form->Memo1->Lines().SetLine(3, "changed");
    vcl::Application->Dispatch([&] { form->Close(); });
    EXPECT_EQ(ReadFile("settings.txt"), form->Memo1->Lines().SaveText());
    EXPECT_EQ(dialogs.Errors().size(), 1u);
}

}  // namespace
