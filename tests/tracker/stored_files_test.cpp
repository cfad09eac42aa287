// A start that stopped at one of its five files: what it read is saved as before, what it never
// read keeps its content through the close and the teach command, and what was missing is made.
// A folder that refuses new files, files that refuse writes, and the leftovers of killed saves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <set>

#include "support/env.h"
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
    // Read it without leaving it readable: an unreadable file must stay a fault for the start.
    fs::permissions(p, fs::perms::owner_read, fs::perm_options::add);
    const std::string bytes = ReadFile(p);
    fs::permissions(p, st.permissions());
    return bytes;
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

// ---- a folder that refuses new files -----------------------------------------------------------

std::set<std::string> SaveTemps() {
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().filename().string().rfind(".~save.", 0) == 0) found.insert(e.path().filename().string());
    return found;
}

// Line n (from 0) of a CR LF text.
std::string LineOf(const std::string& text, int n) {
    size_t start = 0;
    for (int i = 0; i < n && start != std::string::npos; ++i) {
        start = text.find("\r\n", start);
        if (start != std::string::npos) start += 2;
    }
    if (start == std::string::npos) return {};
    return text.substr(start, text.find("\r\n", start) - start);
}

// What the window showed: one line per dialog.
std::string DescribeDialogs() {
    std::string r;
    for (const auto& d : vcl::DialogLog()) {
        if (d.Type == vcl::TMsgDlgType::mtError) {
            r += "error [" + d.Title + "] " + d.Text + "\n";
            continue;
        }
        r += "question [" + d.Title + "] " + d.Text + " (";
        for (int b : d.Buttons) r += b == vcl::mrYes ? "Yes " : b == vcl::mrNo ? "No " : "other ";
        r += "default " + std::to_string(d.DefaultButton) + ", escape " + std::to_string(d.CancelResult) + ")\n";
    }
    return r;
}

