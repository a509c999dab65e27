// The executor: runs one pass of a script, over its compiled lines or, for a
// script that compiled to nothing, over its text. Also the condition test of
// the if line.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"

namespace {

// Passes that are running now, innermost last. A record whose code or whole
// record is released while it runs (a script refreshing or deleting itself,
// a macro redefined from inside its own body) is flagged here, and its pass
// stops at once without touching it again. The depth also bounds nesting of
// macros and events that call themselves: a call beyond it is skipped, and
// so is every further nested call until the chain has unwound to the
// outermost pass, so that a macro calling itself twice cannot run 2^64
// times.
constexpr int kMaxPassNesting = 64;
struct RunningPass {
    KVE_scripter* script;
    int released;
    int line;        // compiled code: source line of the line running now
    int textOffset;  // text interpreter: offset of the line running now
};
RunningPass gRunning[kMaxPassNesting];
int gRunningDepth = 0;
int gNestingReported = 0;
int gNestingCutOff = 0;  // a call went too deep: no new nested pass until unwound

class PassGuard {
public:
    explicit PassGuard(KVE_scripter* s) {
        if (gRunningDepth >= kMaxPassNesting) {
            if (!gNestingReported) {
                OutputToConsole("//Error: scripts call each other too deeply; the innermost call is skipped\n");
                gNestingReported = 1;
            }
            gNestingCutOff = 1;
            return;
        }
        if (gNestingCutOff) return;
        slot_ = gRunningDepth++;
        gRunning[slot_] = {s, 0, 0, -1};
    }
    ~PassGuard() {
        if (slot_ < 0) return;
        gRunningDepth = slot_;
        if (gRunningDepth <= 1) gNestingCutOff = 0;
    }
    bool entered() const { return slot_ >= 0; }
    bool released() const { return gRunning[slot_].released != 0; }
    // Where the pass is, for diagnostics that name the script line.
    void At(const KVE_comscrinstr* c) { gRunning[slot_].line = c->line; }
    void AtText(int offset) { gRunning[slot_].textOffset = offset; }

private:
    int slot_ = -1;
};

// Per-pass block state: open conditional and counted levels.
struct BlockState {
    int conditionalResults[kMaxBlockLevels];
    int elsing[kMaxBlockLevels];
    int curConditionalID = 0;  // number of open conditional levels
    int repeatCounts[kMaxBlockLevels];
    KVE_comscrinstr* repeatOffsets[kMaxBlockLevels];
    int repeatTextOffsets[kMaxBlockLevels];
    int zeroRepeats[kMaxBlockLevels];
    int curRepetitionID = 0;  // number of open counted levels
    // Levels opened beyond the limit are counted but not recorded, so their
    // closing words pair up with them instead of with an outer level.
    int conditionalOverflow = 0;
    int repetitionOverflow = 0;

