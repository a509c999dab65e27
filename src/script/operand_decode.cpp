// Decoding once: the parameter text of a compiled line is read when the
// line is compiled, with the very readers the handlers and the executor use
// on text, and kept as an operand record; and the block words of a script
// whose blocks nest well are resolved into jumps.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>
#include <cstring>

#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"
#include "script/operand_forms.h"

namespace {

// Register-source instructions: the opcode of the literal form; the
// register forms follow it in the order f, i, b (and s).
unsigned char SourceOp(unsigned char literalOp, char kind) {
    switch (kind) {
        case 0: return literalOp;
        case 'f': return static_cast<unsigned char>(literalOp + 1);
        case 'i': return static_cast<unsigned char>(literalOp + 2);
        case 'b': return static_cast<unsigned char>(literalOp + 3);
        case 's': return static_cast<unsigned char>(literalOp + 4);
        default: return kOpNothing;
    }
}

// seti / setf / addi / multi / addf / multf: "n,x" read as the handlers
// read it. Operands that make the handler do nothing (a missing field, a
// register outside the bank) decode to kOpNothing.
void DecodeRegisterSource(KVE_comscrinstr* c, unsigned char literalOp, int floatLiteral, int allowString) {
    KVE_RegisterSource src;
    c->ops.op = kOpNothing;
    if (!KVE_ParseRegisterSource(c->parms, floatLiteral, allowString, &src)) return;
    const int n = KVE_RegIndex(src.dest);
    if (n < 0) return;
    c->ops.dest = static_cast<signed char>(n);
    if (src.kind == 0) {
        // The literal as the handler would hold it: an int, or a float.
        if (floatLiteral) c->ops.fval = static_cast<float>(src.literal);
        else c->ops.ival = static_cast<int>(src.literal);
    } else {
        const int m = KVE_RegIndex(src.reg);
        if (m < 0) return;
        c->ops.src = static_cast<signed char>(m);
    }
    c->ops.op = SourceOp(literalOp, src.kind);
}

// setb: "n,word"; a word other than "true" or "false" leaves the register.
void DecodeSetBool(KVE_comscrinstr* c) {
    int reg = 0;
    char word[16] = "";
    c->ops.op = kOpNothing;
    if (std::sscanf(c->parms, "%d,%15s", &reg, word) != 2) return;
    const int n = KVE_RegIndex(reg);
    if (n < 0) return;
    if (KVE_EqualString(word, "true")) c->ops.ival = 1;
    else if (KVE_EqualString(word, "false")) c->ops.ival = 0;
    else return;
    c->ops.dest = static_cast<signed char>(n);
    c->ops.op = kOpSetBool;
}

// Keeps a text decoded from the line (up to its first NUL, where every
// reader of it stops).
void KeepText(KVE_comscrinstr* c, const char* text) {
    const size_t n = std::strlen(text);
    c->text.reset(new char[n + 1]);
    std::memcpy(c->text.get(), text, n + 1);
}

void DecodeSetString(KVE_comscrinstr* c) {
    int n = 0, m = 0;
    char letter = 0;
    char text[256];
    switch (KVE_ReadSetString(c->parms, &n, &letter, &m, text, sizeof text)) {
        case 1:
            c->ops.op = kOpSetsText;
            c->ops.dest = static_cast<signed char>(n);
            KeepText(c, text);
            break;
        case 2:
            c->ops.op = kOpSetsFrom;
            c->ops.dest = static_cast<signed char>(n);
            c->ops.src = static_cast<signed char>(m);
            c->ops.cmp = static_cast<unsigned char>(letter);
            break;
        default: c->ops.op = kOpNothing; break;
    }
}

// The index in gAllInstructions of the entry with this handler, or -1.
int InstructionIndex(KVE_InstructionFunc func) {
    // The handlers sorted by address with their indices, made once.
    static const std::vector<std::pair<KVE_InstructionFunc, int>> byHandler = [] {
        std::vector<std::pair<KVE_InstructionFunc, int>> v;
        for (int i = 0; i < kInstructionCount; ++i) v.emplace_back(gAllInstructions[i].func, i);
        std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
        return v;
    }();
    const auto it = std::lower_bound(byHandler.begin(), byHandler.end(), func,
                                     [](const auto& e, KVE_InstructionFunc f) { return std::less<>()(e.first, f); });
    return it != byHandler.end() && it->first == func ? it->second : -1;
}

void DecodeInstruction(KVE_comscrinstr* c) {
    c->ops.op = kOpCall;
    if (!c->linkedInstruction) return;
    // The lookup index holds copies of the table's entries: find the row by
    // its handler.
    const int index = InstructionIndex(c->linkedInstruction->func);
    const KVE_OperandForm* form = KVE_OperandFormAt(index);
    if (!form) return;
    switch (form->decode) {
        case KVE_OperandDecode::kSetInt: DecodeRegisterSource(c, kOpSetIntLit, 0, 1); break;
        case KVE_OperandDecode::kSetFloat: DecodeRegisterSource(c, kOpSetFloatLit, 1, 1); break;
        case KVE_OperandDecode::kAddInt: DecodeRegisterSource(c, kOpAddIntLit, 0, 0); break;
        case KVE_OperandDecode::kMultInt: DecodeRegisterSource(c, kOpMultIntLit, 0, 0); break;
        case KVE_OperandDecode::kAddFloat: DecodeRegisterSource(c, kOpAddFloatLit, 1, 0); break;
        case KVE_OperandDecode::kMultFloat: DecodeRegisterSource(c, kOpMultFloatLit, 1, 0); break;
        case KVE_OperandDecode::kSetBool: DecodeSetBool(c); break;
        case KVE_OperandDecode::kSetString: DecodeSetString(c); break;
        case KVE_OperandDecode::kAppend: {
            int a = 0, b = 0;
            c->ops.op = KVE_ReadAppend(c->parms, &a, &b) ? kOpAppend : kOpNothing;
            c->ops.dest = static_cast<signed char>(a);
            c->ops.src = static_cast<signed char>(b);
            break;
        }
        case KVE_OperandDecode::kOutput: {
            char text[1024];
            if (KVE_ReadOutputText(c->parms, text, sizeof text)) {
                c->ops.op = kOpOutputText;
                KeepText(c, text);
            } else {
                c->ops.op = kOpOutputS1;
            }
            break;
        }
        case KVE_OperandDecode::kNone: c->fields.reset(KVE_DecodeFields(index, c->parms)); break;
    }
    // "get me", the usual start of an object's script, names the running
    // object whatever the world holds: the line needs no name read.
    if (c->linkedInstruction->func == kveinstr_get && KVE_GetNamesRunningObject(c->parms)) c->ops.op = kOpGetMe;
}

// if: "type,first,operator,second", read with the scan the text
// interpreter uses, then resolved to one comparison.
void DecodeIf(KVE_comscrinstr* c) {
    char type = 0;
    int first = 0;
    int second = 0;
    char opText[3] = "";
    std::sscanf(c->parms, "%c,%d,%2[^,],%d", &type, &first, opText, &second);
    c->ops.op = kOpIfFalse;
    const int a = KVE_RegIndex(first);
    const int b = KVE_RegIndex(second);
    if (a < 0 || b < 0) return;
    static const char* const kOperators[] = {"<", ">", "<=", ">=", "=", "!="};
    int cmp = -1;
    for (int k = 0; k < 6; ++k)
        if (KVE_EqualString(opText, kOperators[k])) {
            cmp = k;
            break;
        }
    if (cmp < 0) return;
    c->ops.dest = static_cast<signed char>(a);
    c->ops.src = static_cast<signed char>(b);
    c->ops.cmp = static_cast<unsigned char>(cmp);
    if (type == 'i') {
        c->ops.op = static_cast<unsigned char>(kOpIfIntLess + cmp);
    } else if (type == 'f') {
        c->ops.op = kOpIfFloat;
    } else if (type == 'b' || type == 's') {
        // Flags and texts only compare for equality.
        if (cmp == 4) c->ops.op = type == 'b' ? kOpIfBoolEq : kOpIfStringEq;
        else if (cmp == 5) c->ops.op = type == 'b' ? kOpIfBoolNotEq : kOpIfStringNotEq;
    }
}

}  // namespace

