// Reading helpers of native model files: header, preview, counted sections.
#include "models/native_reader.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "script/KVE_Scripts.h"

ModelFileReader::~ModelFileReader() {
    if (file) std::fclose(file);
}

bool ModelFileReader::Open(const char* filePath) {
    // The path is kept even when opening fails, so that reports can name the file.
    path = filePath ? filePath : "";
    if (!filePath || !filePath[0]) return false;
    file = std::fopen(filePath, "rb");
    if (!file) return false;
    // The file is measured once, so Remaining and the header's preview check can compare positions
    // with it; a size that cannot be read counts as 0.
    if (std::fseek(file, 0, SEEK_END) == 0) fileSize = std::ftell(file);
    if (fileSize < 0) fileSize = 0;
    std::rewind(file);
    return true;
}

bool ModelFileReader::Next() {
    // The line is cleared first, so after any failed read it holds an empty string. Once set,
    // atEnd stays set, and every later call returns false.
    line[0] = '\0';
    if (atEnd || !file) return false;
    if (Read1Line(file, line) == -1) {
        atEnd = true;
        return line[0] != '\0';  // a last line without its line end still counts
    }
    return true;
}

long ModelFileReader::Remaining() const {
    if (!file || atEnd) return 0;
    long pos = std::ftell(file);
    // A position that cannot be read, or one past the measured size, counts as nothing left.
    if (pos < 0 || pos > fileSize) return 0;
    return fileSize - pos;
}

void ReportBrokenModel(const char* path, const char* why) {
    char msg[kPathSize + 256];
    std::snprintf(msg, sizeof msg, "//Broken model file \"%s\": %s\n", path ? path : "", why);
    OutputToConsole(msg);
}

bool ReadRequiredLine(ModelFileReader& r, const char* what) {
    if (r.Next()) return true;
    char why[160];
    std::snprintf(why, sizeof why, "the file ends before %s", what);
    ReportBrokenModel(r.path, why);
    return false;
}

bool ReadCountLine(ModelFileReader& r, unsigned int* count, const char* what, long minBytes) {
    if (!ReadRequiredLine(r, what)) return false;
    long long value = 0;
    if (std::sscanf(r.line, "%lld", &value) != 1) return true;  // count stays as it was
    // The +1 lets the last record omit its line end. With 100 bytes left and 8 bytes per vertex,
    // at most (100 + 1) / 8 = 12 vertices are accepted.
    if (minBytes < 1) minBytes = 1;
    if (value < 0 || value > (r.Remaining() + 1) / minBytes) {
        char why[160];
        std::snprintf(why, sizeof why, "%s %lld does not match the file", what, value);
        ReportBrokenModel(r.path, why);
        return false;
    }
    *count = static_cast<unsigned int>(value);
    return true;
}

bool ReadSectionCount(ModelFileReader& r, unsigned int* count, const char* section, long minBytes) {
    char what[96];
    std::snprintf(what, sizeof what, "the %s section", section);
    if (!ReadRequiredLine(r, what)) return false;
    std::snprintf(what, sizeof what, "the %s count", section);
    return ReadCountLine(r, count, what, minBytes);
}

// Shows the text of an information line through the dialog channel.
static void ShowModelInfo(const char* text) {
    if (text && text[0]) OutputToDialog(text);
}

int ReadModelFileHeader(ModelFileReader& r) {
    if (!r.Next() || !KVE_EqualString(r.line, "Korvane Mdl")) {
        char msg[kPathSize + 64];
        std::snprintf(msg, sizeof msg, "//Not a Korvane model file: \"%s\"\n", r.path);
        OutputToConsole(msg);
        return 0;
    }
    if (!ReadRequiredLine(r, "the header")) return -1;  // skipped line
    // Author line: "#Author: " then the author.
    if (!ReadRequiredLine(r, "the author line")) return -1;
    // "#Author: " is 9 characters and "#Date: " is 7, so only the text after each prefix is shown,
    // and only when there is some.
    if (std::strlen(r.line) > 9) ShowModelInfo(r.line + 9);
    // Date line: "#Date: " then the date.
    if (!ReadRequiredLine(r, "the date line")) return -1;
    if (std::strlen(r.line) > 7) ShowModelInfo(r.line + 7);

    // Notes: two bytes ("#N") skipped, then everything up to the next "#".
    if (std::fgetc(r.file) == EOF || std::fgetc(r.file) == EOF) {
        ReportBrokenModel(r.path, "the file ends in the header");
        return -1;
    }
    constexpr size_t kNotesKept = 4096;
    char notes[kNotesKept + 1];
    size_t n = 0;
    int c;
    // Only the first 4096 note bytes are kept, but the loop still reads up to the '#', which is
    // put back so that the preview line's format can match it.
    while ((c = std::fgetc(r.file)) != EOF && c != '#') {
        if (n < kNotesKept) notes[n++] = static_cast<char>(c);
    }
    notes[n] = '\0';
    if (c == EOF) {
        ReportBrokenModel(r.path, "the file ends in the notes");
        return -1;
    }
    std::ungetc(c, r.file);
    if (n > 7) ShowModelInfo(notes + 6);

    // Preview: "#PNG: N", the white space after it, then N + 1 bytes.
    long previewLength = 0;
    if (std::fscanf(r.file, "#PNG: %ld", &previewLength) != 1) {
        ReportBrokenModel(r.path, "the preview line is missing");
        return -1;
    }
    while ((c = std::fgetc(r.file)) != EOF && (c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
                                               c == '\v' || c == '\f')) {
    }
    if (c != EOF) std::ungetc(c, r.file);
    long pos = std::ftell(r.file);
    // The preview skip must stay inside the file. With a size of 1000 and a position of 200, a
    // length of up to 799 is accepted, and 799 skips exactly to the end. A length of -1 skips
    // nothing.
    if (previewLength < -1 || pos < 0 || previewLength >= r.fileSize - pos) {
        ReportBrokenModel(r.path, "the preview length runs past the end of the file");
        return -1;
    }
    if (std::fseek(r.file, previewLength + 1, SEEK_CUR) != 0) {
        ReportBrokenModel(r.path, "the preview cannot be skipped");
        return -1;
    }
    return 1;
}

unsigned long SecondsToMilliseconds(float seconds) {
    // The negated test also catches NaN, because every comparison with NaN is false.
    if (!(seconds > 0.0f)) return 0;  // negative, zero and NaN
    // Multiplied in single precision like the stored value: 0.7 s is 700 ms.
    float ms = seconds * 1000.0f;
    // Times at or above 4.0e18 ms, including infinity, return the cap instead of a
    // float-to-integer conversion that could go out of range. For example, 1.5 s gives 1500.
    if (!(ms < 4.0e18f)) return 4000000000000000000UL;
    return static_cast<unsigned long>(ms);
}
