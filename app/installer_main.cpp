// The installer's program block.
#include "art/stored.h"
#include "installer/form.h"
#include "vcl/qt/qt_backend.h"

int main(int argc, char** argv) {
    vcl::qt::QtBackend backend(argc, argv);
    // The backend is registered before Initialize and any form, and reset to null before return,
    // while this local backend is still alive.
    vcl::SetBackend(&backend);
    vcl::SetResourceProvider(art::StoredPicture);

    vcl::Application->Initialize();
    vcl::Application->Title = "Brindlemoor";
    vcl::Application->CreateForm<installer::TForm1>();
    vcl::Application->Run();
    vcl::SetBackend(nullptr);
    return 0;
}
