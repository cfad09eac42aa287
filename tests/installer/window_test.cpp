// The installer window: its design, consent, focus, centring and the terms of service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "installer/form.h"
#include "installer/terms.h"
#include "vcl/forms.h"

namespace {

using installer::TForm1;

// Expected layout of one control, matched to the form by its component name, so renaming a
// component in the form makes the FindComponent lookup fail for that row.
struct ControlDesign {
    const char* name;
    vcl::ControlKind kind;
    int left, top, width, height;  // width and height 0: sized by its text
    const char* caption;
    bool visible;
};

// Ten controls as the window opens. The last four are expected hidden, although CheckBox1 and
// CheckBox3 are expected ticked. Label2 is left out because only the end of its caption is fixed.
const ControlDesign kDesign[] = {
    {"Image1", vcl::ControlKind::Image, 0, 0, 497, 57, "", true},
    {"Label3", vcl::ControlKind::Label, 24, 32, 0, 0, "Tallyfox: Installation", true},
    {"Memo1", vcl::ControlKind::Memo, 0, 56, 497, 217, "", true},
    {"CheckBox2", vcl::ControlKind::CheckBox, 8, 280, 139, 19, "I Agree with the License", true},
    {"CheckBox4", vcl::ControlKind::CheckBox, 8, 304, 141, 19, "Install Macromedia Flash", true},
    {"Button1", vcl::ControlKind::Button, 8, 328, 481, 25, "Install  >>>", true},
    {"sLabel1", vcl::ControlKind::Label, 112, 152, 298, 24, "Please Wait.. Installation in progress",
     false},
    {"sLabel2", vcl::ControlKind::Label, 410, 147, 0, 0, ".", false},
    {"CheckBox1", vcl::ControlKind::CheckBox, 8, 360, 138, 19, "Put shortcut on desktop", false},
    {"CheckBox3", vcl::ControlKind::CheckBox, 16, 352, 216, 19, "Run Dunmarrow after install", false},
};

class InstallerWindow : public ::testing::Test {
protected:
    // The synthetic screen is cleared before the form is built, so every test gets the headless
    // default size and not a screen left by an earlier test. TearDown clears it again because
    // OpensCentredByItsOuterSize sets a new screen for each case.
    void SetUp() override {
        vcl::ClearSyntheticScreen();
        form = std::make_unique<TForm1>(nullptr);
    }
    void TearDown() override { vcl::ClearSyntheticScreen(); }
    // Rebuilt for each test, so ticks and focus never carry over from one test to the next.
    std::unique_ptr<TForm1> form;
};

TEST_F(InstallerWindow, ControlsHaveTheirDesign) {
    EXPECT_EQ(form->Caption(), "Tallyfox Installer");
    EXPECT_EQ(form->BorderStyle, vcl::TBorderStyle::bsToolWindow);
    EXPECT_EQ(form->ClientWidth(), 497);
    EXPECT_EQ(form->ClientHeight(), 355);
    EXPECT_EQ(form->Color, vcl::clBtnFace);
    EXPECT_EQ(form->Font.Name, "MS Sans Serif");
    EXPECT_EQ(form->Font.Height, -11);

    // Rows with width 0 check only AutoSize, because their size comes from the text rather than
    // from the design.
    for (const auto& d : kDesign) {
        SCOPED_TRACE(d.name);
        // dynamic_cast gives null for a component that is not a control. ASSERT_NE then returns
        // from the whole test, so rows after the first missing name go unchecked.
        auto* c = dynamic_cast<vcl::TControl*>(form->FindComponent(d.name));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Kind(), d.kind);
        EXPECT_EQ(c->Left(), d.left);
        EXPECT_EQ(c->Top(), d.top);
        if (d.width) {
            EXPECT_EQ(c->Width(), d.width);
            EXPECT_EQ(c->Height(), d.height);
        } else {
            EXPECT_TRUE(c->AutoSize);
        }
        EXPECT_EQ(c->Caption(), d.caption);
        EXPECT_EQ(c->Visible(), d.visible);
    }