    void OpenIf(int result) {
        if (curConditionalID >= kMaxBlockLevels) {
            ++conditionalOverflow;
            return;
        }
        conditionalResults[curConditionalID] = result;
        elsing[curConditionalID] = 0;
        ++curConditionalID;
    }
    void Else() {
        if (conditionalOverflow > 0) return;
        if (curConditionalID > 0) elsing[curConditionalID - 1] = 1;
    }
    void Endif() {
        if (conditionalOverflow > 0) {
            --conditionalOverflow;
            return;
        }
        if (curConditionalID > 0) {
            elsing[curConditionalID - 1] = 0;
            --curConditionalID;
        }
    }
    bool Taken() const {
        for (int i = 0; i < curConditionalID; ++i) {
            bool r = conditionalResults[i] != 0;
            if (r == (elsing[i] != 0)) return false;
        }
        return true;
    }
    bool SkippingZeroRepeat() const {
        return repetitionOverflow == 0 && curRepetitionID > 0 && zeroRepeats[curRepetitionID - 1];
    }
    void OpenRepeat(int count, KVE_comscrinstr* at, int textOffset) {
        if (count < 0) return;
        if (curRepetitionID >= kMaxBlockLevels) {
            ++repetitionOverflow;
            return;
        }
        repeatCounts[curRepetitionID] = count;
        repeatOffsets[curRepetitionID] = at;
        repeatTextOffsets[curRepetitionID] = textOffset;
        zeroRepeats[curRepetitionID] = count == 0;
        ++curRepetitionID;
    }
    // Returns the level index to jump back to, or -1 to go on.
    int EndRepeat() {
        if (repetitionOverflow > 0) {
            --repetitionOverflow;
            return -1;
        }
        if (curRepetitionID == 0) return -1;
        int top = curRepetitionID - 1;
        repeatCounts[top]--;
        if (repeatCounts[top] < 1) {
            --curRepetitionID;
            return -1;
        }
        return top;
    }
    void ExitRepeat() {
        if (repetitionOverflow > 0) {
            --repetitionOverflow;
            return;
        }
        if (curRepetitionID > 0) --curRepetitionID;
    }
};

void ReadIf(const char* parms, BlockState& st) {
    char type = 0;
    int first = 0;
    int second = 0;
    char op[3] = "";
    std::sscanf(parms, "%c,%d,%2[^,],%d", &type, &first, op, &second);
    st.OpenIf(KVE_GetScriptConditionalResult(type, first, op, second));
}

int RepeatCount(const char* parms) {
    int count = 0;
    if (parms[0] == '\0') return gScriptVars.ints[0];
    std::sscanf(parms, "%d", &count);
    return count;
}

// Seconds times 1000 in single precision, cut toward zero: "idle 0.7"
// waits 700 ms (in double precision the float 0.7 gives 699.99998).
void StartIdleFor(KVE_scripter* s, float seconds) {
    const float milliseconds = seconds * 1000.0f;
    s->idleTime = KVE_FloatToInt(milliseconds);
    s->executionStart = static_cast<long>(gCurrentTime);
    s->waitForExecution = 1;
}

void StartIdle(KVE_scripter* s, const char* parms) {
    float seconds = 0;
    std::sscanf(parms, "%f", &seconds);
    StartIdleFor(s, seconds);
}

// Handles the start-of-pass checks shared by both executors. Returns true
// when the pass must end here (with result *result).
bool PassBlockedOrWaiting(KVE_scripter* s) {
    if (s->scriptStart != 0 && static_cast<unsigned long>(s->scriptStart) > gCurrentTime) return true;
    if (s->waitForExecution) {
        unsigned long elapsed = gCurrentTime - static_cast<unsigned long>(s->executionStart);
        // A negative idle waits no time; compared as an unsigned length it
        // would hold the script for good.
        if (s->idleTime <= 0 || elapsed >= static_cast<unsigned long>(s->idleTime)) s->waitForExecution = 0;
        return true;
    }
    return false;
}

}  // namespace

void KVE_NoteScriptReleased(KVE_scripter* theScript, int wholeRecord) {
    for (int i = 0; i < gRunningDepth; ++i) {
        if (gRunning[i].script == theScript) gRunning[i].released = 1;
    }
    (void)wholeRecord;
}

