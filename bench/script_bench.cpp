// Executor speed: statements per second on register loops run in one pass
// of a compiled script, the loop itself not counted (the "statements"
// counter). bench/compare-lua.sh runs the three register loops against the
// same loops in Lua.
#include <benchmark/benchmark.h>

#include <string>

#include "script/KVE_Scripts.h"

namespace {

// Compiles "setup / repeat N / body / endrepeat" and runs one pass per
// iteration; `statements` is the number of statements one turn of the body
// executes. Without `keptReads` the compiled lines drop the reads of their
// text made when they were compiled, and their handlers scan the text on
// every run.
void RunLoop(benchmark::State& state, const std::string& setup, const std::string& body, double statements,
             bool keptReads = true) {
    KVE_ResetAllState();
    BuiltScriptCommandArrays();
    toConsole = nullptr;  // output lines go nowhere
    const long count = static_cast<long>(state.range(0));
    const std::string text = setup + "repeat " + std::to_string(count) + "\r" + body + "endrepeat\r";
    KVE_scripter* script = NewKVEScript(text.c_str());
    if (!keptReads)
        for (KVE_comscrinstr* c = script->allCompiled; c; c = c->next) c->fields.reset();
    for (auto _ : state) {
        script->startWith = script->allCompiled;
        ExecuteCompiledKVEScript(script);
        benchmark::DoNotOptimize(gScriptVars.ints[0]);
    }
    state.counters["statements"] = benchmark::Counter(statements * static_cast<double>(count) *
                                                          static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
    DisposeScript(script);
    KVE_ResetAllState();
}

// repeat N / addi 1,1 / endrepeat
void BM_ScriptIntLoop(benchmark::State& state) { RunLoop(state, "seti 1,0\r", "addi 1,1\r", 1); }

// repeat N / addf 1,f2 / multf 1,f3 / endrepeat
void BM_ScriptFloatLoop(benchmark::State& state) {
    RunLoop(state, "setf 1,0\rsetf 2,0.5\rsetf 3,0.9999999\r", "addf 1,f2\rmultf 1,f3\r", 2);
}

// repeat N / if i,1,<,2 / addi 3,1 / else / addi 4,1 / endif / endrepeat:
// the test and one add per turn.
void BM_ScriptBranchLoop(benchmark::State& state) {
    RunLoop(state, "seti 1,0\rseti 2,1\r", "if i,1,<,2\raddi 3,1\relse\raddi 4,1\rendif\r", 2);
}

// The common instructions together: seti, setf, an if on floats and one
// add, sets and append, and output to a console nobody listens to.
void BM_ScriptMixedLoop(benchmark::State& state) {
    RunLoop(state, "setf 6,1\r",
            "seti 5,7\rsetf 5,1.5\rif f,5,>,6\raddi 6,1\relse\raddi 7,1\rendif\rsets 1,\"ab\"\rappend 1,2\r"
            "output \"tick\"\r",
            7);
}

// Instructions of the world with operands fixed by their text, on the
// player: the clock, a random number, a turn, a placement and a move.
const char kWorldLoop[] = "time 2\rrandi 1,6,3\rspin 10,20,30\rput 1,2,3\rmove 0.5\r";
void BM_ScriptWorldLoop(benchmark::State& state) { RunLoop(state, "", kWorldLoop, 5); }
// The same with every handler scanning its text on each run.
void BM_ScriptWorldLoopOnText(benchmark::State& state) { RunLoop(state, "", kWorldLoop, 5, false); }

// The register arithmetic of earlier versions of this benchmark: four
// statements of both kinds per turn.
void BM_ExecutorArithmeticLoop(benchmark::State& state) {
    RunLoop(state, "seti 1,0\r", "addi 1,1\raddf 2,0.5\raddf 3,f2\raddi 4,i1\r", 4);
}

// Compiling an object's script of world instructions (the reads of each
// line's text are done here): lines per second.
void BM_ScriptCompile(benchmark::State& state) {
    KVE_ResetAllState();
    BuiltScriptCommandArrays();
    const std::string text =
        "get me\rloop\rtime 2\rkey \"w,1\rif b,1,=,2\rgo 0.5\rendif\rspin 0,30,0\rput 1,2,3\r"
        "col 1,0.5,0.5,0.5\ralpha 1,0.5\rrandi 1,6,3\rsetf 1,2.5\raddi 1,1\rmark 4\rpoke 1,4\r"
        "particles 10,2,1,0,0.5,1,0.2,1,1,0.5,0.5,\"tex\",true\rtextcol 1,1,1,1\rlight 2\r"
        "sndplay 1,0,0,0\rendloop\r";
    for (auto _ : state) {
        KVE_scripter* script = NewKVEScript(text.c_str());
        benchmark::DoNotOptimize(script->allCompiled);
        DisposeScript(script);
    }
    state.counters["lines"] = benchmark::Counter(21.0 * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
    KVE_ResetAllState();
}

}  // namespace

BENCHMARK(BM_ScriptIntLoop)->Arg(1000000);
// The int loop as the end-to-end game of bench/compare-lua.sh runs it: one
// pass of 1e8 turns.
BENCHMARK(BM_ScriptIntLoop)->Arg(100000000)->Iterations(1);
BENCHMARK(BM_ScriptFloatLoop)->Arg(1000000);
BENCHMARK(BM_ScriptBranchLoop)->Arg(1000000);
BENCHMARK(BM_ScriptMixedLoop)->Arg(100000);
BENCHMARK(BM_ScriptWorldLoop)->Arg(100000);
BENCHMARK(BM_ScriptWorldLoopOnText)->Arg(100000);
BENCHMARK(BM_ScriptCompile);
BENCHMARK(BM_ExecutorArithmeticLoop)->Arg(1000);
