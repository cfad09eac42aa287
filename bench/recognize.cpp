// The time of one Recognize: the capture of 80 x 20 pixels, "temp.bmp", its CRC-32 and the
// matching over the 37 signatures of the selected table, on a synthetic screen.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "support/world.h"
#include "tracker/form1.h"
#include "vcl/forms.h"

namespace {

void BM_Recognize(benchmark::State& state) {
    testsupport::TempCwd cwd;
    testsupport::LayShippedFiles(cwd.Path());
    vcl::Application->Title = "Tallyfox";
    vcl::SetDialogHook([](const vcl::DialogRequest& r) -> int {
        throw std::runtime_error("unexpected dialog: " + r.Text);
    });
    vcl::SetSyntheticScreen(1024, 768, [](int x, int y) { return uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u; });
    {
        tracker::TForm1 form(vcl::Application);
        form.SetLeft(100);
        form.SetTop(50);
        form.sComboBox1->UserSelect(1);
        for (auto _ : state) {
            form.RecognizerState = 1;
            form.sSpeedButton[1]->Click();
        }
        state.SetLabel("recognised " + form.Lbl(16)->Caption());
        state.SetItemsProcessed(int64_t(state.iterations()));
    }
    vcl::ClearSyntheticScreen();
    vcl::SetDialogHook(nullptr);
}
BENCHMARK(BM_Recognize)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
