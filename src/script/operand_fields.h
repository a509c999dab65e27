// Fields read once: when a line is compiled, the reads its handler makes of
// the parameter text (as listed by the instruction's operand-forms row) are
// done then and kept with the line. While the line's handler runs, every
// reader below hands out the kept result instead of scanning the text again;
// called on any other text (the text interpreter, a text built at run time)
// the same reader scans the text as it always did.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "script/KVE_Scripts.h"
#include "world/record_pool.h"

// The reads a handler makes. The plain ones are scan formats, read from the
// start of the parameter text; the others are readers of their own.
enum class KVE_Read : unsigned char {
    kNone,
    kInt,              // "%d"
    kTwoInts,          // "%d,%d"
    kThreeInts,        // "%d,%d,%d"
    kLong,             // "%ld"
    kFloat,            // "%f"
    kThreeFloats,      // "%f,%f,%f"
    kFourFloats,       // "%f,%f,%f,%f"
    kFiveFloats,       // "%f,%f,%f,%f,%f"
    kIntFloat,         // "%d,%f"
    kIntThreeFloats,   // "%d,%f,%f,%f"
    kIntFourFloats,    // "%d,%f,%f,%f,%f"
    kIntChar,          // "%d,%c"
    kTextBox,          // "%d,%d,%f,%f,%f,%f"
    kPoke,             // "%d,%d,%31s"
    kTeamPoke,         // "%d,%d,%63[^\n]"
    kPoint,            // "%f , %f , %f"
    kFacePoint,        // "%f,%f,%f,%31s"
    kPoseAnim,         // "\"%255[^\"]\",%f,%63s"
    kFontName,         // "\"%31[^\"]\""
    kFontFace,         // "\"%255[^\"]\",%d"
    kLoadAnim,         // "%d,\"%1023[^\"]\",\"%1023[^\"]\""
    kLastFormat = kLoadAnim,
    kQuotedName,       // KVE_ScanQuotedName
    kNameOrText,       // KVE_ScanNameOrText
    kWord,             // KVE_IsWord: the text as one keyword
    kKey,              // key: the key field, register and mode
    kParticleFields,   // particles / partinfo: the thirteen fields
    kQuotedFile,       // readtext / open / read: the quoted text, register and mode
    // The same reads of the text behind the first comma.
    kIntCharAfterComma,
    kQuotedNameAfterComma,
    kWordAfterComma,
};

// One field as read.
struct KVE_Field {
    char kind = 0;  // 'd' int, 'l' long, 'f' float, 'c' char, 's' text
    int i = 0;      // kind 'd'; for a text, the text read as by atoi
    long l = 0;
    float f = 0;
    double d = 0;
    char c = 0;
    std::string s;
};

// The fields of one read; they lie with those of the other lines' reads.
using KVE_FieldList = std::vector<KVE_Field, KVE_PieceAllocator<KVE_Field>>;

// One read of a compiled line's text.
struct KVE_FieldRead {
    KVE_Read read = KVE_Read::kNone;  // the reader (never an "after comma" form)
    const char* at = nullptr;         // where in the line's text it read
    int count = 0;                    // what the reader returned
    KVE_FieldList fields;
};

// The reads of one compiled line.
struct KVE_LineFields {
    static constexpr int kMaxReads = 3;  // the reads of one operand-forms row
    int count = 0;  // first: a look-up reads it with the first read
    KVE_FieldRead reads[kMaxReads];
    KVE_POOLED_RECORD;
};

// The reads listed for instruction `index` of gAllInstructions, done on a
// compiled line's parameter text; null when the row lists none.
KVE_LineFields* KVE_DecodeFields(int index, const char* parms);

// The reads of the line whose handler runs now (set by the executor around
// the call), or null.
extern const KVE_LineFields* gRunningLineFields;

// Makes `fields` the running line's reads for the life of the object. The
// scopes open at a time form a chain, so that reads freed while a handler
// runs (its script refreshed or torn down) are forgotten by every scope that
// would bring them back.
class KVE_RunningFieldsScope {
public:
    explicit KVE_RunningFieldsScope(const KVE_LineFields* fields);
    ~KVE_RunningFieldsScope();
    KVE_RunningFieldsScope(const KVE_RunningFieldsScope&) = delete;
    KVE_RunningFieldsScope& operator=(const KVE_RunningFieldsScope&) = delete;
    // The reads p are being freed: no scope may hand them out again.
    static void Forget(const KVE_LineFields* p);

private:
    const KVE_LineFields* saved_;
    KVE_RunningFieldsScope* outer_;
};

// The kept read `read` of the text at `at`, when the running line has one.
inline const KVE_FieldRead* KVE_FindRead(const char* at, KVE_Read read) {
    const KVE_LineFields* f = gRunningLineFields;
    if (!f || !at) return nullptr;
    for (int k = 0; k < f->count; ++k)
        if (f->reads[k].at == at && f->reads[k].read == read) return &f->reads[k];
    return nullptr;
}

// The scan format of a plain read.
const char* KVE_ReadFormat(KVE_Read read);

// The quoted-name and name-or-text readers done on the text itself (what
// KVE_ScanQuotedName and KVE_ScanNameOrText do when no kept read applies).
int KVE_ScanQuotedNameInText(const char* parms, char* name, size_t nameSize, int* n);
void KVE_ScanNameOrTextInText(const char* parms, char* out, size_t size);

// Reads of their own, done on text; they live with their handlers.
// key: the virtual key of the key field (-1 when it names none), and the
// register number and mode letter behind it as far as they are given.
void KVE_ReadKeyOperands(const char* parms, int* vk, int* reg, char* mode);
// particles / partinfo: each of the thirteen fields as text, as a number
// and as a whole number.
void KVE_ReadParticleFields(const char* parms, KVE_FieldRead* out);
// readtext / open / read: the quoted text (count 0 when there is none), the
// register behind it and the mode word.
void KVE_ReadQuotedFileOperands(const char* parms, KVE_FieldRead* out);

namespace kve_fields_detail {
struct Out {
    char type;  // 'd' int*, 'l' long*, 'f' float*, 'c' char* (a character or a text)
    void* p;
};
inline Out MakeOut(int* p) { return {'d', p}; }
inline Out MakeOut(long* p) { return {'l', p}; }
inline Out MakeOut(float* p) { return {'f', p}; }
inline Out MakeOut(char* p) { return {'c', p}; }
// Stores the kept fields into the outputs as the scan would have; returns
// the scan's result.
int Copy(const KVE_FieldRead& r, const Out* outs, int n);
}  // namespace kve_fields_detail

// A plain read of parms: the kept result while parms is the running line's
// text, else the scan itself. Returns what sscanf returns (0 for null parms).
template <typename... T>
int KVE_Scan(const char* parms, KVE_Read read, T*... out) {
    if (const KVE_FieldRead* r = KVE_FindRead(parms, read)) {
        const kve_fields_detail::Out outs[] = {kve_fields_detail::MakeOut(out)...};
        return kve_fields_detail::Copy(*r, outs, static_cast<int>(sizeof...(T)));
    }
    if (!parms) return 0;
    return std::sscanf(parms, KVE_ReadFormat(read), out...);
}
