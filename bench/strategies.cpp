// Undo over 10,000 spins with each strategy selected in turn: the replay runs all five
// strategies per spin, and the selected one redraws the highlight table each time. s1 to s3
// take a run of one spin, so they signal on almost every spin (the most cells to light).
#include <benchmark/benchmark.h>

#include "session.h"

namespace {

void BM_UndoWithSelectedStrategy(benchmark::State& state) {
    const int strategy = int(state.range(0));
    bench::Session session(strategy);
    for (int k = 1; k <= 3; ++k) session.form->Edit[size_t(k)]->SetText("1");
    session.EnterSpins(10000);
    for (auto _ : state) {
        vcl::Application->Dispatch([&] { session.form->Button4->Click(); });  // undo, as one event
        state.PauseTiming();
        session.form->Button3->Click();  // redo, so every undo starts from the same record
        state.ResumeTiming();
    }
    state.SetLabel("s" + std::to_string(strategy) + " selected, 10000 spins");
}
BENCHMARK(BM_UndoWithSelectedStrategy)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

// One press of the selected strategy's command on a long record.
void BM_StrategyPress(benchmark::State& state) {
    const int strategy = int(state.range(0));
    bench::Session session(strategy);
    for (int k = 1; k <= 3; ++k) session.form->Edit[size_t(k)]->SetText("1");
    session.EnterSpins(10000);
    vcl::TButton* const commands[5] = {session.form->Button1, session.form->Button5, session.form->Button6,
                                       session.form->Button7, session.form->Button8};
    vcl::TButton* const command = commands[strategy - 1];
    for (auto _ : state) vcl::Application->Dispatch([command] { command->Click(); });
    state.SetLabel("s" + std::to_string(strategy));
}
BENCHMARK(BM_StrategyPress)->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