    EXPECT_EQ(form->Image1->Picture().StoredName(), "stored/installer_header.bmp");
    EXPECT_TRUE(form->Label2->Transparent);
    EXPECT_TRUE(form->Label3->Transparent);
    EXPECT_EQ(form->Label2->Left(), 24);
    EXPECT_EQ(form->Label2->Top(), 8);
    // Only the ending of Label2's caption is fixed. ASSERT_GT keeps the substr start in range and
    // requires something before the suffix: a caption of size 10 starts the suffix at index 10 - 9
    // = 1.
    const std::string suffix = " Software";
    const std::string label2 = form->Label2->Caption();
    ASSERT_GT(label2.size(), suffix.size());
    EXPECT_EQ(label2.substr(label2.size() - suffix.size()), suffix);
    EXPECT_EQ(form->Label2->Font().Height, -13);
    EXPECT_EQ(form->Label2->Font().Style, vcl::fsBold);

    EXPECT_TRUE(form->Memo1->ReadOnly);
    EXPECT_TRUE(form->Memo1->ScrollBars);
    EXPECT_TRUE(form->Memo1->WordWrap);
    EXPECT_EQ(form->Memo1->Color(), vcl::clWhite);
    EXPECT_EQ(form->Memo1->Font().Color, vcl::clBlack);
    EXPECT_EQ(form->Memo1->Font().Height, -11);

    // Both progress labels are expected to share one font colour, given as a raw colour value.
    EXPECT_EQ(form->sLabel1->Font().Height, -19);
    EXPECT_EQ(form->sLabel2->Font().Height, -24);
    EXPECT_EQ(form->sLabel1->Font().Color, 5059883);
    EXPECT_EQ(form->sLabel2->Font().Color, 5059883);

    // The run's choices at the start.
    EXPECT_FALSE(form->CheckBox2->Checked());
    EXPECT_TRUE(form->CheckBox4->Checked());
    EXPECT_TRUE(form->CheckBox1->Checked());
    EXPECT_TRUE(form->CheckBox3->Checked());
    // Install starts disabled because consent starts unticked.
    EXPECT_FALSE(form->Button1->Enabled());
    // Checked only by name, because it is not looked up as a control.
    EXPECT_NE(form->FindComponent("StShortcut1"), nullptr);
}

// Each entry is the expected state after one more click, starting from unticked. The first click
// ticks and the second unticks. Button1's Enabled must follow the box every time.
TEST_F(InstallerWindow, InstallIsEnabledExactlyWhileConsentIsTicked) {
    const bool expected[] = {true, false, true, false};
    for (bool tick : expected) {
        vcl::UserClick(form->CheckBox2);
        EXPECT_EQ(form->CheckBox2->Checked(), tick);
        EXPECT_EQ(form->Button1->Enabled(), tick);
    }
    // Ticking in code runs the same handler.
    form->CheckBox2->SetChecked(true);
    EXPECT_TRUE(form->Button1->Enabled());
    // The Flash box has nothing to do with it.
    vcl::UserClick(form->CheckBox4);
    EXPECT_FALSE(form->CheckBox4->Checked());
    // Still enabled because CheckBox2 stays ticked from the SetChecked call.
    EXPECT_TRUE(form->Button1->Enabled());
}

TEST_F(InstallerWindow, FocusEnteringTheTermsMovesToTheConsentBox) {
    // Focusing Button1 in between shows that only the memo redirects focus. The second memo focus
    // shows that the redirect happens every time, not just the first time.
    vcl::UserFocus(form->Memo1);
    EXPECT_EQ(form->ActiveControl(), form->CheckBox2);
    vcl::UserFocus(form->Button1);
    EXPECT_EQ(form->ActiveControl(), form->Button1);
    vcl::UserFocus(form->Memo1);
    EXPECT_EQ(form->ActiveControl(), form->CheckBox2);
    EXPECT_FALSE(form->CheckBox2->Checked());  // focus alone gives no consent
}

TEST_F(InstallerWindow, OpensCentredByItsOuterSize) {
    // Headless, the outer size is the client area with the 24-pixel caption: 497 x 379.
    struct Case {
        // Each expected position is screen/2 minus outer/2, with both halves truncated separately:
        // 1280x1024 gives 640 - 248 = 392 and 512 - 189 = 323. Nothing is clamped, so a 400x300
        // screen gives negative coordinates.
        int screenW, screenH, left, top;
    } const cases[] = {
        {1024, 768, 264, 195},  // 512 - 248, 384 - 189
        {1025, 769, 264, 195},  // each half truncated
        {1280, 1024, 392, 323},
        {400, 300, -48, -39},   // a screen smaller than the window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenW) + "x" + std::to_string(c.screenH));
        // The screen must be set before the form is built, because Left and Top are already fixed
        // when the constructor returns.
        vcl::SetSyntheticScreen(c.screenW, c.screenH, [](int, int) { return 0u; });
        // A fresh form for each case, because the fixture's form was built before this screen
        // existed.
        TForm1 f(nullptr);
        EXPECT_EQ(f.Width(), 497);
        EXPECT_EQ(f.Height(), 379);
        EXPECT_EQ(f.Left(), c.left);
        EXPECT_EQ(f.Top(), c.top);
    }
}

