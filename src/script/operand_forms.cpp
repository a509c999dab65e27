// The operand forms of every instruction, and the check of one line's
// parameter text against them.
#include "script/operand_forms.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"

namespace {
using D = KVE_OperandDecode;
using R = KVE_Read;

// In the order of gAllInstructions (a test holds the two together).
const KVE_OperandForm kForms[kInstructionCount] = {
    {"get", "t|", D::kNone, {R::kNameOrText}},
    {"mark", "r?", D::kNone, {R::kInt}},
    {"put", "f,f,f,f?|", D::kNone, {R::kFourFloats}},
    {"quit", "*", D::kNone, {}},
    {"size", "f|", D::kNone, {R::kFloat}},
    {"axis", "i?", D::kNone, {R::kInt}},
    {"spin", "f,f,f|", D::kNone, {R::kThreeFloats}},
    {"save", "*", D::kNone, {}},
    {"off", "*", D::kNone, {}},
    {"setName", "t", D::kNone, {R::kNameOrText}},
    {"getName", "r?", D::kNone, {R::kInt}},
    {"make", "q,c?|", D::kNone, {R::kQuotedName}},
    {"level", "q", D::kNone, {R::kQuotedName}},
    {"loadPoses", "q", D::kNone, {R::kQuotedName}},
    {"savePoses", "q", D::kNone, {R::kQuotedName}},
    {"type", "i|", D::kNone, {R::kInt}},
    {"loadi", "q,r?", D::kNone, {R::kQuotedName}},
    {"seti", "r,y", D::kSetInt, {}},
    {"setf", "r,Y", D::kSetFloat, {}},
    {"setb", "r,B", D::kSetBool, {}},
    {"sets", "r,L|r,q", D::kSetString, {}},
    {"storei", "q,r?", D::kNone, {R::kQuotedName}},
    {"loadf", "q,r?", D::kNone, {R::kQuotedName}},
    {"storef", "q,r?", D::kNone, {R::kQuotedName}},
    {"stores", "q,r?", D::kNone, {R::kQuotedName}},
    {"loadb", "q,r?", D::kNone, {R::kQuotedName}},
    {"loads", "q,r?", D::kNone, {R::kQuotedName}},
    {"storeb", "q,r?", D::kNone, {R::kQuotedName}},
    {"player", "*", D::kNone, {}},
    {"multi", "r,x", D::kMultInt, {}},
    {"addi", "r,x", D::kAddInt, {}},
    {"addf", "r,X", D::kAddFloat, {}},
    {"multf", "r,X", D::kMultFloat, {}},
    {"smooth", "i,w|", D::kNone, {R::kInt, R::kWordAfterComma}},
    {"setPose", "t", D::kNone, {R::kNameOrText}},
    {"rgb", "f,f,f|", D::kNone, {R::kThreeFloats}},
    {"shininess", "i,f|", D::kNone, {R::kInt, R::kIntFloat}},
    {"dist", "r?", D::kNone, {R::kInt}},
    {"sqrt", "r,r", D::kNone, {R::kTwoInts}},
    {"poke", "r?,r?,*?", D::kNone, {R::kPoke}},
    {"teampoke", "r?,r?,*?", D::kNone, {R::kTeamPoke}},
    {"savekey", "*", D::kNone, {}},
    {"getSpeed", "*", D::kNone, {}},
    {"setSpeed", "f|", D::kNone, {R::kFloat}},
    {"def", "n,c?", D::kNone, {R::kQuotedName}},
    {"move", "f|", D::kNone, {R::kFloat}},
    {"go", "f|", D::kNone, {R::kFloat}},
    {"time", "r?", D::kNone, {R::kInt}},
    {"passed", "r?", D::kNone, {R::kInt}},
    {"randi", "i,i,r?", D::kNone, {R::kThreeInts}},
    {"event", "i|", D::kNone, {R::kLong}},
    {"tex", "i,q|", D::kNone, {R::kInt, R::kQuotedNameAfterComma}},
    {"key", "k,r?,c?", D::kNone, {R::kKey}},
    {"sndplay", "i,f?,f?,f?|", D::kNone, {R::kIntThreeFloats}},
    {"sndstop", "i|", D::kNone, {R::kInt}},
    {"channel", "i|", D::kNone, {R::kInt}},
    {"sndloop", "i,f?,f?,f?|", D::kNone, {R::kIntThreeFloats}},
    {"setTeam", "i|", D::kNone, {R::kInt}},
    {"getTeam", "r?", D::kNone, {R::kInt}},
    {"mouse", "*", D::kNone, {}},
    {"click", "r?,c?", D::kNone, {R::kIntChar}},
    {"reci", "r?", D::kNone, {R::kInt}},
    {"anim", "i?,i?,i?", D::kNone, {R::kThreeInts}},
    {"hud", "w|", D::kNone, {R::kWord}},
    {"lux", "w|", D::kNone, {R::kWord}},
    {"col", "i,f,f,f|", D::kNone, {R::kInt, R::kIntThreeFloats}},
    {"alpha", "i,f|", D::kNone, {R::kInt, R::kIntFloat}},
    {"chanpos", "f,f,f|", D::kNone, {R::kThreeFloats}},
    {"wire", "w|i,f|", D::kNone, {R::kWord, R::kInt, R::kIntFloat}},
    {"light", "=none|i|", D::kNone, {R::kWord, R::kInt}},
    {"lighton", "w|", D::kNone, {R::kWord}},
    {"ambient", "f,f,f,f|i,f,f,f,f|", D::kNone, {R::kFourFloats, R::kInt, R::kIntFourFloats}},
    {"diffuse", "f,f,f,f|i,f,f,f,f|", D::kNone, {R::kFourFloats, R::kInt, R::kIntFourFloats}},
    {"specular", "f,f,f,f|i,f,f,f,f|", D::kNone, {R::kFourFloats, R::kInt, R::kIntFourFloats}},
    {"emission", "i,f,f,f,f|", D::kNone, {R::kInt, R::kIntFourFloats}},
    {"poseanim", "q,f?,w?|", D::kNone, {R::kPoseAnim}},
    {"sin", "r?,r?", D::kNone, {R::kTwoInts}},
    {"asin", "r?,r?", D::kNone, {R::kTwoInts}},
    {"cos", "r?,r?", D::kNone, {R::kTwoInts}},
    {"acos", "r?,r?", D::kNone, {R::kTwoInts}},
    {"tan", "r?,r?", D::kNone, {R::kTwoInts}},
    {"atan", "r?,r?", D::kNone, {R::kTwoInts}},
    {"fov", "r?", D::kNone, {R::kInt}},
    {"script", "q,i?|", D::kNone, {R::kQuotedName}},
    {"deletescript", "q|", D::kNone, {R::kQuotedName}},
    {"getID", "r?", D::kNone, {R::kInt}},
    {"getByID", "r?", D::kNone, {R::kInt}},
    {"loadtex", "t", D::kNone, {}},
    {"boom", "*", D::kNone, {}},
    {"mesh", "q", D::kNone, {}},
    {"clone", "*", D::kNone, {}},
    // "clear", or: howMany, lifeSpan, fadeouttime, emissionRate,
    // posToleration, size, sizeToleration, weight, theEffect, effectParam,
    // effectParam2, texture (a quoted name or an animation number), lux.
    {"particles", "=clear|i,f,f,f,f,f,f,f,i,f,f,*", D::kNone, {R::kWord, R::kParticleFields}},
    {"bone", "=none|q", D::kNone, {R::kWord, R::kQuotedName}},
    {"text", "i,r,f,f,f,f|", D::kNone, {R::kTextBox}},
    {"textcol", "f,f,f,f?|", D::kNone, {R::kFourFloats}},
    {"buildfont", "q,i", D::kNone, {R::kFontFace}},
    {"font", "q", D::kNone, {R::kFontName}},
    {"readtext", "q,r?", D::kNone, {R::kQuotedFile}},
    {"dir", "r?", D::kNone, {R::kInt}},
    {"dirToAngles", "r?,r?", D::kNone, {R::kTwoInts}},
    {"vertex", "=none|f,f,f|", D::kNone, {R::kPoint}},
    {"line", "f,f,f|", D::kNone, {R::kPoint}},
    {"append", "r?,r?", D::kAppend, {}},
    {"fullscreen", "*", D::kNone, {}},
    {"spherecoll", "r?,r?", D::kNone, {R::kTwoInts}},
    {"collnormal", "r?", D::kNone, {R::kInt}},
    {"fly", "f|", D::kNone, {R::kFloat}},
    {"bounce", "r?", D::kNone, {R::kInt}},
    {"ghost", "f|", D::kNone, {R::kFloat}},
    {"numobjects", "r?", D::kNone, {R::kInt}},
    {"screensave", "q|", D::kNone, {R::kQuotedName}},
    {"beep", "*", D::kNone, {}},
    {"sndload", "q,i|", D::kNone, {R::kQuotedName}},
    {"loadanim", "i,q,q?", D::kNone, {R::kLoadAnim}},
    {"push", "*", D::kNone, {}},
    {"pop", "*", D::kNone, {}},
    {"open", "q,*?", D::kNone, {R::kQuotedFile}},
    {"close", "*", D::kNone, {}},
    {"read", "q,r?|", D::kNone, {R::kQuotedFile}},
    {"write", "r?", D::kNone, {R::kInt}},
    {"face", "=in|=out|f,f,f,w|", D::kNone, {R::kFacePoint}},
    {"backcol", "f,f,f|", D::kNone, {R::kThreeFloats}},
    {"3Dto2D", "3?,r?", D::kNone, {R::kTwoInts}},
    {"intersect", "r?,o?,o?", D::kNone, {R::kThreeInts}},
    {"fogcol", "f,f,f|", D::kNone, {R::kThreeFloats}},
    {"egg", "f?,f?,f?,f?", D::kNone, {R::kFourFloats}},
    {"partinfo", "w,w,f,f,f|", D::kNone, {R::kParticleFields}},
    {"boxbones", "*", D::kNone, {}},
    {"ortho", "f?,f?,f?,f?", D::kNone, {R::kFourFloats}},
    {"size3D", "f,f,f|", D::kNone, {R::kThreeFloats}},
    {"attenuation", "i,f?|", D::kNone, {R::kIntFloat}},
    {"spotlight", "f,f,f,f,f|", D::kNone, {R::kFiveFloats}},
    {"straight", "w|", D::kNone, {R::kWord}},
    {"coll", "=none", D::kNone, {R::kWord}},
    {"pushAnim", "i|", D::kNone, {R::kInt}},
    {"getModel", "r?", D::kNone, {R::kInt}},
    {"output", "q|", D::kOutput, {}},
};

// ---------------------------------------------------------------------------
// Field readers. Each takes the text of one field (no commas outside quotes)
// and returns an empty string when it fits, else the problem.
// ---------------------------------------------------------------------------

bool IsWholeNumber(std::string_view s, long* value) {
    // Empty text is never a number. The copy gives strtol a terminated string. A value that
    // overflows long is not rejected: it is pinned to the 32-bit bounds.
    if (s.empty()) return false;
    std::string text(s);
    // strtol sets errno only when it overflows, so a stale ERANGE left by an earlier call would
    // clamp a good value.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // The whole field must be used up, so "12a" and "" are rejected. Leading blanks and a sign are
    // still accepted, as strtol reads them.
    if (end == text.c_str() || *end != '\0') return false;
    if (errno == ERANGE) v = v < 0 ? -2147483648L : 2147483647L;
    *value = v;
    return true;
}

// Anything strtod reads in full passes, such as "1.5", "-3", "1e3" or "inf". Trailing characters
// make it fail, as "1.5x" does.
bool IsNumber(std::string_view s) {
    if (s.empty()) return false;
    std::string text(s);
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

// A number, whole or not, or something that starts like one ("1.5" in a
// whole-number field).
bool LooksNumeric(std::string_view s) {
    // A sign followed by a digit or a dot counts, so "-.5" and "12a" look numeric while "x" and a
    // lone "+" do not. NumberProblem uses this to tell a mistyped number from a name.
    if (s.empty()) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    return i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.');
}

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// An empty result means the register is in range. With 1 and 16, n = 17 gives "register 17 outside
// 1..16".
std::string RegisterProblem(long n, int first, int last) {
    if (n >= first && n <= last) return "";
    return "register " + std::to_string(n) + " outside " + std::to_string(first) + ".." + std::to_string(last);
}

// Problems are tried from most to least specific. For a whole-number field, "1.5" gives "'1.5'
// where a whole number belongs". Text that starts with a quote, or does not look numeric like "x",
// is reported as a name. Anything else, such as "12a", is reported as "'12a' is not a number".
std::string NumberProblem(std::string_view s, bool whole) {
    long v = 0;
    if (whole ? IsWholeNumber(s, &v) : IsNumber(s)) return "";
    if (whole && IsNumber(s)) return Quoted(s) + " where a whole number belongs";
    if (s[0] == '"' || !LooksNumeric(s)) return "a name where a number belongs (" + Quoted(s) + ")";
    return Quoted(s) + " is not a number";
}

// The text must first be a whole number; only then is its range checked. So "x" reports a name,
// not a register problem.
std::string RegisterField(std::string_view s, int first, int last) {
    long v = 0;
    if (!IsWholeNumber(s, &v)) return NumberProblem(s, true);
    return RegisterProblem(v, first, last);
}

// A letter and a register number: "f3".
std::string LetterRegister(std::string_view s, const char* letters) {
    // Only a letter from `letters` followed by at least one character is checked here. The rest
    // must be a whole number in 1..kRegisterCount, so "f3" passes, "f0" reports register 0 and
    // "fx" reports neither number nor register.
    if (s.size() < 2 || !std::strchr(letters, s[0])) return "";
    long v = 0;
    if (!IsWholeNumber(s.substr(1), &v)) return Quoted(s) + " is neither a number nor a register";
    return RegisterProblem(v, 1, kRegisterCount);
}

// A leading register letter wins, so "f3" is read as a register and never as a literal. With
// letters "fib", "s3" falls through to the lowercase test and is reported as neither number nor
// register. An uppercase or symbol start goes to NumberProblem.
std::string SourceField(std::string_view s, const char* letters, bool whole) {
    if (!s.empty() && std::strchr(letters, s[0])) return LetterRegister(s, letters);
    long v = 0;
    if (whole ? IsWholeNumber(s, &v) : IsNumber(s)) return "";
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') return Quoted(s) + " is neither a number nor a register";
    return NumberProblem(s, whole);
}

std::string QuotedField(std::string_view s) {
    // Both ends must be quotes. A single `"` (size 1) is reported as missing its closing quote,
    // not as a fit.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return "";
    long v = 0;
    // Numbers are reported before the unquoted-name case, so `5` gives "a number where a name
    // belongs" while `abc` gives "name 'abc' not in double quotes".
    if (IsWholeNumber(s, &v) || IsNumber(s)) return "a number where a name belongs";
    if (!s.empty() && s.front() == '"') return "text without its closing double quote";
    return "name " + Quoted(s) + " not in double quotes";
}

std::string KeyField(std::string_view s) {
    if (s.empty()) return "a key is missing";
    // Three characters at most. A quoted character is `"a` or `"a"`, '%' may be followed by at
    // most two digits, and a plain code 0..255 fits in three digits.
    if (s.size() > 3) return "unknown key name " + Quoted(s);
    if (s[0] == '"') return s.size() >= 2 ? "" : "unknown key name " + Quoted(s);
    long code = 0;
    // A '%' code must be 0..127 and must be one that ConvertSpecialMacToWinKey maps to a nonzero
    // key.
    if (s[0] == '%') {
        if (IsWholeNumber(s.substr(1), &code) && code >= 0 && code <= 127 &&
            ConvertSpecialMacToWinKey(static_cast<char>(code)) != 0)
            return "";
        return "unknown key name " + Quoted(s);
    }
    if (IsWholeNumber(s, &code) && code >= 0 && code <= 255) return "";
    return "unknown key name " + Quoted(s);
}

std::string CheckField(std::string_view fieldForm, std::string_view s) {
    // `fieldForm` comes in without its '?'. An '=' form must match the text exactly, character for
    // character.
    if (fieldForm[0] == '=') {
        if (s == fieldForm.substr(1)) return "";
        return Quoted(s) + " where " + Quoted(fieldForm.substr(1)) + " belongs";
    }
    switch (fieldForm[0]) {
        case 'r': return RegisterField(s, 1, kRegisterCount);
        // The last allowed register is two below the top, so the named register and the two behind
        // it all exist.
        case '3': return RegisterField(s, 1, kRegisterCount - 2);
        case 'o': {
            long v = 0;
            if (!IsWholeNumber(s, &v)) return NumberProblem(s, true);
            // Zero or any negative number means "none" and is accepted; only a positive number
            // must name a register.
            return v <= 0 ? "" : RegisterProblem(v, 1, kRegisterCount);
        }
        case 'i': return NumberProblem(s, true);
        case 'f': return NumberProblem(s, false);
        case 'x': return SourceField(s, "fib", true);
        case 'y': return SourceField(s, "fibs", true);
        case 'X': return SourceField(s, "fib", false);
        case 'Y': return SourceField(s, "fibs", false);
        case 'L': {
            // Only a register is accepted here; a quoted text for `sets` is matched by its other
            // form, "r,q".
            if (s.size() >= 2 && std::strchr("bfis", s[0])) return LetterRegister(s, "bfis");
            return Quoted(s) + " is neither a quoted text nor a register";
        }
        case 'q': return QuotedField(s);
        case 'n': {
            long v = 0;
            if (s.empty()) return "a name is missing";
            // Any text that is not a number passes, quoted or not, but an empty one does not.
            if (IsWholeNumber(s, &v) || IsNumber(s)) return "a number where a name belongs";
            return "";
        }
        case 'B':
            if (s == "true" || s == "false") return "";
            return Quoted(s) + " is neither true nor false";
        case 'w':
        case 'c':
        case 't':
        // These fields accept any text. A letter this switch does not list is accepted too.
        case '*': return "";
        case 'k': return KeyField(s);
        default: return "";
    }
}

// Splits a form ("r,x?") into the forms of its fields.
std::vector<std::string_view> FormFields(std::string_view form) {
    std::vector<std::string_view> out;
    // An empty form has no fields, which CheckForm treats as "takes no parameters". A form such as
    // "r,x?" yields "r" and "x?".
    if (form.empty()) return out;
    size_t start = 0;
    while (true) {
        size_t comma = form.find(',', start);
        out.push_back(form.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

// Each field's own trailing '?' is the only thing that makes it optional here; a '?' on an earlier
// field does not carry over.
bool Optional(std::string_view fieldForm) { return !fieldForm.empty() && fieldForm.back() == '?'; }
std::string_view Bare(std::string_view fieldForm) { return Optional(fieldForm) ? fieldForm.substr(0, fieldForm.size() - 1) : fieldForm; }
bool TakesRest(std::string_view fieldForm) {
    std::string_view b = Bare(fieldForm);
    // "t" and "*" take everything left, commas included, with or without their '?'.
    return b == "t" || b == "*";
}

// Cuts the next field of a given form out of text from *pos on: a quoted text
// runs to its closing quote (commas inside it included), any other field to
// the next comma. Leaves *pos behind the comma, or at npos after the last
// field.
std::string_view NextField(std::string_view fieldForm, std::string_view text, size_t* pos) {
    const size_t start = *pos;
    size_t end = start;
    const char kind = fieldForm.empty() ? '*' : fieldForm[0];
    // For a quoted q, n or L field the search for the comma starts behind the closing quote. With
    // `"a,b",3` the cut is `"a,b"` and *pos lands on `3`. An unclosed quote runs to the end of the
    // text.
    if ((kind == 'q' || kind == 'n' || kind == 'L') && start < text.size() && text[start] == '"') {
        size_t close = text.find('"', start + 1);
        end = close == std::string_view::npos ? text.size() : close + 1;
    }
    size_t comma = text.find(',', end);
    if (comma == std::string_view::npos) {
        *pos = std::string_view::npos;
        return text.substr(start);
    }
    *pos = comma + 1;
    return text.substr(start, comma - start);
}

// Counts commas outside quotes, plus one, so `1,"a,b",2` counts 3. It is only used to report how
// many fields were given.
size_t CountFields(std::string_view text) {
    size_t n = 1;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) ++n;
    }
    return n;
}

// countFits is false only when the field count is wrong, or when parameters are missing or not
// allowed. KVE_CheckOperands ranks on it.
struct FormResult {
    std::vector<std::string> problems;
    bool countFits = true;
};

// The problems of one form against the text; fields are matched in order,
// a field that takes the rest swallows every field behind it, and so does a
// quoted text in the last place (commas and quotes inside it included).
FormResult CheckForm(std::string_view form, std::string_view text) {
    FormResult r;
    const std::vector<std::string_view> fieldForms = FormFields(form);
    if (text.empty()) {
        // Empty text fits a form with no fields, a form whose first field is optional, or one
        // whose first field takes the rest. Otherwise it fits nothing.
        if (fieldForms.empty() || Optional(fieldForms[0]) || TakesRest(fieldForms[0])) return r;
        r.countFits = false;
        r.problems.push_back("parameters missing");
        return r;
    }
    if (fieldForms.empty()) {
        r.countFits = false;
        r.problems.push_back("takes no parameters");
        return r;
    }
    // Counts the fields that may not be left out; the fields the text supplies must reach this
    // number.
    size_t required = 0;
    for (std::string_view s : fieldForms)
        if (!Optional(s)) ++required;

    std::vector<std::string_view> fields;
    size_t pos = 0;
    // The loop stops early when the text runs out, so a text may give fewer fields than the form
    // as long as `required` is met.
    for (size_t k = 0; k < fieldForms.size() && pos != std::string_view::npos; ++k) {
        const bool last = k + 1 == fieldForms.size();
        // A "q" in the last place takes everything left, so a last quoted text keeps any commas or
        // quotes inside it whole.
        if (TakesRest(fieldForms[k]) || (last && Bare(fieldForms[k]) == "q")) {
            fields.push_back(text.substr(pos));
            pos = std::string_view::npos;
            break;
        }
        fields.push_back(NextField(fieldForms[k], text, &pos));
    }
    // Text left over after the last field form means too many fields. For form "r,r" and text
    // "1,2,3", `pos` still points at "3", so got = 2 + 1 = 3 and the problem reads "wrong number
    // of fields (3, takes 2)". A form such as "i,f?,f?,f?" gives "takes 1 to 4".
    if (pos != std::string_view::npos || fields.size() < required) {
        std::string expect = std::to_string(required);
        if (fieldForms.size() != required) expect += " to " + std::to_string(fieldForms.size());
        const size_t got = pos != std::string_view::npos ? fields.size() + CountFields(text.substr(pos)) : fields.size();
        r.countFits = false;
        r.problems.push_back("wrong number of fields (" + std::to_string(got) + ", takes " + expect + ")");
        return r;
    }
    // Every field is checked even after one fails, so all of its problems are reported together.
    for (size_t k = 0; k < fields.size(); ++k) {
        // An empty optional field keeps its default.
        if (fields[k].empty() && Optional(fieldForms[k])) continue;
        std::string p = CheckField(Bare(fieldForms[k]), fields[k]);
        if (!p.empty()) r.problems.push_back(p);
    }
    return r;
}

std::string_view WithoutLineEnd(const char* parms) {
    // A null text is treated as empty. Trailing CR and LF characters are dropped so that a line
    // kept with its line end checks the same as one without.
    std::string_view s(parms ? parms : "");
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}
}  // namespace

const KVE_OperandForm* KVE_OperandFormAt(int index) {
    // kForms has one row per instruction in gAllInstructions order. Any index outside
    // 0..kInstructionCount-1 has no row.
    if (index < 0 || index >= kInstructionCount) return nullptr;
    return &kForms[index];
}

std::vector<std::string> KVE_CheckOperands(int index, const char* parms) {
    const KVE_OperandForm* row = KVE_OperandFormAt(index);
    // An index with no row reports no problems, as if the text fitted.
    if (!row) return {};
    const std::string_view text = WithoutLineEnd(parms);
    // The forms are split on '|'. A trailing '|' leaves an empty last form, so "f|" accepts either
    // "2.5" or an empty text.
    std::string_view forms(row->forms);
    // The first form that fits ends the check; otherwise the problems of
    // the form that fits best: right number of fields first, then fewest
    // problems, then a form of fields over a single keyword, then the first.
    std::vector<std::string> best;
    int bestRank = -1;
    size_t start = 0;
    while (true) {
        size_t bar = forms.find('|', start);
        std::string_view form = forms.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        FormResult r = CheckForm(form, text);
        // Any form that fits accepts the line, whatever the other forms report.
        if (r.problems.empty()) return {};
        // An empty form only matters for an empty text.
        if (!(form.empty() && !text.empty())) {
            // `form` is never empty here, because an empty form only gets this far with an empty
            // text, and that fits at once. A wrong count costs 1000, each problem 2, and an '='
            // form 1, so on equal terms a field form beats a keyword. For light, text "x" against
            // "=none" ranks 3 and against "i" ranks 2, so the result is "a name where a number
            // belongs ('x')".
            int rank = (r.countFits ? 0 : 1000) + static_cast<int>(r.problems.size()) * 2 + (form[0] == '=' ? 1 : 0);
            // The comparison is strict, so on equal rank the earlier form's problems are kept.
            if (bestRank < 0 || rank < bestRank) {
                best = std::move(r.problems);
                bestRank = rank;
            }
        }
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return best;
}

std::vector<std::string> KVE_CheckOperandsOf(const char* word, const char* parms) {
    if (!word) return {};
    // The first table entry whose name KVE_EqualString matches is checked. A word with no match
    // reports no problems.
    for (int i = 0; i < kInstructionCount; ++i) {
        if (KVE_EqualString(gAllInstructions[i].name, word)) return KVE_CheckOperands(i, parms);
    }
    return {};
}
