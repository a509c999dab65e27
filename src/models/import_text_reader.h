// Buffered line reading and in-place field parsing for the text importers.
// Lines end at a CR or a LF (a CR LF pair reads as two lines), keep at most
// kRead1LineMax characters, and a last line without a line end still counts,
// as with ReadTextLine; but the file is read in large blocks and a line is
// handed out where it lies in the block, so that nothing is copied or
// allocated per line or per field.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "KVE.h"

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
    char longLine_[kRead1LineSize];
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

