// Reads of a compiled line's parameter text done once, when the line is
// compiled, and handed out while its handler runs.
#include "script/operand_fields.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "script/KVE_Scripts.h"
#include "script/operand_forms.h"

const KVE_LineFields* gRunningLineFields = nullptr;

namespace {
KVE_RunningFieldsScope* gInnermostFieldsScope = nullptr;
}

KVE_RunningFieldsScope::KVE_RunningFieldsScope(const KVE_LineFields* fields)
    : saved_(gRunningLineFields), outer_(gInnermostFieldsScope) {
    gInnermostFieldsScope = this;
    gRunningLineFields = fields;
}

KVE_RunningFieldsScope::~KVE_RunningFieldsScope() {
    gRunningLineFields = saved_;
    gInnermostFieldsScope = outer_;
}

void KVE_RunningFieldsScope::Forget(const KVE_LineFields* p) {
    if (gRunningLineFields == p) gRunningLineFields = nullptr;
    for (KVE_RunningFieldsScope* s = gInnermostFieldsScope; s; s = s->outer_)
        if (s->saved_ == p) s->saved_ = nullptr;
}

void KVE_LineFieldsDeleter::operator()(KVE_LineFields* p) const {
    KVE_RunningFieldsScope::Forget(p);
    delete p;
}

namespace {

// The scan formats of the plain reads, in the order of KVE_Read.
const char* const kFormats[] = {
    "",                                   // kNone
    "%d",                                 // kInt
    "%d,%d",                              // kTwoInts
    "%d,%d,%d",                           // kThreeInts
    "%ld",                                // kLong
    "%f",                                 // kFloat
    "%f,%f,%f",                           // kThreeFloats
    "%f,%f,%f,%f",                        // kFourFloats
    "%f,%f,%f,%f,%f",                     // kFiveFloats
    "%d,%f",                              // kIntFloat
    "%d,%f,%f,%f",                        // kIntThreeFloats
    "%d,%f,%f,%f,%f",                     // kIntFourFloats
    "%d,%c",                              // kIntChar
    "%d,%d,%f,%f,%f,%f",                  // kTextBox
    "%d,%d,%31s",                         // kPoke
    "%d,%d,%63[^\n]",                     // kTeamPoke
    "%f , %f , %f",                       // kPoint
    "%f,%f,%f,%31s",                      // kFacePoint
    "\"%255[^\"]\",%f,%63s",              // kPoseAnim
    "\"%31[^\"]\"",                       // kFontName
    "\"%255[^\"]\",%d",                   // kFontFace
    "%d,\"%1023[^\"]\",\"%1023[^\"]\"",   // kLoadAnim
};
static_assert(sizeof kFormats / sizeof kFormats[0] == static_cast<size_t>(KVE_Read::kLastFormat) + 1,
              "one scan format per plain read");

bool IsFormatRead(KVE_Read r) { return r != KVE_Read::kNone && r <= KVE_Read::kLastFormat; }

// A text field of a scan format, with room for its width.
template <size_t N>
struct Text {
    char buf[N];
};

int* Target(int& v) { return &v; }
long* Target(long& v) { return &v; }
float* Target(float& v) { return &v; }
char* Target(char& v) { return &v; }
template <size_t N>
char* Target(Text<N>& t) {
    return t.buf;
}

KVE_Field Field(int v) {
    KVE_Field f;
    f.kind = 'd';
    f.i = v;
    return f;
}
KVE_Field Field(long v) {
    KVE_Field f;
    f.kind = 'l';
    f.l = v;
    return f;
}
KVE_Field Field(float v) {
    KVE_Field f;
    f.kind = 'f';
    f.f = v;
    return f;
}
KVE_Field Field(char v) {
    KVE_Field f;
    f.kind = 'c';
    f.c = v;
    return f;
}
template <size_t N>
KVE_Field Field(const Text<N>& t) {
    KVE_Field f;
    f.kind = 's';
    f.s = t.buf;
    f.i = std::atoi(t.buf);  // the text as a whole number (the team of teampoke)
    return f;
}

// Scans text with a format whose fields have the types T, as the handler's
// own scan does, and keeps the fields it stored. Returns sscanf's result.
template <typename... T>
int ScanTyped(const char* text, const char* format, KVE_FieldList* out) {
    std::tuple<T...> values{};
    const int r = std::apply([&](auto&... v) { return std::sscanf(text, format, Target(v)...); }, values);
    out->reserve(sizeof...(T));
    int k = 0;
    std::apply([&](const auto&... v) { ((k++ < r ? (out->push_back(Field(v)), 0) : 0), ...); }, values);
    return r;
}

using Scanner = int (*)(const char*, const char*, KVE_FieldList*);

// The field types of each plain read's format, in the order of KVE_Read.
const Scanner kScanners[] = {
    nullptr,                                              // kNone
    ScanTyped<int>,                                       // kInt
    ScanTyped<int, int>,                                  // kTwoInts
    ScanTyped<int, int, int>,                             // kThreeInts
    ScanTyped<long>,                                      // kLong
    ScanTyped<float>,                                     // kFloat
    ScanTyped<float, float, float>,                       // kThreeFloats
    ScanTyped<float, float, float, float>,                // kFourFloats
    ScanTyped<float, float, float, float, float>,         // kFiveFloats
    ScanTyped<int, float>,                                // kIntFloat
    ScanTyped<int, float, float, float>,                  // kIntThreeFloats
    ScanTyped<int, float, float, float, float>,           // kIntFourFloats
    ScanTyped<int, char>,                                 // kIntChar
    ScanTyped<int, int, float, float, float, float>,      // kTextBox
    ScanTyped<int, int, Text<32>>,                        // kPoke
    ScanTyped<int, int, Text<64>>,                        // kTeamPoke
    ScanTyped<float, float, float>,                       // kPoint
    ScanTyped<float, float, float, Text<32>>,             // kFacePoint
    ScanTyped<Text<256>, float, Text<64>>,                // kPoseAnim
    ScanTyped<Text<32>>,                                  // kFontName
    ScanTyped<Text<256>, int>,                            // kFontFace
    ScanTyped<int, Text<1024>, Text<1024>>,               // kLoadAnim
};
static_assert(sizeof kScanners / sizeof kScanners[0] == sizeof kFormats / sizeof kFormats[0],
              "field types for every scan format");

KVE_Field TextField(std::string s) {
    KVE_Field f;
    f.kind = 's';
    f.s = std::move(s);
    return f;
}

// Does one read of the operand-forms row on the text at `at`.
void DecodeRead(KVE_Read recipe, const char* parms, KVE_LineFields* out) {
    const char* at = parms;
    KVE_Read read = recipe;
    switch (recipe) {
        case KVE_Read::kIntCharAfterComma: read = KVE_Read::kIntChar; break;
        case KVE_Read::kQuotedNameAfterComma: read = KVE_Read::kQuotedName; break;
        case KVE_Read::kWordAfterComma: read = KVE_Read::kWord; break;
        default: break;
    }
    if (read != recipe) {
        const char* comma = std::strchr(parms, ',');
        if (!comma) return;  // the handler reads nothing behind a comma
        at = comma + 1;
    }
    KVE_FieldRead r;
    r.read = read;
    r.at = at;
    const size_t room = std::strlen(at) + 1;
    if (IsFormatRead(read)) {
        r.count = kScanners[static_cast<int>(read)](at, kFormats[static_cast<int>(read)], &r.fields);
    } else if (read == KVE_Read::kQuotedName) {
        std::vector<char> name(room, '\0');
        int n = 0;
        r.count = KVE_ScanQuotedNameInText(at, name.data(), room, &n);
        r.fields.push_back(TextField(name.data()));
        KVE_Field number;
        number.kind = 'd';
        number.i = n;
        r.fields.push_back(number);
    } else if (read == KVE_Read::kNameOrText) {
        std::vector<char> text(room, '\0');
        KVE_ScanNameOrTextInText(at, text.data(), room);
        r.fields.push_back(TextField(text.data()));
    } else if (read == KVE_Read::kWord) {
        std::string word(at);
        while (!word.empty() && (word.back() == '\r' || word.back() == '\n')) word.pop_back();
        r.fields.push_back(TextField(std::move(word)));
    } else if (read == KVE_Read::kKey) {
        KVE_Field vk, reg, mode;
        vk.kind = reg.kind = 'd';
        mode.kind = 'c';
        reg.i = 1;
        mode.c = 'h';
        KVE_ReadKeyOperands(at, &vk.i, &reg.i, &mode.c);
        r.fields = {vk, reg, mode};
    } else if (read == KVE_Read::kParticleFields) {
        KVE_ReadParticleFields(at, &r);
    } else if (read == KVE_Read::kQuotedFile) {
        KVE_ReadQuotedFileOperands(at, &r);
    } else {
        return;
    }
    if (out->count < KVE_LineFields::kMaxReads) out->reads[out->count++] = std::move(r);
}

}  // namespace

