/*
 * Builds the installer window in code and performs the install when its button is pressed. The
 * constructor creates and places every control, fills the read-only memo with the terms, wires the
 * handlers and then fires OnCreate, which centres the window. Ticking the agreement box enables
 * the Install button. The button's handler swaps the terms for a wait message, optionally starts
 * the Flash set-up, makes the Brindlemoor folders under the Program Files folder and copies every
 * InstallList file. It then creates the shortcut and starts splash.exe when their hidden,
 * pre-ticked boxes are checked, and closes the window.
 */
#include "installer/form.h"

#include "common/deployment.h"
#include "common/program_files.h"
#include "installer/install_list.h"
#include "installer/terms.h"
#include "vcl/registry.h"
#include "vcl/shell.h"

namespace installer {

using vcl::String;

namespace {

// Shared by sLabel1 and sLabel2, so the wait sentence and its trailing dot match in colour.
constexpr vcl::TColor WaitTextColor = 5059883;

// Creates a control with the form as its owner, then names it and places it. Labels given width
// and height 0 here rely on AutoSize to take their size from the caption.
template <class T>
T* Make(TForm1* form, const char* name, int left, int top, int width, int height) {
    auto* c = new T(form);
    c->Name = name;
    c->SetBounds(left, top, width, height);
    return c;
}

// Height follows the VCL convention, where a negative value is the character height in pixels.
// Style 0 means no bold, italic or underline.
vcl::TFont FontOfHeight(int height, vcl::TColor color = vcl::clWindowText,
                        vcl::TFontStyles style = 0) {
    vcl::TFont f;
    f.Height = height;
    f.Color = color;
    f.Style = style;
    return f;
}

}  // namespace

// Forwards the three fields as they stand when it is called, so they must be set first.
// Button1Click does this, and it ignores the returned path.
String TStShortcut::CreateShortcut() {
    return vcl::CreateDesktopShortcut(FileName, Description, StartInDir);
}

TForm1::TForm1(vcl::TComponent* owner) : vcl::TForm(owner) {
    Name = "Form1";
    SetCaption("Tallyfox Installer");
    BorderStyle = vcl::TBorderStyle::bsToolWindow;
    SetClientSize(497, 355);
    // Left and Top are only provisional: FormCreate recentres the window once all controls exist.
    SetLeft(472);
    SetTop(230);

    // Graphic controls first; the windowed ones follow in tab order.
    Image1 = Make<vcl::TImage>(this, "Image1", 0, 0, 497, 57);
    Image1->Picture().SetStored("stored/installer_header.bmp");

    Label2 = Make<vcl::TLabel>(this, "Label2", 24, 8, 0, 0);
    Label2->Transparent = true;
    Label2->AutoSize = true;
    Label2->SetFont(FontOfHeight(-13, vcl::clWindowText, vcl::fsBold));
    Label2->SetCaption(deployment::SiteHost() + " Software");

    Label3 = Make<vcl::TLabel>(this, "Label3", 24, 32, 0, 0);
    Label3->Transparent = true;
    Label3->AutoSize = true;
    Label3->SetCaption("Tallyfox: Installation");

    sLabel1 = Make<vcl::TLabel>(this, "sLabel1", 112, 152, 298, 24);
    sLabel1->SetFont(FontOfHeight(-19, WaitTextColor));
    sLabel1->SetCaption("Please Wait.. Installation in progress");
    sLabel1->Hide();

    // The dot starts at 410 = 112 + 298, which is exactly where sLabel1's box ends.
    sLabel2 = Make<vcl::TLabel>(this, "sLabel2", 410, 147, 0, 0);
    sLabel2->AutoSize = true;
    sLabel2->SetFont(FontOfHeight(-24, WaitTextColor));
    sLabel2->SetCaption(".");
    sLabel2->Hide();

    Button1 = Make<vcl::TButton>(this, "Button1", 8, 328, 481, 25);
    Button1->SetCaption("Install  >>>");
    // Stays disabled until CheckBox2 is ticked; see CheckBox2Click.
    Button1->SetEnabled(false);

    // Hidden but checked, so the user cannot untick it and Button1Click always creates the
    // shortcut. CheckBox3 is set up the same way and always starts splash.exe.
    CheckBox1 = Make<vcl::TCheckBox>(this, "CheckBox1", 8, 360, 138, 19);
    CheckBox1->SetCaption("Put shortcut on desktop");
    CheckBox1->SetChecked(true);
    CheckBox1->Hide();

    Memo1 = Make<vcl::TMemo>(this, "Memo1", 0, 56, 497, 217);
    Memo1->SetColor(vcl::clWhite);
    Memo1->SetFont(FontOfHeight(-11, vcl::clBlack));
    Memo1->ReadOnly = true;
    Memo1->ScrollBars = true;
    Memo1->WordWrap = true;
    // Each entry becomes one memo line; WordWrap folds long entries and an empty entry gives a
    // blank line.
    for (const char* line : TermsOfService) Memo1->Lines().Add(line);

    CheckBox2 = Make<vcl::TCheckBox>(this, "CheckBox2", 8, 280, 139, 19);
    CheckBox2->SetCaption("I Agree with the License");

    CheckBox3 = Make<vcl::TCheckBox>(this, "CheckBox3", 16, 352, 216, 19);
    CheckBox3->SetCaption("Run Dunmarrow after install");
    CheckBox3->SetChecked(true);
    CheckBox3->Hide();

    // Unlike CheckBox1 and CheckBox3 this box is visible, so the Flash set-up is the user's
    // choice.
    CheckBox4 = Make<vcl::TCheckBox>(this, "CheckBox4", 8, 304, 141, 19);
    CheckBox4->SetCaption("Install Macromedia Flash");
    CheckBox4->SetChecked(true);

    StShortcut1 = new TStShortcut(this);
    StShortcut1->Name = "StShortcut1";

    CheckBox2->OnClick = [this](vcl::TObject* s) { CheckBox2Click(s); };
    Memo1->OnEnter = [this](vcl::TObject* s) { Memo1Enter(s); };
    Button1->OnClick = [this](vcl::TObject* s) { Button1Click(s); };
    // OnCreate must be assigned before DoCreate. DoCreate runs FormCreate here, at the end of
    // construction.
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    DoCreate();
}

// Integer centring: on a 1024×768 screen with an outer width of 503, Left = 512 − 251 = 261.
// Width() includes the borders, not just the 497-pixel client area.
void TForm1::FormCreate(vcl::TObject*) {
    SetLeft(vcl::Screen.Width() / 2 - Width() / 2);
    SetTop(vcl::Screen.Height() / 2 - Height() / 2);
}

// The button simply follows the box, enabled exactly while it is checked.
void TForm1::CheckBox2Click(vcl::TObject*) {
    if (CheckBox2->Checked()) Button1->SetEnabled(true);
    if (!CheckBox2->Checked()) Button1->SetEnabled(false);
}

// Whenever the memo gets focus, focus moves straight on to the agreement box.
void TForm1::Memo1Enter(vcl::TObject*) { FocusControl(CheckBox2); }

// Runs top to bottom on the window's thread, and each step finishes before the next begins. An
// exception from any step leaves the handler early, and the window then stays open.
void TForm1::Button1Click(vcl::TObject*) {
    Memo1->Hide();
    sLabel1->Show();
    sLabel2->Show();
    CheckBox2->Hide();
    CheckBox4->Hide();
    // The work below takes a while without processing messages: show the wait text first.
    Repaint();

    // An argument vector: the folder's name may hold quotes, blanks or anything a name can.
    if (CheckBox4->Checked()) RunCommandLine({vcl::ExeDir() + "flash.exe", "/s"}, true, false);

    // A fresh account may not have its data folder yet, which stands for Program Files when no
    // registry file names one.
    vcl::ProvideDefaultProgramFilesDir();
    // The parent folder comes first in the list, so it exists before its subfolders are made.
    for (const char* dir :
         {"\\Brindlemoor\\", "\\Brindlemoor\\temp\\", "\\Brindlemoor\\pics\\",
          "\\Brindlemoor\\skins\\"}) {
        // An existing folder is left as it is. GetProgramFilesDir is read again on each pass.
        if (!vcl::DirectoryExists(GetProgramFilesDir() + dir))
            vcl::CreateDir(GetProgramFilesDir() + dir);
    }

    // Each source path is relative to the current directory, while the Flash set-up is located
    // through ExeDir. The target is the same name under the installed folder.
    for (const char* name : InstallList)
        vcl::ShellCopyFile(String("files\\") + name, InstalledPath(name));

    if (CheckBox1->Checked()) {
        // The header states that CreateShortcut raises when splash.exe is missing. In that case
        // Button1Click stops before running the program or closing.
        StShortcut1->FileName = InstalledPath("splash.exe");
        StShortcut1->Description = "Tallyfox";
        // InstalledPath("") yields the installed folder with its trailing backslash.
        StShortcut1->StartInDir = InstalledPath("");
        StShortcut1->CreateShortcut();
    }

    // Starts splash.exe with the installed folder as its working folder.
    if (CheckBox3->Checked()) vcl::ShellRun(InstalledPath("splash.exe"), InstalledPath(""));

    Close();
}

bool RunCommandLine(const std::vector<String>& argv, bool showNormal, bool wait) {
    (void)showNormal;  // a window's show state has no meaning for a started process here
    // An empty argv gives an empty program name instead of indexing past the end.
    const String program = argv.empty() ? String() : argv[0];
    // The folder ends at the last '/': "a/b/flash.exe" gives "a/b/". A path with no '/' makes
    // find_last_of return npos, and npos + 1 wraps to 0, so the folder is empty.
    return vcl::RunProgram(argv, program.substr(0, program.find_last_of('/') + 1), wait);
}

// Example: "splash.exe" gives the Program Files folder followed by "\Brindlemoor\splash.exe".
String InstalledPath(const String& name) { return GetProgramFilesDir() + "\\Brindlemoor\\" + name; }

}  // namespace installer