void KVE_DecodeLine(KVE_comscrinstr* c) {
    if (!c) return;
    // The readers used here read this line's text itself, whatever line runs
    // now (a line may be compiled from inside a running handler).
    KVE_RunningFieldsScope none(nullptr);
    c->ops = KVE_LineOperands();
    c->text.reset();
    c->fields.reset();
    switch (c->instructionType) {
        case kLineInstruction: DecodeInstruction(c); break;
        case kLineIf: DecodeIf(c); break;
        case kLineElse: c->ops.op = kOpElse; break;
        case kLineEndif: c->ops.op = kOpEndif; break;
        case kLineIdle: {
            float seconds = 0;
            std::sscanf(c->parms, "%f", &seconds);
            c->ops.op = kOpIdle;
            c->ops.fval = seconds;
            break;
        }
        case kLineRepeat: {
            // An empty parameter text takes the count from i1 when the line runs.
            int count = 0;
            if (c->parms[0] == '\0') {
                c->ops.op = kOpRepeatI1;
            } else {
                std::sscanf(c->parms, "%d", &count);
                c->ops.op = kOpRepeat;
                c->ops.ival = count;
            }
            break;
        }
        case kLineEndrepeat: c->ops.op = kOpEndrepeat; break;
        case kLineExitrepeat: c->ops.op = kOpExitrepeat; break;
        case kLineLoop: c->ops.op = kOpLoop; break;
        case kLineEndloop: c->ops.op = kOpEndloop; break;
        case kLineExitloop: c->ops.op = kOpExitloop; break;
        case kLineMacro: c->ops.op = kOpMacro; break;
        default: c->ops.op = kOpNothing; break;
    }
}