int KVE_GetScriptConditionalResult(char dataType, int first, const char* operatorType, int second) {
    int a = KVE_RegIndex(first);
    int b = KVE_RegIndex(second);
    if (a < 0 || b < 0 || !operatorType) return 0;
    const variable_list& v = gScriptVars;
    enum { kLess, kGreater, kLessEq, kGreaterEq, kEq, kNotEq, kNone } op = kNone;
    if (KVE_EqualString(operatorType, "<")) op = kLess;
    else if (KVE_EqualString(operatorType, ">")) op = kGreater;
    else if (KVE_EqualString(operatorType, "<=")) op = kLessEq;
    else if (KVE_EqualString(operatorType, ">=")) op = kGreaterEq;
    else if (KVE_EqualString(operatorType, "=")) op = kEq;
    else if (KVE_EqualString(operatorType, "!=")) op = kNotEq;
    if (op == kNone) return 0;

    if (dataType == 'f' || dataType == 'i') {
        double x = dataType == 'f' ? v.floats[a] : v.ints[a];
        double y = dataType == 'f' ? v.floats[b] : v.ints[b];
        if (dataType == 'i') {
            int xi = v.ints[a], yi = v.ints[b];
            switch (op) {
                case kLess: return xi < yi;
                case kGreater: return xi > yi;
                case kLessEq: return xi <= yi;
                case kGreaterEq: return xi >= yi;
                case kEq: return xi == yi;
                case kNotEq: return xi != yi;
                default: return 0;
            }
        }
        switch (op) {
            case kLess: return x < y;
            case kGreater: return x > y;
            case kLessEq: return x <= y;
            case kGreaterEq: return x >= y;
            case kEq: return x == y;
            case kNotEq: return x != y;
            default: return 0;
        }
    }
    if (dataType == 'b') {
        if (op == kEq) return v.bools[a] == v.bools[b];
        if (op == kNotEq) return v.bools[a] != v.bools[b];
        return 0;
    }
    if (dataType == 's') {
        if (op == kEq) return KVE_EqualString(v.strings[a], v.strings[b]);
        if (op == kNotEq) return !KVE_EqualString(v.strings[a], v.strings[b]);
        return 0;
    }
    return 0;
}

namespace {

// Integer arithmetic wraps around at 32 bits.
inline int WrapAdd(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b)); }
inline int WrapMul(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) * static_cast<unsigned>(b)); }

// A text register read as a whole number, as seti reads it.
int TextAsInt(const char* text) {
    long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return static_cast<int>(v);
}

// The decoded register instructions: the same results as their handlers
// give on the line's text (the float ones compute in single precision).
// Returns false for any other line.
inline bool RunRegisterOp(const KVE_comscrinstr* c) {
    const KVE_LineOperands& o = c->ops;
    variable_list& v = gScriptVars;
    const int d = o.dest;
    const int m = o.src;
    switch (o.op) {
        case kOpSetIntLit: v.ints[d] = o.ival; return true;
        case kOpSetIntF: v.ints[d] = KVE_FloatToInt(v.floats[m]); return true;
        case kOpSetIntI: v.ints[d] = v.ints[m]; return true;
        case kOpSetIntB: v.ints[d] = v.bools[m]; return true;
        case kOpSetIntS: v.ints[d] = TextAsInt(v.strings[m]); return true;
        case kOpSetFloatLit: v.floats[d] = o.fval; return true;
        case kOpSetFloatF: v.floats[d] = KVE_DoubleToFloat(v.floats[m]); return true;
        case kOpSetFloatI: v.floats[d] = KVE_DoubleToFloat(v.ints[m]); return true;
        case kOpSetFloatB: v.floats[d] = KVE_DoubleToFloat(v.bools[m]); return true;
        case kOpSetFloatS: v.floats[d] = KVE_DoubleToFloat(std::strtod(v.strings[m], nullptr)); return true;
        case kOpAddIntLit: v.ints[d] = WrapAdd(v.ints[d], o.ival); return true;
        case kOpAddIntF: v.ints[d] = WrapAdd(v.ints[d], KVE_FloatToInt(v.floats[m])); return true;
        case kOpAddIntI: v.ints[d] = WrapAdd(v.ints[d], v.ints[m]); return true;
        case kOpAddIntB: v.ints[d] = WrapAdd(v.ints[d], v.bools[m]); return true;
        case kOpMultIntLit: v.ints[d] = WrapMul(v.ints[d], o.ival); return true;
        case kOpMultIntF: v.ints[d] = WrapMul(v.ints[d], KVE_FloatToInt(v.floats[m])); return true;
        case kOpMultIntI: v.ints[d] = WrapMul(v.ints[d], v.ints[m]); return true;
        case kOpMultIntB: v.ints[d] = WrapMul(v.ints[d], v.bools[m]); return true;
        case kOpAddFloatLit: v.floats[d] = KVE_DoubleToFloat(v.floats[d]) + o.fval; return true;
        case kOpAddFloatF: {
            const float x = KVE_DoubleToFloat(v.floats[m]);
            v.floats[d] = KVE_DoubleToFloat(v.floats[d]) + x;
            return true;
        }
        case kOpAddFloatI: v.floats[d] = KVE_DoubleToFloat(v.floats[d]) + KVE_DoubleToFloat(v.ints[m]); return true;
        case kOpAddFloatB: v.floats[d] = KVE_DoubleToFloat(v.floats[d]) + KVE_DoubleToFloat(v.bools[m]); return true;
        case kOpMultFloatLit: v.floats[d] = KVE_DoubleToFloat(v.floats[d]) * o.fval; return true;
        case kOpMultFloatF: {
            const float x = KVE_DoubleToFloat(v.floats[m]);
            v.floats[d] = KVE_DoubleToFloat(v.floats[d]) * x;
            return true;
        }
        case kOpMultFloatI: v.floats[d] = KVE_DoubleToFloat(v.floats[d]) * KVE_DoubleToFloat(v.ints[m]); return true;
        case kOpMultFloatB: v.floats[d] = KVE_DoubleToFloat(v.floats[d]) * KVE_DoubleToFloat(v.bools[m]); return true;
        case kOpSetBool: v.bools[d] = o.ival; return true;
        case kOpAppend: KVE_AppendString(d, m); return true;
        case kOpSetsFrom: KVE_SetStringFrom(d, static_cast<char>(o.cmp), m); return true;
        case kOpSetsText: KVE_CopyString(v.strings[d], c->text.get(), kRegisterStringSize); return true;
        case kOpOutputText: OutputToConsole(c->text.get()); return true;
        case kOpOutputS1: OutputToConsole(v.strings[0]); return true;
        case kOpNothing: return true;
        default: return false;
    }
}

