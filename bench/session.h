// A main window built headless in a temporary folder with the shipped files, for benchmarks.
#pragma once

#include <memory>
#include <string>

#include "support/world.h"
#include "tracker/form1.h"
#include "vcl/forms.h"

namespace bench {

class Session {
public:
    // Opens the window and picks strategy `strategy` (1..5) in its menu.
    explicit Session(int strategy = 4) {
        testsupport::LayShippedFiles(cwd_.Path());
        // A real pictures folder, as the installed program has.
        testsupport::CopyPictures(cwd_.Path());
        vcl::Application->Title = "Tallyfox";
        // Errors must not vanish into a dialog nobody sees.
        vcl::SetDialogHook([](const vcl::DialogRequest& r) -> int {
            throw std::runtime_error("unexpected dialog: " + r.Text);
        });
        form = std::make_unique<tracker::TForm1>(vcl::Application);
        form->SelectStrategyMenuItem(strategy);
    }
    ~Session() {
        form.reset();
        vcl::SetDialogHook(nullptr);
    }
    // Enters `count` spins of a fixed pseudo-random sequence (every value, 00 included).
    void EnterSpins(int count, uint32_t seed = 12345) {
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            form->SpeedButton[size_t(1 + (seed >> 16) % 38)]->Click();
        }
    }

    std::unique_ptr<tracker::TForm1> form;

private:
    testsupport::TempCwd cwd_;
};

}  // namespace bench
