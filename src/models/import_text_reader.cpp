// Buffered line reading and in-place number parsing of the text importers.
#include "models/import_text_reader.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// Large enough that a line rarely crosses a block end; small enough not to
// weigh on the import's peak memory.
constexpr size_t kBlockSize = size_t(1) << 20;

// First CR or LF in [p, end), or end: sixteen bytes at a time where the
// machine compares them at once, else eight.
const char* FindLineEnd(const char* p, const char* end) {
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(w, lf), _mm_cmpeq_epi8(w, cr)));
        if (hit) return p + __builtin_ctz(unsigned(hit));
        p += 16;
    }
#endif
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    while (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        const uint64_t lf = w ^ (kOnes * '\n');
        const uint64_t cr = w ^ (kOnes * '\r');
        const uint64_t hit = ((lf - kOnes) & ~lf & kHighs) | ((cr - kOnes) & ~cr & kHighs);
        if (hit) break;
        p += 8;
    }
    while (p < end && *p != '\n' && *p != '\r') ++p;
    return p;
}

}  // namespace

TextLineReader::TextLineReader(FILE* f) : file_(f), buffer_(kBlockSize + 1 + kLineSlack) { longLine_[0] = '\0'; }

void TextLineReader::Rewind() { SeekToLine(0); }

void TextLineReader::SeekToLine(long offset) {
    pos_ = end_ = 0;
    eof_ = false;
    if (offset > 0 && std::fseek(file_, offset, SEEK_SET) == 0) {
        bufferOffset_ = offset;
    } else {
        std::rewind(file_);
        bufferOffset_ = 0;
    }
}