// The decoded condition of an if line.
int IfResult(const KVE_LineOperands& o) {
    const variable_list& v = gScriptVars;
    const int a = o.dest;
    const int b = o.src;
    switch (o.op) {
        case kOpIfIntLess: return v.ints[a] < v.ints[b];
        case kOpIfIntGreater: return v.ints[a] > v.ints[b];
        case kOpIfIntLessEq: return v.ints[a] <= v.ints[b];
        case kOpIfIntGreaterEq: return v.ints[a] >= v.ints[b];
        case kOpIfIntEq: return v.ints[a] == v.ints[b];
        case kOpIfIntNotEq: return v.ints[a] != v.ints[b];
        case kOpIfFloat: {
            const double x = v.floats[a];
            const double y = v.floats[b];
            switch (o.cmp) {
                case 0: return x < y;
                case 1: return x > y;
                case 2: return x <= y;
                case 3: return x >= y;
                case 4: return x == y;
                default: return x != y;
            }
        }
        case kOpIfBoolEq: return v.bools[a] == v.bools[b];
        case kOpIfBoolNotEq: return v.bools[a] != v.bools[b];
        case kOpIfStringEq: return KVE_EqualString(v.strings[a], v.strings[b]);
        case kOpIfStringNotEq: return !KVE_EqualString(v.strings[a], v.strings[b]);
        default: return 0;
    }
}

int RepeatCountOf(const KVE_LineOperands& o) { return o.op == kOpRepeatI1 ? gScriptVars.ints[0] : o.ival; }

// One pass over the compiled lines.
class CompiledPass {
public:
    CompiledPass(KVE_scripter* s, PassGuard& guard)
        : s_(s), guard_(guard), isMacro_(s->isMacro != 0), caller_(s->caller) {}

    // Runs from line c; false when the pass must stop at once (a level
    // change, or this record's code released): nothing of it is touched
    // again.
    bool Run(KVE_comscrinstr* c) {
        if (!isMacro_) gHumanScriptTarget = caller_;
        if (s_->blocksResolved && c->blockDepth == 0) return RunResolved(c);
        return RunLiteral(c);
    }

