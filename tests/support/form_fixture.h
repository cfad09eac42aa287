// A main window built headless in a temporary current folder holding the shipped files.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/world.h"
#include "tracker/form1.h"
#include "vcl/forms.h"

namespace testsupport {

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
