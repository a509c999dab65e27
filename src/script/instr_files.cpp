// The script file instructions: readtext (a whole file into a string
// register) and the one file that open, read, write and close work on. Every
// path is relative to the game folder and must stay inside it.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KVE.h"
#include "script/KVE_ScriptFiles.h"
#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"
#include "shell/KVE_GamePath.h"

FILE* scriptFP = nullptr;

namespace {

constexpr int kMaxReadChars = kRegisterStringSize - 1;  // 4095

// The text between a leading double quote and the next one (or the end of
// parms). *rest points behind the closing quote, or at the end when there is
// none. Returns 0 when parms does not begin with a quote, the text is empty
// or it does not fit in out (a cut path would name another file).
int ScanQuoted(const char* parms, char* out, size_t size, const char** rest) {
    if (!parms || parms[0] != '"') return 0;
    const char* start = parms + 1;
    const char* end = std::strchr(start, '"');
    const size_t len = end ? static_cast<size_t>(end - start) : std::strlen(start);
    if (len == 0 || len >= size) return 0;
    std::memcpy(out, start, len);
    out[len] = '\0';
    if (rest) *rest = end ? end + 1 : start + len;
    return 1;
}

// Register number behind `",` in the quoted forms; fallback when it is missing
// or outside the bank.
int RegisterAfterQuote(const char* rest, int fallback) {
    int n = 0;
    if (rest && rest[0] == ',' && std::sscanf(rest + 1, "%d", &n) == 1 && KVE_RegIndex(n) >= 0) return n;
    return fallback;
}

// The operands of the quoted forms `"name",n` and `"name",mode`: the text in
// quotes (false as ScanQuoted is false), the register number behind it (1
// when missing or outside the bank) and, when `mode` is given, the mode word
// behind the comma ("r" when there is none). A compiled line's operands were
// read when it was compiled.
bool QuotedOperands(const char* parms, char* out, size_t size, int* reg, char (*mode)[64]) {
    if (const KVE_FieldRead* r = KVE_FindRead(parms, KVE_Read::kQuotedFile)) {
        const std::string& name = r->fields[0].s;
        if (r->count < 1 || name.size() >= size) return false;
        std::memcpy(out, name.c_str(), name.size() + 1);
        *reg = r->fields[1].i;
        if (mode) KVE_CopyString(*mode, r->fields[2].s.c_str());
        return true;
    }
    const char* rest = nullptr;
    if (!ScanQuoted(parms, out, size, &rest)) return false;
    *reg = RegisterAfterQuote(rest, 1);
    if (mode) {
        KVE_CopyString(*mode, "r");
        char given[sizeof *mode];
        if (rest[0] == ',' && std::sscanf(rest + 1, "%63s", given) == 1) KVE_CopyString(*mode, given);
    }
    return true;
}

// The game-folder path of a script's file name; 0 when it does not fit.
int FormPath(const char* name, char* path, size_t size) {
    const int n = std::snprintf(path, size, "%s%s", routePath, name);
    return n >= 0 && static_cast<size_t>(n) < size;
}

// r, w or a, optionally followed by + and b in either order.
bool IsStandardFileMode(const char* mode) {
    if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') return false;
    bool plus = false, binary = false;
    for (const char* p = mode + 1; *p; ++p) {
        if (*p == '+' && !plus)
            plus = true;
        else if (*p == 'b' && !binary)
            binary = true;
        else
            return false;
    }
    return true;
}

// A directory, a pipe or a device met where a file is expected is refused:
// opening a pipe would wait for a writer forever.
bool IsOtherThanAFile(const char* path, const char* instruction) {
    struct stat st;
    if (stat(path, &st) != 0 || S_ISREG(st.st_mode)) return false;
    char msg[kPathSize + 96];
    std::snprintf(msg, sizeof msg, "//%s: \"%s\" is not a file.\n", instruction, path);
    OutputToConsole(msg);
    return true;
}

void CloseScriptFile() {
    if (scriptFP) std::fclose(scriptFP);
    scriptFP = nullptr;
}

KVE_ResetRegistration gResetScriptFile(CloseScriptFile);

}  // namespace

