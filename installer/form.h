// The installer's window and its install run.
#pragma once

#include <vector>

#include "vcl/forms.h"

namespace installer {

// The desktop shortcut: a launcher in the current user's desktop folder, named after
// Description.
class TStShortcut : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;
    vcl::String FileName;    // the target
    vcl::String Description;
    vcl::String StartInDir;  // the working folder; none when empty
    // Raises "Cannot create shortcut. Target file does not exist" when FileName is missing.
    // Returns the launcher's path.
    vcl::String CreateShortcut();
};

class TForm1 : public vcl::TForm {
public:
    explicit TForm1(vcl::TComponent* owner);

    vcl::TImage* Image1;
    vcl::TLabel* Label2;
    vcl::TLabel* Label3;
    vcl::TLabel* sLabel1;
    vcl::TLabel* sLabel2;
    vcl::TButton* Button1;
    vcl::TCheckBox* CheckBox1;
    vcl::TMemo* Memo1;
    vcl::TCheckBox* CheckBox2;
    vcl::TCheckBox* CheckBox3;
    vcl::TCheckBox* CheckBox4;
    TStShortcut* StShortcut1;

    void FormCreate(vcl::TObject* sender);
    void CheckBox2Click(vcl::TObject* sender);
    void Memo1Enter(vcl::TObject* sender);
    // The install run.
    void Button1Click(vcl::TObject* sender);
};

// Starts the program argv[0] (a native path) with the other entries as its arguments, each as
// it stands, in the program's own folder; waits for it when `wait`. False when the process
// cannot be created.
bool RunCommandLine(const std::vector<vcl::String>& argv, bool showNormal, bool wait);

// The Program Files folder followed by "\Brindlemoor\" and `name`, read afresh.
vcl::String InstalledPath(const vcl::String& name);

}  // namespace installer
