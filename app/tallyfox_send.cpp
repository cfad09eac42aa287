// tallyfox-send TEXT: sends TEXT as a spin message to the assistant's window on this display
// and returns once the window has handled it.
#include <cstdio>
#include <string>

#include "vcl/messaging.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: tallyfox-send TEXT\n"
                     "Sends TEXT (a spin value such as 17 or 00, or undo) to the window captioned "
                     "\"Tallyfox 1.0\" on this display ($DISPLAY, else $WAYLAND_DISPLAY) and waits until "
                     "it has been handled.\n");
        return 2;
    }
    vcl::String error;
    if (!vcl::SendCopyData("Tallyfox 1.0", std::string(argv[1]), &error)) {
        std::fprintf(stderr, "tallyfox-send: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