    // The end of the pass: where the next one starts.
    int Finish() {
        if (!isMacro_) {
            if (s_->looping) {
                // The loop mark of an earlier pass is the instruction this
                // pass started at when no loop line was passed in this pass.
                s_->startWith = loopMan_ ? loopMan_ : s_->startWith;
            } else {
                s_->startWith = endedAt_ ? endedAt_->next : nullptr;
            }
        } else if (idled_) {
            s_->startWith = endedAt_->next;
        }
        return idled_ ? 0 : 1;
    }

private:
    // A handler or a macro ran: it may have changed the world, removed the
    // running object or released this record. Every further line of the
    // pass acts again on behalf of the owner.
    bool AfterCall(const KVE_comscrinstr* c) {
        if (levelChanged || guard_.released()) return false;
        if (!isMacro_ && c->next) gHumanScriptTarget = caller_;
        return true;
    }

    // Handlers and macros are the lines that report with the script line.
    void Call(KVE_comscrinstr* c) {
        guard_.At(c);
        if (c->ops.op == kOpGetMe) return KVE_GetRunningObject();
        if (!c->linkedInstruction || !c->linkedInstruction->func) return;
        // The handler takes the reads of its text kept with the line.
        KVE_RunningFieldsScope fields(c->fields.get());
        c->linkedInstruction->func(c->parms, nullptr);
    }
    void CallMacro(KVE_comscrinstr* c) {
        guard_.At(c);
        if (c->macro) ExecuteCompiledKVEScript(c->macro->theScript);
    }

    // Passes whose block words were resolved into jumps: if, else and
    // endif keep no levels, and repeat levels are pushed and popped in
    // pairs. What the jumps cannot stand for (a count of 0 over a block with
    // another repeat inside, a negative count, exitrepeat) hands the rest of
    // the pass to the literal walk with the levels it would have open.
    bool RunResolved(KVE_comscrinstr* c) {
        variable_list& v = gScriptVars;
        while (c) {
            const KVE_LineOperands& o = c->ops;
            switch (o.op) {
                case kOpAddIntLit:
                    v.ints[o.dest] = WrapAdd(v.ints[o.dest], o.ival);
                    c = c->next;
                    continue;
                case kOpIfIntLess: c = v.ints[o.dest] < v.ints[o.src] ? c->next : c->jump; continue;
                case kOpIfIntGreater: c = v.ints[o.dest] > v.ints[o.src] ? c->next : c->jump; continue;
                case kOpIfIntLessEq: c = v.ints[o.dest] <= v.ints[o.src] ? c->next : c->jump; continue;
                case kOpIfIntGreaterEq: c = v.ints[o.dest] >= v.ints[o.src] ? c->next : c->jump; continue;
                case kOpIfIntEq: c = v.ints[o.dest] == v.ints[o.src] ? c->next : c->jump; continue;
                case kOpIfIntNotEq: c = v.ints[o.dest] != v.ints[o.src] ? c->next : c->jump; continue;
                case kOpIfFloat:
                case kOpIfBoolEq:
                case kOpIfBoolNotEq:
                case kOpIfStringEq:
                case kOpIfStringNotEq:
                case kOpIfFalse: c = IfResult(o) ? c->next : c->jump; continue;
                case kOpElse: c = c->jump; continue;
                case kOpEndif: c = c->next; continue;
                case kOpRepeat:
                case kOpRepeatI1: {
                    const int count = RepeatCountOf(o);
                    if (count >= 1) {
                        const int top = st_.curRepetitionID++;
                        st_.repeatCounts[top] = count;
                        st_.repeatOffsets[top] = c;
                        st_.zeroRepeats[top] = 0;
                        c = c->next;
                        continue;
                    }
                    if (count == 0 && !c->repeatNests) {
                        c = c->jump->next;  // behind its endrepeat
                        continue;
                    }
                    st_.OpenRepeat(count, c, 0);
                    return ToLiteral(c);
                }
                case kOpEndrepeat: {
                    const int top = st_.curRepetitionID - 1;
                    if (--st_.repeatCounts[top] < 1) {
                        st_.curRepetitionID = top;
                        c = c->next;
                    } else {
                        c = c->jump;
                    }
                    continue;
                }
                case kOpExitrepeat:
                    st_.ExitRepeat();
                    return ToLiteral(c);
                case kOpIdle:
                    StartIdleFor(s_, o.fval);
                    endedAt_ = c;
                    idled_ = true;
                    return true;
                case kOpLoop:
                    loopMan_ = c;
                    s_->looping = 1;
                    c = c->next;
                    continue;
                case kOpEndloop: endedAt_ = c; return true;
                case kOpExitloop:
                    s_->looping = 0;
                    c = c->next;
                    continue;
                case kOpMacro:
                    CallMacro(c);
                    if (!AfterCall(c)) return false;
                    c = c->next;
                    continue;
                case kOpCall:
                case kOpGetMe:
                    Call(c);
                    if (!AfterCall(c)) return false;
                    c = c->next;
                    continue;
                default:
                    RunRegisterOp(c);
                    c = c->next;
                    continue;
            }
        }
        return true;
    }

