// The assistant's program block.
#include "art/stored.h"
#include "recognizer/form2.h"
#include "tracker/form1.h"
#include "vcl/qt/qt_backend.h"

// The backend is registered before Initialize and form creation, and cleared before main returns,
// while this stack object still exists.
int main(int argc, char** argv) {
    vcl::qt::QtBackend backend(argc, argv);
    vcl::SetBackend(&backend);
    vcl::SetResourceProvider(art::StoredPicture);

    vcl::Application->Initialize();
    vcl::Application->Title = "Tallyfox";
    auto* form1 = vcl::Application->CreateForm<tracker::TForm1>();
    // The second form is created with form1 passed in, then stored in form1's NumberDialog.
    form1->NumberDialog = vcl::Application->CreateForm<recognizer::TForm2>(form1);
    vcl::Application->Run();
    vcl::SetBackend(nullptr);
    return 0;
}
