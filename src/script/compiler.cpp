// The compiler: turns a script text into the list of compiled lines, and
// defines the macros found in it.
#include <cstdlib>
#include <cstring>

#include "script/KVE_Scripts.h"
#include "script/shared_code.h"

int KVE_NextScriptLine(const char* text, int length, int* pos, char* line, int lineSize) {
    int i = *pos;
    if (i >= length) return 0;
    int n = 0;
    for (; i < length; ++i) {
        char c = text[i];
        bool last = (i == length - 1);
        if ((c == '\r' || c == '\n') && !last) {
            ++i;
            break;
        }
        if (n < lineSize - 1) line[n++] = c;
        if (last) {
            ++i;
            break;
        }
    }
    line[n] = '\0';
    *pos = i;
    return 1;
}

int KVE_BlockWordKind(const char* word) {
    static const char* const kWords[] = {"if",   "else",    "endif",    "idle",  "repeat", "endrepeat",
                                         "exitrepeat", "loop", "endloop", "exitloop", "begin",  "end"};
    for (int k = 0; k < 12; ++k) {
        if (KVE_EqualString(word, kWords[k])) return k + 1;
    }
    return -1;
}

void RemoveCompiledCodeFromScript(KVE_scripter* theScript) {
    if (!theScript) return;
    KVE_NoteScriptReleased(theScript, 0);
    // Lines that other scripts of the same text still hold stay.
    KVE_comscrinstr* c = KVE_LetGoOfCode(theScript->allCompiled) ? theScript->allCompiled : nullptr;
    while (c) {
        KVE_comscrinstr* next = c->next;
        delete c;
        c = next;
    }
    theScript->allCompiled = nullptr;
    theScript->startWith = nullptr;
    theScript->blocksResolved = 0;
}

namespace {
// Finds the macro of that name, or appends a new one without a body.
macroScript* MacroForDefinition(const char* name) {
    macroScript* last = &baseMacro;
    for (macroScript* m = baseMacro.next; m; m = m->next) {
        if (KVE_EqualString(m->name, name)) return m;
        last = m;
    }
    macroScript* m = new macroScript();
    KVE_CopyString(m->name, name);
    m->theScript = nullptr;
    m->next = nullptr;
    last->next = m;
    return m;
}

// Collects the body text of the macro being defined.
struct MacroBody {
    macroScript* macro = nullptr;
    char* text = nullptr;
    size_t length = 0;
    size_t capacity = 0;
};

void AppendBodyLine(MacroBody& body, const char* line) {
    size_t n = std::strlen(line);
    // Room for the line, its LF and the terminator; the body never grows past
    // what one script can hold, since it becomes a script record itself.
    if (body.length + n + 1 >= body.capacity) return;
    std::memcpy(body.text + body.length, line, n);
    body.length += n;
    body.text[body.length++] = '\n';
    body.text[body.length] = '\0';
}
}  // namespace

void CompileScript(KVE_scripter* theScript) {
    if (!theScript) return;
    RemoveCompiledCodeFromScript(theScript);
    // A recompiled record runs again from the top, also when its text
    // compiles to nothing and is interpreted.
    theScript->offset = 0;
    // The text ends at the record's last byte at the latest; the end is
    // found without writing there, which would bring in the record's last
    // page for nothing when the text is short.
    int length = static_cast<int>(strnlen(theScript->contents, kScriptContentsSize - 1));
    theScript->contents[length] = '\0';
    if (length == 0) return;
    // A text that fills the record has no room for the final CR; its last
    // line is then closed by the end of the text.
    if (theScript->contents[length - 1] != '\r' && length < kScriptMaxChars) {
        theScript->contents[length++] = '\r';
        theScript->contents[length] = '\0';
    }
    // Lines kept from an earlier compile of the same text (one that
    // depends on no macro) serve this script too.
    int resolved = 0;
    if (KVE_comscrinstr* kept = KVE_TakeSharedCode(theScript->contents, static_cast<size_t>(length), &resolved)) {
        theScript->allCompiled = kept;
        theScript->startWith = kept;
        theScript->blocksResolved = resolved;
        return;
    }

    // Whether the lines depend on the macro list: a word looked up as a
    // macro, or a macro defined.
    bool macroFree = true;
    MacroBody body;
    KVE_comscrinstr* last = nullptr;
    char line[kScriptLineSize];
    char cmd[kCommandWordSize];
    char parms[kLineParmsSize];
    int pos = 0;
    int lineNumber = 0;
    while (KVE_NextScriptLine(theScript->contents, length, &pos, line, sizeof line)) {
        ++lineNumber;
        int sendOut = line[0] == '#';
        int selfReceive = line[0] != '\0' && line[1] == '#';
        char* rest = line + sendOut + selfReceive;
        MakeKVECommandOutOfLine(rest, cmd, parms);

        if (KVE_EqualString(cmd, "end")) {
            if (body.macro) {
                KVE_scripter* compiled = NewKVEScript(body.text);
                if (compiled) compiled->isMacro = 1;
                KVE_scripter* old = body.macro->theScript;
                body.macro->theScript = compiled;
                if (old) DisposeScript(old);
                std::free(body.text);
                body = MacroBody();
            }
            continue;
        }
        if (body.macro) {
            AppendBodyLine(body, line);
            continue;
        }
        if (KVE_EqualString(cmd, "begin")) {
            macroFree = false;
            char name[kMacroNameSize];
            KVE_CopyString(name, parms);  // macro names are cut to 31 characters
            // A begin on the last line keeps the text's final line end.
            size_t n = std::strlen(name);
            while (n > 0 && (name[n - 1] == '\r' || name[n - 1] == '\n')) name[--n] = '\0';
            body.macro = MacroForDefinition(name);
            body.capacity = kScriptContentsSize + 2;
            body.text = static_cast<char*>(std::calloc(body.capacity, 1));
            body.length = 0;
            if (!body.text) body = MacroBody();
            continue;
        }

        int kind = KVE_BlockWordKind(cmd);
        KVE_Instruction* instr = nullptr;
        macroScript* macro = nullptr;
        if (cmd[0] == '\0') continue;
        if (kind < 0) {
            instr = GetKVEInstruction(cmd);
            if (instr) {
                kind = kLineInstruction;
            } else {
                macroFree = false;
                macro = GetMacro(cmd);
                if (!macro) continue;  // unknown words are dropped
                kind = kLineMacro;
            }
        }

        KVE_comscrinstr* c = new KVE_comscrinstr();
        KVE_CopyString(c->parms, parms);  // compiled parameters hold 128 characters
        c->instructionType = static_cast<signed char>(kind);
        c->linkedInstruction = instr;
        c->macro = macro;
        c->sendOut = sendOut;
        c->selfReceive = selfReceive;
        c->line = lineNumber;
        c->next = nullptr;
        KVE_DecodeLine(c);
        if (last) {
            last->next = c;
        } else {
            theScript->allCompiled = c;
        }
        last = c;
    }
    // A begin without an end leaves the macro without a new body.
    std::free(body.text);
    KVE_ResolveBlocks(theScript);
    theScript->startWith = theScript->allCompiled;
    if (macroFree)
        KVE_ShareCode(theScript->contents, static_cast<size_t>(length), theScript->allCompiled,
                      theScript->blocksResolved);
}
