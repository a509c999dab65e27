// Buffered line reading and in-place field parsing for the text importers.
// Lines end at a CR or a LF (a CR LF pair reads as two lines), keep at most
// kRead1LineMax characters, and a last line without a line end still counts,
// as with ReadTextLine; but the file is read in large blocks and a line is
// handed out where it lies in the block, so that nothing is copied or
// allocated per line or per field.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "KVE.h"

// A line handed out by TextLineReader is followed, after its terminating
// NUL, by at least kLineSlack readable bytes (of no meaning). The "InLine"
// number readers below rely on it: they look at eight bytes at a time and
// may load bytes past a line's end, of which they use none.
constexpr size_t kLineSlack = 16;

class TextLineReader {
public:
    // Reads from f (not closed here) starting at its current position.
    explicit TextLineReader(FILE* f);
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // The next line, NUL-terminated; valid until the next call. Null at the
    // end of the file.
    char* Next();
    // Back to the start of the file.
    void Rewind();
    // Where the line Next() returned last begins in the file, and back to
    // such a place: the next line read is the one that began there.
    long LineOffset() const { return lineOffset_; }
    void SeekToLine(long offset);

private:
    bool Fill();  // keeps the unread part, reads the next block; false when none

    FILE* file_;
    std::vector<char> buffer_;
    size_t pos_ = 0;  // first unread byte
    size_t end_ = 0;  // end of the bytes read
    bool eof_ = false;
    long bufferOffset_ = 0;  // file offset of buffer_[0]
    long lineOffset_ = 0;
    char longLine_[kRead1LineSize + kLineSlack] = {};
};

inline bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
// A field is a run of characters other than blanks (space, tab) inside a
// line. Fields are read where they lie; `*cursor` moves past what was read.
inline bool IsFieldBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    return p;
}
// Start and end of the next field, or false when the line has no more.
inline bool NextField(const char** cursor, const char** start, const char** end) {
    const char* p = SkipBlanks(*cursor);
    if (!*p) {
        *cursor = p;
        return false;
    }
    *start = p;
    while (*p && !IsFieldBlank(*p)) ++p;
    *end = p;
    *cursor = p;
    return true;
}
// The leading number of the next field, as ParseFloatField reads it
// ("%f": the rest of the field is ignored; it must be finite). False when the
// line has no more fields or the field does not begin with a number; the
// cursor is past the field in either case.
bool NextFloatField(const char** cursor, float* out);
// The leading number of the field [start, stop) as strtof reads it, with the
// common plain decimals ("-12.5") read without the C library, to exactly the
// same value. False when the field does not begin with a number or the value
// is not finite.
bool ParseFloatRange(const char* start, const char* stop, float* out);
// strtol (base 10) of a field's text at s, read without the C library. The
// field's own characters only: of the white space strtol skips, a field can
// hold only vertical tabs and form feeds. `*end` as strtol's. Inline: the
// faces of a large model are mostly such numbers.
inline long ParseLongAt(const char* s, const char** end) {
    const char* p = s;
    while (*p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    if (!IsDecimalDigit(*p)) {
        *end = s;
        return 0;
    }
    // Saturates as strtol does. Up to 18 digits cannot reach the limit and
    // need no check.
    const unsigned long limit = negative ? (unsigned long)LONG_MAX + 1ul : (unsigned long)LONG_MAX;
    unsigned long v = 0;
    bool over = false;
    for (int digits = 0; digits < 18 && IsDecimalDigit(*p); ++digits, ++p) v = v * 10 + unsigned(*p - '0');
    for (; IsDecimalDigit(*p); ++p) {
        const unsigned d = unsigned(*p - '0');
        if (over || v > (limit - d) / 10) {
            over = true;
            continue;
        }
        v = v * 10 + d;
    }
    *end = p;
    if (over) return negative ? LONG_MIN : LONG_MAX;
    return negative ? (v == (unsigned long)LONG_MAX + 1ul ? LONG_MIN : -long(v)) : long(v);
}

// How many of the eight bytes at p, from the first, are decimal digits
// (0 to 8), and the value of those digits in `*value`. Reads all eight
// bytes: p must have eight readable bytes (kLineSlack in a reader's line).
// One word is looked at instead of a branch per digit, whose end a number
// of varying length would make the processor mispredict.
inline int DigitRun8(const char* p, uint64_t* value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull, kThrees = 0x3030303030303030ull;
    uint64_t w;
    std::memcpy(&w, p, 8);
    // A byte is a digit when its high half is 3 before and after adding 6.
    // A carry out of a byte goes into the byte after it, which only matters
    // after the first byte that is no digit.
    const uint64_t other = ((w & kHigh) ^ kThrees) | (((w + 0x0606060606060606ull) & kHigh) ^ kThrees);
    const int n = other ? __builtin_ctzll(other) / 8 : 8;
    if (n == 0) {
        *value = 0;
        return 0;
    }
    // The digits' values (no borrow reaches them: only bytes after them can
    // be below '0'), moved to the high end behind leading zeros, then
    // combined pairwise: first digit in the lowest byte.
    uint64_t d = (w - kThrees) << (8 * (8 - n));
    d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFull;
    d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;
    d = (d * 10000 + (d >> 32)) & 0x00000000FFFFFFFFull;
    *value = d;
    return n;
#else
    uint64_t v = 0;
    int n = 0;
    while (n < 8 && IsDecimalDigit(p[n])) v = v * 10 + unsigned(p[n++] - '0');
    *value = v;
    return n;
#endif
}

// ParseLongAt for text with kLineSlack readable bytes after its end (a line
// of TextLineReader): numbers of up to seven digits are read a word at a
// time, others as ParseLongAt reads them.
inline long ParseLongInLine(const char* s, const char** end) {
    const char* p = s;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    uint64_t v;
    const int n = DigitRun8(p, &v);
    if (n == 0 || n == 8) return ParseLongAt(s, end);
    *end = p + n;
    return negative ? -long(v) : long(v);
}
// NextFloatField and ParseFloatRange for a line of TextLineReader (text
// with kLineSlack readable bytes after its end): the same results, the
// digits read a word at a time.
bool NextFloatInLine(const char** cursor, float* out);
bool ParseFloatRangeInLine(const char* start, const char* stop, float* out);