const char* KVE_ReadFormat(KVE_Read read) { return IsFormatRead(read) ? kFormats[static_cast<int>(read)] : ""; }

KVE_LineFields* KVE_DecodeFields(int index, const char* parms) {
    const KVE_OperandForm* row = KVE_OperandFormAt(index);
    if (!row || !parms || row->reads[0] == KVE_Read::kNone) return nullptr;
    // The readers read this text itself, whatever line runs now.
    KVE_RunningFieldsScope none(nullptr);
    KVE_LineFields* fields = new KVE_LineFields();
    for (KVE_Read recipe : row->reads)
        if (recipe != KVE_Read::kNone) DecodeRead(recipe, parms, fields);
    return fields;
}

namespace kve_fields_detail {
int Copy(const KVE_FieldRead& r, const Out* outs, int n) {
    const int stored = r.count < n ? r.count : n;
    for (int k = 0; k < stored && k < static_cast<int>(r.fields.size()); ++k) {
        const KVE_Field& f = r.fields[k];
        const Out& o = outs[k];
        switch (f.kind) {
            case 'd': assert(o.type == 'd'); if (o.type == 'd') *static_cast<int*>(o.p) = f.i; break;
            case 'l': assert(o.type == 'l'); if (o.type == 'l') *static_cast<long*>(o.p) = f.l; break;
            case 'f': assert(o.type == 'f'); if (o.type == 'f') *static_cast<float*>(o.p) = f.f; break;
            case 'c': assert(o.type == 'c'); if (o.type == 'c') *static_cast<char*>(o.p) = f.c; break;
            case 's':
                // The text is no longer than the format's width, which the
                // handler's buffer holds.
                assert(o.type == 'c');
                if (o.type == 'c') std::memcpy(o.p, f.s.c_str(), f.s.size() + 1);
                break;
            default: break;
        }
    }
    return r.count;
}
}  // namespace kve_fields_detail