void kveinstr_readtext(char* parms, char* buffer) {
    char name[kPathSize];
    int n = 1;
    if (!QuotedOperands(parms, name, sizeof name, &n, nullptr)) return;
    char path[kPathSize];
    if (!FormPath(name, path, sizeof path) || !KVE_PathInGameFolder(path, "readtext")) return;
    if (IsOtherThanAFile(path, "readtext")) return;
    FILE* fp = std::fopen(path, "rb");
    if (!fp) return;  // a missing file leaves the register as it was
    ReadCharsFromFile(fp, gScriptVars.strings[n - 1], kMaxReadChars);
    std::fclose(fp);
}

void kveinstr_open(char* parms, char* buffer) {
    char name[kPathSize];
    // The mode is the word behind the comma: blanks around it and the line
    // end a script's last line may keep are not part of it; none means
    // reading.
    char mode[64] = "r";
    int n = 1;
    if (!QuotedOperands(parms, name, sizeof name, &n, &mode)) return;
    char path[kPathSize];
    if (!FormPath(name, path, sizeof path) || !KVE_PathInGameFolder(path, "open")) return;
    if (!IsStandardFileMode(mode)) {
        char msg[256];
        std::snprintf(msg, sizeof msg,
                      "//open: refused the file mode \"%.64s\" (r, w or a, optionally with + and b).\n", mode);
        OutputToConsole(msg);
        return;
    }
    // Like a file that cannot be opened, a directory, pipe or device closes
    // the open file and leaves none open.
    CloseScriptFile();
    if (IsOtherThanAFile(path, "open")) return;
    scriptFP = std::fopen(path, mode);
}

void kveinstr_close(char* parms, char* buffer) { CloseScriptFile(); }

// Reads the text up to the next delimiter, which is consumed. A line end as
// delimiter (the default) ends the text at a CR or a LF. A blank delimiter (a
// line end, a space, a tab) also swallows every blank that follows it, so
// blank lines and the indentation of the next line are passed over, as a scan
// with that delimiter would. At most 4095 characters are taken; a longer field
// goes on in the next read. At the end of the file the register keeps its
// text.
void kveinstr_read(char* parms, char* buffer) {
    char delimiterText[kRegisterStringSize];
    char delimiter = '\n';
    int n = 1;
    if (QuotedOperands(parms, delimiterText, sizeof delimiterText, &n, nullptr)) delimiter = delimiterText[0];
    if (!scriptFP) return;
    const bool lineEnd = delimiter == '\n' || delimiter == '\r';

    char text[kRegisterStringSize];
    int len = 0;
    bool ended = false;
    const auto isDelimiter = [&](int c) {
        return lineEnd ? (c == '\r' || c == '\n') : c == static_cast<unsigned char>(delimiter);
    };
    // One character past the limit is looked at, so that a field of exactly
    // the longest length still consumes its delimiter.
    while (len <= kMaxReadChars) {
        const int c = std::fgetc(scriptFP);
        if (c == EOF) break;
        if (isDelimiter(c)) {
            ended = true;
            break;
        }
        if (len == kMaxReadChars) {
            std::ungetc(c, scriptFP);
            break;
        }
        text[len++] = static_cast<char>(c);
    }
    if (ended && std::isspace(static_cast<unsigned char>(delimiter))) {
        int c;
        while ((c = std::fgetc(scriptFP)) != EOF && std::isspace(c)) {
        }
        if (c != EOF) std::ungetc(c, scriptFP);
    }
    if (len == 0 && !ended) return;
    text[len] = '\0';
    KVE_CopyString(gScriptVars.strings[n - 1], text);
}

void kveinstr_write(char* parms, char* buffer) {
    int n = 1;
    if (!parms || KVE_Scan(parms, KVE_Read::kInt, &n) != 1 || KVE_RegIndex(n) < 0) n = 1;
    if (!scriptFP) return;
    std::fputs(gScriptVars.strings[n - 1], scriptFP);
}

void KVE_ReadQuotedFileOperands(const char* parms, KVE_FieldRead* out) {
    std::vector<char> name(std::strlen(parms) + 1, '\0');
    char mode[64] = "r";
    int n = 1;
    out->count = QuotedOperands(parms, name.data(), name.size(), &n, &mode) ? 1 : 0;
    out->fields.resize(3);
    out->fields[0].kind = 's';
    out->fields[0].s = name.data();
    out->fields[1].kind = 'd';
    out->fields[1].i = n;
    out->fields[2].kind = 's';
    out->fields[2].s = mode;
}