bool TextLineReader::Fill() {
    if (eof_) return false;
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        bufferOffset_ += long(pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    const size_t room = kBlockSize - end_;
    const size_t got = room ? std::fread(buffer_.data() + end_, 1, room, file_) : 0;
    if (got < room) eof_ = true;
    end_ += got;
    return got > 0;
}

char* TextLineReader::Next() {
    for (;;) {
        char* base = buffer_.data();
        char* start = base + pos_;
        const char* stop = FindLineEnd(start, base + end_);
        lineOffset_ = bufferOffset_ + long(pos_);
        if (stop < base + end_ || (eof_ && pos_ < end_)) {
            // A whole line (or the last one, without a line end).
            size_t len = size_t(stop - start);
            pos_ = size_t(stop - base) + (stop < base + end_ ? 1 : 0);
            if (len > size_t(kRead1LineMax)) len = size_t(kRead1LineMax);
            start[len] = '\0';  // the buffer has one byte to spare at its end
            return start;
        }
        if (eof_) return nullptr;
        if (end_ - pos_ > size_t(kRead1LineMax)) {
            // A line longer than is kept: keep its start, skip the rest.
            std::memcpy(longLine_, start, size_t(kRead1LineMax));
            longLine_[kRead1LineMax] = '\0';
            pos_ = end_;
            for (;;) {
                if (!Fill()) break;
                const char* s = buffer_.data() + pos_;
                const char* e = FindLineEnd(s, buffer_.data() + end_);
                if (e < buffer_.data() + end_) {
                    pos_ = size_t(e - buffer_.data()) + 1;
                    break;
                }
                pos_ = end_;
            }
            return longLine_;
        }
        Fill();
    }
}

namespace {
// strtof of a copy of the field, so that it cannot read past the field's end.
bool StrtofField(const char* start, const char* stop, float* out) {
    std::string field(start, size_t(stop - start));
    char* e = nullptr;
    const float v = std::strtof(field.c_str(), &e);
    if (e == field.c_str() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Adds the run of decimal digits at p to m (m = m * 10^count + run) and
// returns where the run ends; `*count` grows by its length. With `kWide`
// the digits are read eight at a time (p must lie in a reader's line).
template <bool kWide>
const char* AddDigits(const char* p, uint64_t* m, int* count) {
    if (kWide) {
        static const uint64_t kScale[] = {1,      10,      100,      1000,     10000,
                                          100000, 1000000, 10000000, 100000000};
        for (;;) {
            uint64_t run;
            const int n = DigitRun8(p, &run);
            *m = *m * kScale[n] + run;
            *count += n;
            p += n;
            if (n < 8) return p;
        }
    }
    const char* from = p;
    for (; IsDecimalDigit(*p); ++p) *m = *m * 10 + unsigned(*p - '0');
    *count += int(p - from);
    return p;
}

// The float of the decimal digits m with `fraction` of them after the
// point, when it is one read here exactly as strtof reads it; false when
// strtof must read the field. Plain decimals with at most 24 bits of digits
// (after dropping trailing zeros of the fraction) and at most ten fraction
// digits: the quotient of two exact floats, rounded once, which is the
// correctly rounded value strtof gives too.
inline bool ExactDecimal(uint64_t m, int fraction, bool negative, float* out) {
    static const float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    // The same real number with fewer digits divides to the same float, so
    // trailing zeros need dropping only when the digits are too many.
    if (m > (uint64_t(1) << 24) || fraction > 10) {
        while (fraction > 0 && m % 10 == 0) {
            m /= 10;
            --fraction;
        }
        if (m > (uint64_t(1) << 24) || fraction > 10) return false;
    }
    const float v = float(m) / kPow10[fraction];
    *out = negative ? -v : v;
    return true;
}

// The plain decimal at the start of a field, when it is one that is read
// here exactly as strtof reads it; false when strtof must read the field.
// Reads no further than the field's first character that is not part of the
// number (`*end`); with `kWide`, looks at up to eight bytes beyond it.
template <bool kWide>
bool PlainDecimal(const char* start, float* out, const char** end) {
    const char* p = start;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    if (kWide) {
        // The usual shape, "12.345678": a word for the digits on each side
        // of the point.
        uint64_t whole, part;
        const int n = DigitRun8(p, &whole);
        if (n < 8 && p[n] == '.') {
            const int f = DigitRun8(p + n + 1, &part);
            const char* after = p + n + 1 + f;
            if (f < 8 && n + f > 0 && *after != 'e' && *after != 'E' && *after != 'x' && *after != 'X') {
                static const uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
                if (!ExactDecimal(whole * kScale[f] + part, f, negative, out)) return false;
                *end = after;
                return true;
            }
        }
    }
    // Up to 18 digits in all, the digits go straight into m.
    uint64_t m = 0;
    int intCount = 0;
    p = AddDigits<kWide>(p, &m, &intCount);
    int fraction = 0;
    if (*p == '.') p = AddDigits<kWide>(p + 1, &m, &fraction);
    // More digits than m holds: strtof reads the field.
    if (intCount + fraction > 18) return false;
    if ((intCount == 0 && fraction == 0) || *p == 'e' || *p == 'E' || *p == 'x' || *p == 'X') return false;
    if (!ExactDecimal(m, fraction, negative, out)) return false;
    *end = p;
    return true;
}

template <bool kWide>
bool NextFloat(const char** cursor, float* out) {
    // The field's end is looked for after the number: mostly it is there.
    const char* start = SkipBlanks(*cursor);
    if (!*start) {
        *cursor = start;
        return false;
    }
    const char* stop;
    const bool plain = PlainDecimal<kWide>(start, out, &stop);
    if (!plain) stop = start;
    while (*stop && !IsFieldBlank(*stop)) ++stop;
    *cursor = stop;
    return plain || StrtofField(start, stop, out);
}
}  // namespace

bool ParseFloatRange(const char* start, const char* stop, float* out) {
    const char* end;
    return PlainDecimal<false>(start, out, &end) || StrtofField(start, stop, out);
}

bool ParseFloatRangeInLine(const char* start, const char* stop, float* out) {
    const char* end;
    return PlainDecimal<true>(start, out, &end) || StrtofField(start, stop, out);
}

bool NextFloatField(const char** cursor, float* out) { return NextFloat<false>(cursor, out); }

bool NextFloatInLine(const char** cursor, float* out) { return NextFloat<true>(cursor, out); }
