// Undo after long sessions: undo resets the record and enters every remaining spin again
// through the entry commands, with all five strategies after each (s4 selected).
#include <benchmark/benchmark.h>

#include "session.h"

namespace {

void BM_UndoAfterSpins(benchmark::State& state) {
    bench::Session session(4);
    session.EnterSpins(int(state.range(0)));
    for (auto _ : state) {
        // Undo as the player's click gives it: one dispatched event.
        vcl::Application->Dispatch([&] { session.form->Button4->Click(); });
        state.PauseTiming();
        session.form->Button3->Click();  // redo, so every undo starts from the same record
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.counters["spins"] = double(state.range(0));
}
BENCHMARK(BM_UndoAfterSpins)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