// The program's folder installed by another user, its five files handed over to this one (for a
// user who is not root: our own folder without its write bit). The files are written in place;
// where one refuses too, or has a second name (a hard link of a backup made with `cp -al`), the
// close shows the error and then asks whether to close without saving.
TEST(StoredFiles, AFolderThatRefusesNewFilesSavesInPlaceOrLetsThePlayerClose) {
    vcl::Application->Title = "Tallyfox";
    const bool root = ::geteuid() == 0;
    const std::vector<int> all = {0, 1, 2, 3, 4};
    struct Case {
        std::string name;
        std::vector<int> readOnly;  // files without a write bit
        bool teach;
        int answer;    // to the question
        int failing;   // the first file that cannot be saved; -1: none
        bool mend;     // the files are made writable and the window closed again
        std::vector<int> linked = {};  // files with a second name in a backup folder
    } cases[] = {
        {"files writable: saved in place", {}, false, vcl::mrNo, -1, false},
        {"files read-only, No: the window stays; mended, the next close saves", all, false, vcl::mrNo, 0, true},
        {"files read-only, Yes: the program ends with the files as they were", all, false, vcl::mrYes, 0, false},
        {"casi2.txt read-only, Yes: the files before it are saved, the rest kept", {2}, false, vcl::mrYes, 2, false},
        {"files read-only, Teach!: its error and nothing more", all, true, vcl::mrYes, 0, false},
        {"settings.txt with a second name, No: the window stays, both names as they were", {}, false, vcl::mrNo, 0, false, {0}},
        {"casi3.txt with a second name, Yes: the files before it saved, it and its backup kept", {}, false, vcl::mrYes, 3,
         false, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempCwd cwd;
        EnvGuard env;
        env.Set("BRINDLEMOOR_REGISTRY", (cwd.Path() / "registry.reg").string());
        LayShippedFiles(cwd.Path());
        // Left by a killed save; the start cannot remove it here, and goes on.
        WriteFile(".~save.St4le1", "half a save");
        fs::create_directory("backup");
        for (int i : c.linked) fs::create_hard_link(kFiles[i], fs::path("backup") / kFiles[i]);
        std::array<std::string, 5> before;
        std::array<struct stat, 5> was{};
        for (int i = 0; i < 5; ++i) {
            const bool ro = std::find(c.readOnly.begin(), c.readOnly.end(), i) != c.readOnly.end();
            ASSERT_EQ(::chmod(kFiles[i], ro ? 0444 : i == 3 ? 0640 : 0664), 0);
            if (root) {
                ASSERT_EQ(::chown(kFiles[i], 65534, 65534), 0);
            }
            before[size_t(i)] = ReadFile(kFiles[i]);
            ASSERT_EQ(::stat(kFiles[i], &was[size_t(i)]), 0);
        }
        if (root) {
            ASSERT_EQ(::chown(".~save.St4le1", 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(".", root ? 0755 : 0555), 0);

        const std::string got = AsLimitedUser([&] {
            vcl::Application->Terminated = false;
            vcl::DialogLog().clear();
            vcl::SetDialogHook([&](const vcl::DialogRequest& r) {
                return r.Type == vcl::TMsgDlgType::mtConfirmation ? c.answer : r.DefaultButton;
            });
            auto form = std::make_unique<tracker::TForm1>(vcl::Application);
            std::string r = "start: " + (vcl::DialogLog().empty() ? "no box\n" : DescribeDialogs());
            // Each file's text differs from what the file holds.
            vcl::UserType(form->Edit[5], "9");
            for (int t = 1; t <= 4; ++t) form->CasinoMemo[size_t(t)]->Lines().SetLine(5, "424" + std::to_string(t));
            vcl::Application->MainForm = form.get();
            form->Show();
            auto act = [&] {
                vcl::DialogLog().clear();
                vcl::Application->Dispatch([&] {
                    if (c.teach)
                        form->sButton6->Click();
                    else
                        form->Close();
                });
                r += DescribeDialogs() + (form->Visible() ? "window open" : "window closed") +
                     (vcl::Application->Terminated ? ", ended\n" : "\n");
            };
            act();
            if (c.mend) {
                for (const char* f : kFiles) ::chmod(f, 0644);
                act();
            }
            for (int i = 0; i < 5; ++i) {
                const std::string now = ReadFile(kFiles[i]);
                const vcl::TStrings& held = i == 0 ? form->Memo1->Lines() : form->CasinoMemo[size_t(i)]->Lines();
                r += std::string(kFiles[i]) + (now == before[size_t(i)] ? " kept" : now == held.SaveText() ? " saved" : " changed") + "\n";
            }
            r += "settings line 42 " + LineOf(ReadFile("settings.txt"), 42) + "\n";
            vcl::SetDialogHook(nullptr);
            return r;
        });

        std::string expected = "start: no box\n";
        if (c.failing >= 0) {
            const std::string path = (cwd.Path() / kFiles[c.failing]).string();
            expected += "error [Tallyfox] Cannot create file \"" + path + "\". Permission denied.\n";
            if (!c.teach)
                expected += "question [Tallyfox] The file \"" + path +
                            "\" could not be saved: Permission denied.\n\nClose without saving? (Yes No default 7, escape 7)\n";
        }
        const bool closes = !c.teach && (c.failing < 0 || c.answer == vcl::mrYes);
        expected += closes ? "window closed, ended\n" : "window open\n";
        if (c.mend) expected += "window closed, ended\n";
        for (int i = 0; i < 5; ++i)
            expected += std::string(kFiles[i]) + (c.mend || c.failing < 0 || i < c.failing ? " saved" : " kept") + "\n";
        expected += std::string("settings line 42 ") + (c.mend || c.failing != 0 ? "9" : "5") + "\n";
        EXPECT_EQ(got, expected);

        // In place: the same files, their modes and owners kept; nothing new in the folder.
        for (int i = 0; i < 5; ++i) {
            struct stat st {};
            ASSERT_EQ(::stat(kFiles[i], &st), 0);
            EXPECT_EQ(st.st_ino, was[size_t(i)].st_ino) << kFiles[i];
            EXPECT_EQ(st.st_uid, was[size_t(i)].st_uid) << kFiles[i];
            EXPECT_EQ(st.st_mode, was[size_t(i)].st_mode | (c.mend ? 0200 : 0)) << kFiles[i];
        }
        for (int i : c.linked) EXPECT_EQ(ReadFile(fs::path("backup") / kFiles[i]), before[size_t(i)]) << kFiles[i];
        EXPECT_EQ(SaveTemps(), std::set<std::string>{".~save.St4le1"});
        ASSERT_EQ(::chmod(".", 0755), 0);
    }
}

// The start removes what killed saves left: its own plain files of that name only.
TEST(StoredFiles, TheStartRemovesTheTemporaryFilesOfKilledSaves) {
    vcl::Application->Title = "Tallyfox";
    TempCwd cwd;
    DialogRecorder dialogs;
    LayShippedFiles(cwd.Path());
    WriteFile(".~save.k1LL3d", "half a save");
    fs::create_directory(".~save.folder");
    fs::create_symlink("settings.txt", ".~save.linked");
    ASSERT_EQ(::mkfifo(".~save.piped1", 0600), 0);
    WriteFile(".~save.notmine", "a name of the user's own");
    auto form = std::make_unique<tracker::TForm1>(vcl::Application);
    EXPECT_TRUE(dialogs.Dialogs().empty());
    EXPECT_EQ(form->Edit[5]->Text(), "5");
    EXPECT_EQ(SaveTemps(), (std::set<std::string>{".~save.folder", ".~save.linked", ".~save.piped1", ".~save.notmine"}));
    EXPECT_TRUE(fs::is_symlink(".~save.linked"));
    EXPECT_TRUE(fs::is_fifo(".~save.piped1"));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(".~save.folder")));
}

}  // namespace
