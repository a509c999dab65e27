// The importers' buffered line reader and in-place number parsing must read
// exactly what the line-at-a-time reader and the C library read.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "geometry_fixture.h"
#include "models/import_text_reader.h"
#include "world/mesh_text.h"

using TextReaderTest = GeometryTest;

namespace {
std::vector<std::string> LinesOfReadTextLine(const std::string& path) {
    std::vector<std::string> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    char line[kRead1LineSize];
    while (ReadTextLine(f, line)) out.emplace_back(line);
    std::fclose(f);
    return out;
}

std::vector<std::string> LinesOfBufferedReader(const std::string& path, bool twice) {
    std::vector<std::string> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    TextLineReader reader(f);
    std::vector<long> offsets;
    while (char* line = reader.Next()) {
        out.emplace_back(line);
        offsets.push_back(reader.LineOffset());
    }
    if (twice) {
        // A second pass after Rewind gives the same lines again.
        reader.Rewind();
        std::vector<std::string> again;
        while (char* line = reader.Next()) again.emplace_back(line);
        EXPECT_EQ(out, again);
        // Going back to where a line began reads on from that line: the
        // first few lines, one in the middle and the last.
        std::vector<size_t> starts = {0, 1, 2, out.size() / 2, out.size() - 1};
        for (size_t k : starts) {
            if (k >= out.size()) continue;
            reader.SeekToLine(offsets[k]);
            std::vector<std::string> rest;
            while (char* line = reader.Next()) rest.emplace_back(line);
            EXPECT_EQ(std::vector<std::string>(out.begin() + long(k), out.end()), rest) << "from line " << k;
        }
    }
    std::fclose(f);
    return out;
}
}  // namespace

TEST_F(TextReaderTest, LinesAreTheOnesReadTextLineReads) {
    std::mt19937 rng(7);
    // Many lines of random length with every kind of line end, crossing the
    // reader's block ends at varied places.
    std::string mixed;
    const char* ends[] = {"\n", "\r", "\r\n", "\n\n"};
    while (mixed.size() < (size_t(5) << 20)) {
        mixed.append(rng() % 90, char('a' + rng() % 26));
        mixed += ends[rng() % 4];
    }
    mixed += "last line without end";
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"only line ends", "\n\r\n\r"},
        {"no final line end", "v 1 2 3\nf 1 2 3"},
        {"cr lf pairs", "a\r\nb\r\n"},
        {"nul inside a line", std::string("ab\0cd\nef\n", 9)},
        {"513 characters", std::string(513, 'x') + "\nnext\n"},
        {"514 characters", std::string(514, 'y') + "\nnext\n"},
        {"long line at the end", "first\n" + std::string(3000, 'z')},
        {"line over two blocks", "a\n" + std::string(size_t(3) << 20, 'q') + "\rend\n"},
        {"mixed", mixed},
    };
    for (const Case& c : cases) {
        const std::string path = WriteFile("lines.txt", c.content);
        EXPECT_EQ(LinesOfReadTextLine(path), LinesOfBufferedReader(path, true)) << c.name;
    }
}

TEST_F(TextReaderTest, NumbersAreTheOnesTheCLibraryReads) {
    std::vector<std::string> fields = {
        "0", "-0", "+5", ".5", "5.", "-.25", "1.5abc", "12.345678", "16777216", "16777217", "100.000000",
        "0.000000001", "99999999999999999999", "1e3", "1E-3", "1e-50", "1e50", "0x10", "inf", "-nan", "-", ".",
        "abc", "\v7.5", "0.1000000000001", "3.14159265358979", "-123456.789", "0000000000000000000001.5",
        "00000000000000000000.5", "0.0000000000000000001", "123456789012345678.5", "1234567890.123456789",
        "000000000000000012.5", "1.500000000000000000"};
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> any(-1e5, 1e5);
    char buf[64];
    for (int i = 0; i < 20000; ++i) {
        std::snprintf(buf, sizeof(buf), "%.*f", int(rng() % 12), any(rng));
        fields.emplace_back(buf);
    }
    for (const std::string& field : fields) {
        float expected = -1.0f, got = -1.0f;
        const bool expectedOk = ParseFloatField(field, &expected);
        const bool ok = ParseFloatRange(field.data(), field.data() + field.size(), &got);
        ASSERT_EQ(expectedOk, ok) << field;
        if (ok) ASSERT_EQ(0, std::memcmp(&expected, &got, sizeof(float))) << field << ": " << expected << " vs " << got;
        // The same field read from a line, between blanks: the same answer,
        // and the cursor at the end of the field.
        if (field.empty() || field.find_first_of(" \t") != std::string::npos) continue;
        const std::string line = " \t" + field + " 9";
        const char* cursor = line.c_str();
        float inLine = -1.0f;
        ASSERT_EQ(expectedOk, NextFloatField(&cursor, &inLine)) << field;
        if (expectedOk) ASSERT_EQ(0, std::memcmp(&expected, &inLine, sizeof(float))) << field;
        ASSERT_EQ(line.c_str() + 2 + field.size(), cursor) << field;
    }

    // The readers of a reader's lines may look past the line's end: the
    // bytes there are digits, which must not join the number.
    auto inLine = [](const std::string& text) {
        std::vector<char> line(text.begin(), text.end());
        line.push_back('\0');
        line.insert(line.end(), kLineSlack, '7');
        return line;
    };
    for (const std::string& field : fields) {
        if (field.find('\0') != std::string::npos) continue;
        float expected = -1.0f, got = -1.0f;
        const bool expectedOk = ParseFloatRange(field.data(), field.data() + field.size(), &expected);
        std::vector<char> line = inLine(field);
        ASSERT_EQ(expectedOk, ParseFloatRangeInLine(line.data(), line.data() + field.size(), &got)) << field;
        if (expectedOk) {
            ASSERT_EQ(0, std::memcmp(&expected, &got, sizeof(float))) << field;
        }
        if (field.empty() || field.find_first_of(" \t") != std::string::npos) continue;
        line = inLine(" " + field);
        const char* cursor = line.data();
        ASSERT_EQ(expectedOk, NextFloatInLine(&cursor, &got)) << field;
        if (expectedOk) {
            ASSERT_EQ(0, std::memcmp(&expected, &got, sizeof(float))) << field;
        }
        ASSERT_EQ(line.data() + 1 + field.size(), cursor) << field;
    }

    const char* integers[] = {"0",  "42", "-17", "+3", "007", "12/5", "9223372036854775807", "9223372036854775808",
                              "-9223372036854775808", "-99999999999999999999", "", "-", "/3", "\v9", "\f-2x",
                              "999999999999999999", "1000000000000000000", "-9223372036854775809",
                              "000000000000000000000000042", "18446744073709551616", "1", "-12", "123/4",
                              "1234", "12345 6", "123456", "-1234567", "12345678", "123456789", "7/8/9"};
    for (const char* s : integers) {
        char* cEnd = nullptr;
        const long expected = std::strtol(s, &cEnd, 10);
        const char* end = nullptr;
        EXPECT_EQ(expected, ParseLongAt(s, &end)) << s;
        EXPECT_EQ(cEnd - s, end - s) << s;
        // Every length of digit run up to a word and past it.
        std::vector<char> line = inLine(s);
        EXPECT_EQ(expected, ParseLongInLine(line.data(), &end)) << s;
        EXPECT_EQ(cEnd - s, end - line.data()) << s;
    }
}
