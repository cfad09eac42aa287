// A main window built headless in a temporary current folder holding the shipped files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tracker/form1.h"
#include "vcl/forms.h"

namespace testsupport {

namespace fs = std::filesystem;

// A temporary folder that becomes the current folder for the test's life.
class TempCwd {
public:
    TempCwd() {
        char tmpl[] = "/tmp/brindlemoor-test-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    ~TempCwd() {
        std::error_code ec;
        fs::current_path(old_, ec);
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    const fs::path& Path() const { return dir_; }

private:
    fs::path dir_, old_;
};

inline void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

inline std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Lines joined with CR LF, with a final line break.
inline std::string CrLf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// The 50 lines of a settings file: parameters 5, 5, 5, 50, partner id, carried 539, 228.
inline std::vector<std::string> DefaultSettingsLines() {
    std::vector<std::string> v;
    for (int i = 0; i < 37; ++i) v.push_back(std::to_string(100 + i));
    v.insert(v.end(), {"625", "215", "0", "0", "2", "5", "5", "5", "50",
                       "0123456789abcdef0123456789abcdef", "", "539", "228"});
    return v;
}

// 37 signatures and the offsets 280, 380.
inline std::vector<std::string> DefaultCasinoLines(int table) {
    std::vector<std::string> v;
    for (int n = 0; n <= 36; ++n) v.push_back(std::to_string(1000 * table + n));
    v.push_back("280");
    v.push_back("380");
    return v;
}

// Writes settings.txt and casi1..4.txt and links the generated pictures as "pics".
inline void LayShippedFiles(const fs::path& dir) {
    WriteFile(dir / "settings.txt", CrLf(DefaultSettingsLines()));
    for (int t = 1; t <= 4; ++t)
        WriteFile(dir / ("casi" + std::to_string(t) + ".txt"), CrLf(DefaultCasinoLines(t)));
    fs::create_directory_symlink(fs::path(BRINDLEMOOR_BINARY_DIR) / "art" / "pics", dir / "pics");
}

// Copies the generated pictures as a real folder (for tests that remove or break one).
inline void CopyPictures(const fs::path& dir) {
    fs::remove(dir / "pics");
    fs::copy(fs::path(BRINDLEMOOR_BINARY_DIR) / "art" / "pics", dir / "pics");
}

// Records every dialog and answers each with the next queued answer (else its default).
class DialogRecorder {
public:
    DialogRecorder() {
        vcl::DialogLog().clear();
        vcl::BalloonLog().clear();
        vcl::SetDialogHook([this](const vcl::DialogRequest& r) {
            if (!answers_.empty()) {
                int a = answers_.front();
                answers_.erase(answers_.begin());
                return a;
            }
            return r.DefaultButton;
        });
    }
    ~DialogRecorder() { vcl::SetDialogHook(nullptr); }
    void Queue(int answer) { answers_.push_back(answer); }
    const std::vector<vcl::DialogRequest>& Dialogs() const { return vcl::DialogLog(); }
    // Texts of the error boxes shown so far.
    std::vector<std::string> Errors() const {
        std::vector<std::string> v;
        for (const auto& d : vcl::DialogLog())
            if (d.Type == vcl::TMsgDlgType::mtError && d.Title == vcl::Application->Title) v.push_back(d.Text);
        return v;
    }

private:
    std::vector<int> answers_;
};

// The usual fixture: a temp folder with the shipped files and a freshly created window.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::Application->Title = "Tallyfox";
        vcl::Application->Terminated = false;
        LayShippedFiles(cwd.Path());
        Create();
    }
    void TearDown() override { form.reset(); }
    void Create() {
        form.reset();
        form.reset(new tracker::TForm1(vcl::Application));
    }
    // Presses the entry command of each spin value in turn.
    void Enter(const std::vector<std::string>& spins) {
        for (const auto& s : spins) form->EntryButton(s)->Click();
    }
    std::vector<std::string> Lines(const vcl::TStrings& s) const { return s.Lines(); }

    TempCwd cwd;
    DialogRecorder dialogs;
    std::unique_ptr<tracker::TForm1> form;
};

}  // namespace testsupport
