// What the tests of this folder share: the application with the design's faces and the skin,
// and the walk through every look of the two windows that shows text.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "art/stored.h"
#include "installer/form.h"
#include "support/world.h"
#include "tracker/form1.h"
#include "vcl/qt/qt_internal.h"

namespace fit {

// One application for the whole run, with the skin; never torn down. Runs on the offscreen
// platform, without the backend: the tests measure and draw as its widgets do.
class QtTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists("/usr/share/wine/fonts/ms_sans_serif.ttf"))
            << "the faces come from Debian's fonts-wine (scripts/setup installs it)";
        static QApplication* app = [] {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            static int argc = 1;
            static char name[] = "test_text_fit";
            static char* argv[] = {name, nullptr};
            auto* a = new QApplication(argc, argv);
            a->setStyleSheet(QString::fromUtf8(vcl::qt::SkinStyleSheet()));
            vcl::SetResourceProvider(art::StoredPicture);
            return a;
        }();
        (void)app;
    }
};

// Every look of the main window with its own texts, in a current folder of the shipped files:
// each language on each page, with the counts of a long session, a spin message shown, every tip
// a strategy can show, each strategy picked, the switches in both states and the count message
// of every cell. Calls look(window, language) at each.
inline void WalkMainWindow(const std::function<void(const vcl::TForm&, const std::string&)>& look) {
    using namespace vcl;
    testsupport::TempCwd cwd;
    testsupport::LayShippedFiles(cwd.Path());
    Application->Title = "Tallyfox";
    tracker::TForm1 form(Application);
    // The counts of a long session: four digits.
    form.OutsideCounters.fill(9999);
    for (int n = 212; n <= 215; ++n) form.Lbl(n)->SetCaption("9999");
    for (int n = 217; n <= 254; ++n) form.Lbl(n)->SetCaption("9999");
    // The longest spin message the window acts on; the label shows it on every page.
    form.Find("Label1")->SetCaption("undo");

    const char* tips[] = {"labelPodskazkaText_s1_allred",    "labelPodskazkaText_s1_allblack",
                          "labelPodskazkaText_s1_allnone",   "labelPodskazkaText_s2_allnechet",
                          "labelPodskazkaText_s2_allchet",   "labelPodskazkaText_s2_allnone",
                          "labelPodskazkaText_s3_allbolshe", "labelPodskazkaText_s3_allmenshe",
                          "labelPodskazkaText_s3_allnone",   "labelPodskazkaText_s4_none",
                          "labelPodskazkaText_s4_done",      "labelPodskazkaText_s5_left",
                          "labelPodskazkaText_s5_right"};
    const struct {
        tracker::Page page;
        int tab;  // the tab's picture
    } pages[] = {{tracker::Page::Strategies, 114},
                 {tracker::Page::Settings, 129},
                 {tracker::Page::Statistics, 115},
                 {tracker::Page::Recognizer, 110}};

    const char* const languages[] = {"", "Russian", "English", "French", "German", "Italian", "Spanish"};
    for (int lang = 1; lang <= 6; ++lang) {
        const std::string language = languages[lang];
        UserMouseDown(form.Img(122 + lang));
        for (const auto& p : pages) {
            UserMouseDown(form.Img(p.tab));
            look(form, language);
            if (p.page == tracker::Page::Strategies) {
                // Every tip a strategy can show.
                for (const char* key : tips) {
                    form.labelPodskazkaText->SetCaption(form.GetLangText(key));
                    look(form, language);
                }
                // Each item of the strategy menu picked, the first last as at start.
                for (int item : {2, 3, 4, 5, 1}) {
                    UserMouseDown(form.Img(116 + item));
                    look(form, language);
                }
            } else if (p.page == tracker::Page::Settings) {
                // The three switches in their other state, then back.
                for (int round = 0; round < 2; ++round) {
                    for (const char* name : {"Label262", "Label263", "Label2"}) UserMouseDown(form.Find(name));
                    look(form, language);
                }
            } else if (p.page == tracker::Page::Statistics) {
                // The count message of every cell.
                for (int cell = 0; cell < 50; ++cell) {
                    form.StatsCellMouseDown(cell);
                    look(form, language);
                }
            }
        }
    }
}

// The installer's window before and while installing. Calls look(window) at each.
inline void WalkInstaller(const std::function<void(const vcl::TForm&)>& look) {
    installer::TForm1 form(nullptr);
    look(form);
    // The look of a running install.
    for (vcl::TControl* c : std::vector<vcl::TControl*>{form.Memo1, form.CheckBox2, form.CheckBox4}) c->Hide();
    for (vcl::TControl* c : std::vector<vcl::TControl*>{form.sLabel1, form.sLabel2}) c->Show();
    look(form);
}

}  // namespace fit
