// The executor: runs one pass of a script, over its compiled lines or, for a
// script that compiled to nothing, over its text. Also the condition test of
// the if line.
#include <cstdio>
#include <cstring>

#include "script/KVE_Scripts.h"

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

void StartIdle(KVE_scripter* s, const char* parms) {
    float seconds = 0;
    std::sscanf(parms, "%f", &seconds);
    // Seconds times 1000 in single precision, cut toward zero: "idle 0.7"
    // waits 700 ms (in double precision the float 0.7 gives 699.99998).
    const float milliseconds = seconds * 1000.0f;
    s->idleTime = KVE_FloatToInt(milliseconds);
    s->executionStart = static_cast<long>(gCurrentTime);
    s->waitForExecution = 1;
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

int ExecuteCompiledKVEScript(KVE_scripter* theScript) {
    if (!theScript) return 0;
    if (levelChanged) return 1;
    if (PassBlockedOrWaiting(theScript)) return 1;
    if (!theScript->startWith) return 0;

    PassGuard guard(theScript);
    if (!guard.entered()) return 0;

    BlockState st;
    KVE_comscrinstr* loopMan = nullptr;
    KVE_comscrinstr* endedAt = nullptr;  // idle or endloop that ended the pass
    bool idled = false;
    const bool isMacro = theScript->isMacro != 0;

    KVE_comscrinstr* c = theScript->startWith;
    while (c) {
        guard.At(c);
        if (!isMacro) gHumanScriptTarget = theScript->caller;
        signed char kind = c->instructionType;
        if (st.SkippingZeroRepeat() && kind != kLineEndrepeat) {
            c = c->next;
            continue;
        }
        if (kind == kLineIf) {
            ReadIf(c->parms, st);
            c = c->next;
            continue;
        }
        if (kind == kLineElse) {
            st.Else();
            c = c->next;
            continue;
        }
        if (kind == kLineEndif) {
            st.Endif();
            c = c->next;
            continue;
        }
        if (!st.Taken()) {
            c = c->next;
            continue;
        }

        KVE_comscrinstr* nextInstr = c->next;
        switch (kind) {
            case kLineInstruction:
                if (c->linkedInstruction && c->linkedInstruction->func) c->linkedInstruction->func(c->parms, nullptr);
                break;
            case kLineIdle:
                StartIdle(theScript, c->parms);
                endedAt = c;
                idled = true;
                break;
            case kLineRepeat:
                st.OpenRepeat(RepeatCount(c->parms), c, 0);
                break;
            case kLineEndrepeat: {
                int level = st.EndRepeat();
                if (level >= 0) nextInstr = st.repeatOffsets[level]->next;
                break;
            }
            case kLineExitrepeat:
                st.ExitRepeat();
                break;
            case kLineLoop:
                loopMan = c;
                theScript->looping = 1;
                break;
            case kLineEndloop:
                endedAt = c;
                break;
            case kLineExitloop:
                theScript->looping = 0;
                break;
            case kLineMacro:
                if (c->macro) ExecuteCompiledKVEScript(c->macro->theScript);
                break;
            default:
                break;
        }
        // A level change or the release of this record's code means the
        // record or its instructions may be gone: touch nothing more.
        if (levelChanged || guard.released()) return 1;
        if (endedAt) break;
        c = nextInstr;
    }

    if (!isMacro) {
        if (theScript->looping) {
            // The loop mark of an earlier pass is the instruction this pass
            // started at when no loop line was passed in this pass.
            theScript->startWith = loopMan ? loopMan : theScript->startWith;
        } else {
            theScript->startWith = endedAt ? endedAt->next : nullptr;
        }
    } else if (idled) {
        theScript->startWith = endedAt->next;
    }
    return idled ? 0 : 1;
}

namespace {
// One pass of the text interpreter, used for a script that compiled to
// nothing: the lines are cut from the text and run through the instruction
// table and the macro list one by one.
int InterpretScriptText(KVE_scripter* s) {
    if (s->scriptStart != 0 && static_cast<unsigned long>(s->scriptStart) > gCurrentTime) return 1;
    s->contents[kScriptContentsSize - 1] = '\0';
    int length = static_cast<int>(std::strlen(s->contents));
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
