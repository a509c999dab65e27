// Executor speed on a register-arithmetic loop: instructions per second.
#include <benchmark/benchmark.h>

#include <string>

#include "script/KVE_Scripts.h"

namespace {
void BM_ExecutorArithmeticLoop(benchmark::State& state) {
    KVE_ResetAllState();
    BuiltScriptCommandArrays();
    const int count = static_cast<int>(state.range(0));
    // One pass runs: seti, repeat, then count times (addi, addf, addf, addi,
    // endrepeat).
    std::string text = "seti 1,0\rrepeat " + std::to_string(count) +
                       "\raddi 1,1\raddf 2,0.5\raddf 3,f2\raddi 4,i1\rendrepeat\r";
    KVE_scripter* script = NewKVEScript(text.c_str());
    const double perPass = 2.0 + 5.0 * count;
    for (auto _ : state) {
        script->startWith = script->allCompiled;
        ExecuteCompiledKVEScript(script);
        benchmark::DoNotOptimize(gScriptVars.ints[0]);
    }
    state.counters["instructions"] =
        benchmark::Counter(perPass * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    DisposeScript(script);
    KVE_ResetAllState();
}
}  // namespace

BENCHMARK(BM_ExecutorArithmeticLoop)->Arg(1000);