void KVE_ResolveBlocks(KVE_scripter* theScript) {
    if (!theScript) return;
    theScript->blocksResolved = 0;
    struct Open {
        KVE_comscrinstr* line;
        KVE_comscrinstr* elseLine;
    };
    Open stack[2 * kMaxBlockLevels];
    int depth = 0;
    int ifs = 0;
    int repeats = 0;
    uint32_t mask = 0;  // bit k: the k-th open if has passed its else
    bool wellFormed = true;
    for (KVE_comscrinstr* c = theScript->allCompiled; c; c = c->next) {
        c->jump = nullptr;
        c->blockDepth = static_cast<unsigned char>(depth);
        c->condDepth = static_cast<unsigned char>(ifs);
        c->elseMask = mask;
        c->repeatNests = 0;
        if (!wellFormed) continue;
        switch (c->instructionType) {
            case kLineIf:
            case kLineRepeat: {
                const bool isIf = c->instructionType == kLineIf;
                if ((isIf ? ifs : repeats) >= kMaxBlockLevels) {
                    wellFormed = false;
                    break;
                }
                if (!isIf)
                    for (int k = 0; k < depth; ++k)
                        if (stack[k].line->instructionType == kLineRepeat) stack[k].line->repeatNests = 1;
                stack[depth++] = {c, nullptr};
                if (isIf) {
                    mask &= ~(uint32_t{1} << ifs);
                    ++ifs;
                } else {
                    ++repeats;
                }
                break;
            }
            case kLineElse:
                // One else per if, right inside it.
                if (depth == 0 || stack[depth - 1].line->instructionType != kLineIf || stack[depth - 1].elseLine) {
                    wellFormed = false;
                    break;
                }
                stack[depth - 1].elseLine = c;
                mask |= uint32_t{1} << (ifs - 1);
                break;
            case kLineEndif: {
                if (depth == 0 || stack[depth - 1].line->instructionType != kLineIf) {
                    wellFormed = false;
                    break;
                }
                Open& o = stack[--depth];
                --ifs;
                mask &= ~(uint32_t{1} << ifs);
                // A false test goes on behind the else, or behind the endif;
                // the end of the then branch skips to behind the endif.
                o.line->jump = o.elseLine ? o.elseLine->next : c->next;
                if (o.elseLine) o.elseLine->jump = c->next;
                break;
            }
            case kLineEndrepeat: {
                if (depth == 0 || stack[depth - 1].line->instructionType != kLineRepeat) {
                    wellFormed = false;
                    break;
                }
                Open& o = stack[--depth];
                --repeats;
                o.line->jump = c;
                c->jump = o.line->next;
                break;
            }
            default: break;
        }
    }
    theScript->blocksResolved = wellFormed && depth == 0 ? 1 : 0;
}