// The section number of a line: "7. Title" gives 7, else 0.
int SectionOf(const std::string& line) {
    // Reads only the leading digits, which must be followed directly by ". ". So "7.2. Scope"
    // gives 0, because "7" is followed by ".2", and "Title" gives 0, because no digits are read.
    size_t i = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    if (i == 0 || line.compare(i, 2, ". ") != 0) return 0;
    return std::stoi(line.substr(0, i));
}

// The clause number of a line ("8.2.2.1. ..." gives {8, 2, 2, 1}), empty when it has none.
std::vector<int> ClauseOf(const std::string& line) {
    // Reads runs of digits, each of which must end in '.'. It succeeds only when a '.' is followed
    // by a space and at least two numbers have been read. "8.2.1. x" gives {8, 2, 1}. "7. Title"
    // gives empty, leaving it to SectionOf. A line ending in "8." gives empty, because the next
    // pass reads no digits.
    std::vector<int> parts;
    size_t i = 0;
    for (;;) {
        const size_t start = i;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
        if (i == start || i >= line.size() || line[i] != '.') return {};
        parts.push_back(std::stoi(line.substr(start, i - start)));
        ++i;
        if (i < line.size() && line[i] == ' ') return parts.size() >= 2 ? parts : std::vector<int>{};
    }
}

TEST_F(InstallerWindow, TermsOfServiceHaveTheirShape) {
    const vcl::TStrings& lines = form->Memo1->Lines();
    // 59 lines. 9687 - 9569 = 118 = 59 x 2, so Text() ends every line, including the last, with a
    // two-character line break.
    ASSERT_EQ(lines.Count(), 59);
    EXPECT_EQ(lines.Text().size(), 9687u);
    size_t withoutEnds = 0;
    for (int i = 0; i < lines.Count(); ++i) withoutEnds += lines[i].size();
    EXPECT_EQ(withoutEnds, 9569u);
    // Each memo line must equal installer::TermsOfService at the same index, so the memo shows the
    // list unchanged.
    for (int i = 0; i < lines.Count(); ++i) EXPECT_EQ(lines[i], installer::TermsOfService[i]);

    EXPECT_FALSE(lines[0].empty());  // the title
    EXPECT_TRUE(lines[1].empty());

    std::vector<int> sections;
    size_t deepest = 0, lettered = 0, longest = 0;
    int current = 0;
    // From index 2, after the title and the blank line, every line must be a section heading, a
    // clause or a lettered item. A blank line fails the lettered-item check.
    for (int i = 2; i < lines.Count(); ++i) {
        const std::string& l = lines[i];
        SCOPED_TRACE(l);
        longest = std::max(longest, l.size());
        for (char ch : l) {
            // char may be signed, so a byte of 0x80 or above reads as negative and fails the lower
            // bound.
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << "plain printable text only";
        }
        // Sections are tested first and reset current, so the clauses that follow are compared
        // with the latest section number. A clause before any section would be compared with 0.
        if (int s = SectionOf(l)) {
            sections.push_back(s);
            current = s;
        } else if (auto clause = ClauseOf(l); !clause.empty()) {
            EXPECT_EQ(clause[0], current) << "a clause belongs to its section";
            deepest = std::max(deepest, clause.size());
        } else {
            // Four characters keep l[1] and compare(2, 2) in range. compare throws when its start
            // position is past the end.
            ASSERT_GE(l.size(), 4u);
            EXPECT_TRUE(l[0] == '(' && std::islower(static_cast<unsigned char>(l[1])) &&
                        l.compare(2, 2, ") ") == 0)
                << "every other line is a lettered item";
            ++lettered;
        }
    }
    // Sections must run exactly 1 to 11, in order, with no gaps or repeats.
    EXPECT_EQ(sections, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(deepest, 4u);
    EXPECT_GT(lettered, 0u);
    EXPECT_LE(longest, 385u);
    EXPECT_GT(longest, 300u);  // whole paragraphs, wrapped by the memo
}

}  // namespace