    // Goes on with the literal walk behind line c, with the conditional
    // levels that are open around c: each enclosing if taken in the branch
    // c stands in.
    bool ToLiteral(KVE_comscrinstr* c) {
        st_.curConditionalID = c->condDepth;
        st_.conditionalOverflow = 0;
        for (int k = 0; k < c->condDepth; ++k) {
            const int inElse = (c->elseMask >> k) & 1u;
            st_.elsing[k] = inElse;
            st_.conditionalResults[k] = !inElse;
        }
        return RunLiteral(c->next);
    }

    // The block-state walk: if, else and endif open and close levels line
    // by line, also inside branches that do not run.
    bool RunLiteral(KVE_comscrinstr* c) {
        while (c) {
            const signed char kind = c->instructionType;
            if (st_.SkippingZeroRepeat() && kind != kLineEndrepeat) {
                c = c->next;
                continue;
            }
            if (kind == kLineIf) {
                st_.OpenIf(IfResult(c->ops));
                c = c->next;
                continue;
            }
            if (kind == kLineElse) {
                st_.Else();
                c = c->next;
                continue;
            }
            if (kind == kLineEndif) {
                st_.Endif();
                c = c->next;
                continue;
            }
            if (!st_.Taken()) {
                c = c->next;
                continue;
            }

            KVE_comscrinstr* nextInstr = c->next;
            switch (kind) {
                case kLineInstruction:
                    if (!RunRegisterOp(c)) {
                        Call(c);
                        if (!AfterCall(c)) return false;
                    }
                    break;
                case kLineIdle:
                    StartIdleFor(s_, c->ops.fval);
                    endedAt_ = c;
                    idled_ = true;
                    return true;
                case kLineRepeat: st_.OpenRepeat(RepeatCountOf(c->ops), c, 0); break;
                case kLineEndrepeat: {
                    int level = st_.EndRepeat();
                    if (level >= 0) nextInstr = st_.repeatOffsets[level]->next;
                    break;
                }
                case kLineExitrepeat: st_.ExitRepeat(); break;
                case kLineLoop:
                    loopMan_ = c;
                    s_->looping = 1;
                    break;
                case kLineEndloop: endedAt_ = c; return true;
                case kLineExitloop: s_->looping = 0; break;
                case kLineMacro:
                    CallMacro(c);
                    if (!AfterCall(c)) return false;
                    break;
                default: break;
            }
            c = nextInstr;
        }
        return true;
    }

    KVE_scripter* s_;
    PassGuard& guard_;
    const bool isMacro_;
    human_being* const caller_;
    BlockState st_;
    KVE_comscrinstr* loopMan_ = nullptr;
    KVE_comscrinstr* endedAt_ = nullptr;  // idle or endloop that ended the pass
    bool idled_ = false;
};

}  // namespace

int ExecuteCompiledKVEScript(KVE_scripter* theScript) {
    if (!theScript) return 0;
    if (levelChanged) return 1;
    if (PassBlockedOrWaiting(theScript)) return 1;
    if (!theScript->startWith) return 0;

    PassGuard guard(theScript);
    if (!guard.entered()) return 0;
    CompiledPass pass(theScript, guard);
    if (!pass.Run(theScript->startWith)) return 1;
    return pass.Finish();
}

