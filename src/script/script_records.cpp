// Script records and their lists: reading script files, attaching scripts to
// the game or to an object (refreshing one of the same signature), and
// disposing of them.
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "script/KVE_Diagnostics.h"
#include "script/KVE_Scripts.h"
#include "script/script_file_cache.h"

KVE_scripter baseScript = {};
KVE_scripter* scriptPtr = nullptr;
macroScript baseMacro = {};
macroScript* macroPtr = nullptr;

size_t ReadWholeFile(FILE* fp, char* buffer, size_t bufferSize) {
    if (!buffer || bufferSize == 0) return 0;
    size_t n = 0;
    if (fp) {
        int c;
        while (n + 1 < bufferSize && (c = std::fgetc(fp)) != EOF) buffer[n++] = static_cast<char>(c);
    }
    buffer[n] = '\0';
    return n;
}

size_t ReadCharsFromFile(FILE* fp, char* buffer, int numChars) {
    if (!buffer) return 0;
    if (numChars < 0) numChars = 0;
    size_t n = 0;
    if (fp) {
        int c;
        while (n < static_cast<size_t>(numChars) && (c = std::fgetc(fp)) != EOF) buffer[n++] = static_cast<char>(c);
    }
    buffer[n] = '\0';
    return n;
}

int ReadScriptFile(const char* path, char* text) {
    text[0] = '\0';
    if (!path) return 0;
    FILE* fp = std::fopen(path, "rb");
    if (!fp) return 0;
    struct stat info;
    if (fstat(fileno(fp), &info) != 0 || S_ISDIR(info.st_mode)) {  // a folder is not a script
        std::fclose(fp);
        return 0;
    }
    long length = -1;
    if (std::fseek(fp, 0, SEEK_END) == 0) length = std::ftell(fp);
    if (length < 0) {
        std::fclose(fp);
        return 0;
    }
    if (length >= kScriptContentsSize) {
        std::fclose(fp);
        return -1;
    }
    std::rewind(fp);
    size_t n = ReadWholeFile(fp, text, kScriptContentsSize);
    bool failed = std::ferror(fp) != 0;  // e.g. a directory
    std::fclose(fp);
    if (failed) {
        text[0] = '\0';
        return 0;
    }
    // Line ends: a CR LF pair counts as one line end, as a text-mode read
    // gives it; every line end becomes a single CR.
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') continue;
        text[out++] = (c == '\n') ? '\r' : c;
    }
    text[out] = '\0';
    return 1;
}

namespace {
void ReportTooLong(const char* path) {
    char msg[kSignatureSize + 160];
    std::snprintf(msg, sizeof msg,
                  "The script \"%s\" exceeds the 8K (9192 characters) limit! Please devide your script into "
                  "smaller scripts.",
                  path);
    OutputToDialog(msg);
}
}  // namespace

KVE_scripter* NewKVEScript(const char* contents) {
    // Not `new KVE_scripter()`: the record's memory comes from its pool all
    // zero already; so does its text rooms', and writing their ten kilobytes
    // would bring in pages that a short script never uses.
    KVE_scripter* s = new KVE_scripter;
    s->contents.Make();
    s->signature.Make();
    KVE_CopyString(s->contents, contents ? contents : "");
    s->executionStart = 0;
    s->idleTime = 0;
    s->waitForExecution = 0;
    s->looping = 0;
    s->loopOffset = 0;
    s->offset = 0;
    s->eventMask = 0;
    s->scriptStart = 0;
    s->isMacro = 0;
    s->signature[0] = '\0';
    s->caller = nullptr;
    s->allCompiled = nullptr;
    s->startWith = nullptr;
    s->next = nullptr;
    CompileScript(s);
    return s;
}

KVE_scripter* LoadScript(const char* fileName) {
    static char text[kScriptContentsSize];
    int r = ReadScriptFile(fileName, text);
    if (r == 0) return nullptr;
    if (r < 0) {
        ReportTooLong(fileName);
        return nullptr;
    }
    for (scriptPtr = &baseScript; scriptPtr->next; scriptPtr = scriptPtr->next) {
    }
    KVE_scripter* s = NewKVEScript(text);
    scriptPtr->next = s;
    scriptPtr = s;
    size_t skip = std::strlen(routePath);
    size_t len = std::strlen(fileName);
    KVE_CopyString(s->signature, skip <= len ? fileName + skip : "");
    KVE_DiagnoseScriptText(s->signature, s->contents);
    return s;
}