namespace {
// One pass of the text interpreter, used for a script that compiled to
// nothing: the lines are cut from the text and run through the instruction
// table and the macro list one by one.
int InterpretScriptText(KVE_scripter* s) {
    if (s->scriptStart != 0 && static_cast<unsigned long>(s->scriptStart) > gCurrentTime) return 1;
    // The text ends at the record's last byte at the latest; the end is
    // found without writing there, which would bring in the record's last
    // page for nothing when the text is short.
    int length = static_cast<int>(strnlen(s->contents, kScriptContentsSize - 1));
    s->contents[length] = '\0';
    if (length > 0 && s->contents[length - 1] != '\r' && length < kScriptMaxChars) {
        s->contents[length++] = '\r';
        s->contents[length] = '\0';
    }
    if (PassBlockedOrWaiting(s)) return 1;
    if (s->offset < 0 || s->offset > length) s->offset = length;
    if (s->offset >= length && !s->looping) return 0;

    PassGuard guard(s);
    if (!guard.entered()) return 0;

    BlockState st;
    bool defining = false;
    char line[kScriptLineSize];
    char cmd[kCommandWordSize];
    char parms[kLineParmsSize];
    int pos = s->offset;
    int lineStart = pos;
    while (true) {
        lineStart = pos;
        if (!KVE_NextScriptLine(s->contents, length, &pos, line, sizeof line)) break;
        guard.AtText(lineStart);
        gHumanScriptTarget = s->caller;
        MakeKVECommandOutOfLine(line, cmd, parms);
        int kind = KVE_BlockWordKind(cmd);
        if (st.SkippingZeroRepeat() && kind != kLineEndrepeat) continue;
        if (kind == kLineIf) {
            ReadIf(parms, st);
            continue;
        }
        if (kind == kLineElse) {
            st.Else();
            continue;
        }
        if (kind == kLineEndif) {
            st.Endif();
            continue;
        }
        if (kind == kLineBegin) {
            defining = true;
            continue;
        }
        if (kind == kLineEnd) {
            defining = false;
            continue;
        }
        if (defining || !st.Taken()) continue;

        bool endPass = false;
        switch (kind) {
            case kLineIdle:
                StartIdle(s, parms);
                endPass = true;
                break;
            case kLineRepeat:
                st.OpenRepeat(RepeatCount(parms), nullptr, pos);
                break;
            case kLineEndrepeat: {
                int level = st.EndRepeat();
                if (level >= 0) pos = st.repeatTextOffsets[level];
                break;
            }
            case kLineExitrepeat:
                st.ExitRepeat();
                break;
            case kLineLoop:
                s->loopOffset = pos;
                s->looping = 1;
                break;
            case kLineEndloop:
                endPass = true;
                break;
            case kLineExitloop:
                s->looping = 0;
                break;
            default:
                if (cmd[0] != '\0') ExecuteKVECommand(cmd, parms, nullptr);
                break;
        }
        if (levelChanged || guard.released()) return 1;
        if (endPass) break;
    }
    s->offset = s->looping ? s->loopOffset : pos;
    return 1;
}
}  // namespace

int ExecuteKVECommandScript(KVE_scripter* theScript) {
    if (!theScript) return 0;
    if (theScript->allCompiled) return ExecuteCompiledKVEScript(theScript);
    if (levelChanged) return 1;
    return InterpretScriptText(theScript);
}

const char* KVE_RunningScriptPlace(int* line) {
    // The innermost pass of a script that came from a file; a macro body has
    // no file of its own and is placed at the line that called it.
    for (int i = gRunningDepth - 1; i >= 0; --i) {
        const RunningPass& p = gRunning[i];
        if (p.released || !p.script || !p.script->signature[0]) continue;
        int n = p.line;
        if (p.textOffset >= 0) {
            n = 1;
            for (int k = 0; k < p.textOffset && p.script->contents[k]; ++k)
                if (p.script->contents[k] == '\r' || p.script->contents[k] == '\n') ++n;
        }
        if (line) *line = n;
        return p.script->signature;
    }
    if (line) *line = 0;
    return nullptr;
}

static void ResetExecutor() {
    gRunningDepth = 0;
    gNestingReported = 0;
    gNestingCutOff = 0;
}
static KVE_ResetRegistration gResetExecutor(ResetExecutor);