void KVESetScript(const char* shortFileArg, int evMask) {
    if (!shortFileArg) return;
    // The name as a signature holds it: a longer name is cut the same way
    // for the search and for the new record.
    char shortFile[kSignatureSize];
    KVE_CopyString(shortFile, shortFileArg);
    static char text[kScriptContentsSize];
    const bool toGame = selHuman == nullptr;

    // Look for a record of this signature; remember the last record otherwise.
    KVE_scripter* found = nullptr;
    KVE_scripter* last = nullptr;
    if (toGame) {
        // The search leaves the shared cursor on the last game script, as
        // every loading does: a game script that refreshes an earlier one
        // must not send the frame's walk back over the scripts that already
        // had their pass.
        for (scriptPtr = baseScript.next; scriptPtr; scriptPtr = scriptPtr->next) {
            last = scriptPtr;
            if (!found && KVE_EqualString(scriptPtr->signature, shortFile)) found = scriptPtr;
        }
        scriptPtr = last;
    } else {
        for (KVE_scripter* s = selHuman->scripts; s; s = s->next) {
            last = s;
            if (KVE_EqualString(s->signature, shortFile)) {
                found = s;
                break;
            }
        }
    }

    char fullPath[2 * kPathSize];
    int written = std::snprintf(fullPath, sizeof fullPath, "%s%s", routePath, shortFile);
    int r = (written < 0 || written >= static_cast<int>(sizeof fullPath)) ? 0 : ReadScriptFileKept(fullPath, text);
    if (r == 0) {
        char msg[2 * kPathSize + 64];
        std::snprintf(msg, sizeof msg, "//Error loading script: \"%s\"\n", toGame ? fullPath : shortFile);
        OutputToConsole(msg);
        KVE_DiagnoseMissingFile("script", shortFile, ("\"" + std::string(fullPath) + "\"").c_str());
        return;
    }
    if (r < 0) {
        ReportTooLong(fullPath);
        return;
    }

    KVE_scripter* target = found;
    if (found) {
        KVE_CopyString(found->contents, text);
        FindBugsInScript(text);
        CompileScript(found);
        KVE_DiagnoseScriptTextOnce(found->signature, found->contents);
    } else {
        target = NewKVEScript(text);
        KVE_CopyString(target->signature, shortFile);
        target->caller = selHuman;
        target->next = nullptr;
        if (toGame) {
            (last ? last : &baseScript)->next = target;
            scriptPtr = target;
        } else if (last) {
            last->next = target;
        } else {
            selHuman->scripts = target;
        }
        KVE_DiagnoseScriptTextOnce(target->signature, target->contents);
        // An object's script runs only on the events of its mask.
        if (!toGame && evMask <= 0) {
            const std::string what = "script \"" + std::string(shortFile) + "\" attached to an object " +
                                     (evMask < 0 ? "without an event mask" : "with event mask 0") + " never runs";
            KVE_DiagnoseHere(what.c_str());
        }
    }
    if (evMask >= 0) target->eventMask = evMask;
}

void DisposeScript(KVE_scripter* theScript) {
    if (!theScript) return;
    RemoveCompiledCodeFromScript(theScript);
    KVE_NoteScriptReleased(theScript, 1);
    theScript->contents.Free();
    theScript->signature.Free();
    delete theScript;
}

namespace {
// Disposes of a chain of records linked through next, in list order.
void DisposeScriptChain(KVE_scripter* s) {
    while (s) {
        KVE_scripter* next = s->next;
        DisposeScript(s);
        s = next;
    }
}
}  // namespace

void RemoveHumanScripts(human_being* hum) {
    if (!hum) return;
    KVE_NoteHumanScriptsRemoved(hum);
    KVE_scripter* s = hum->scripts;
    hum->scripts = nullptr;
    DisposeScriptChain(s);
}

void DisposeAllGameScripts() {
    KVE_scripter* s = baseScript.next;
    baseScript.next = nullptr;
    scriptPtr = nullptr;
    DisposeScriptChain(s);
}

void DisposeAllMacros() {
    macroScript* m = baseMacro.next;
    baseMacro.next = nullptr;
    macroPtr = nullptr;
    KVE_NoteMacrosDropped();
    while (m) {
        macroScript* next = m->next;
        DisposeScript(m->theScript);
        delete m;
        m = next;
    }
}

static void ResetScriptLists() {
    DisposeAllGameScripts();
    DisposeAllMacros();
}
static KVE_ResetRegistration gResetScriptLists(ResetScriptLists);
