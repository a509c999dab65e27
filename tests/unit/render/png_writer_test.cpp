// The screenshot writer: the PNG CRC-32, the file layout, the row order, and
// a read-back through libpng; and a capture of a real frame.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "render/KVE_Screenshot.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_win_types.h"
#include "player_window.h"
#include "temp_game_folder.h"

namespace {
// Each test writes to shot.png in its own temporary folder, which is removed after the engine's
// teardown.
class PngTest : public kvetest::EngineTest {
protected:
    void SetUp() override {
        kvetest::EngineTest::SetUp();
        ASSERT_TRUE(folder_.Make("kve_png_"));
        path_ = folder_ / "shot.png";
    }
    void TearDown() override {
        kvetest::EngineTest::TearDown();
        folder_.Remove();
    }
    // Returns the file's bytes; a missing file gives an empty vector.
    std::vector<unsigned char> ReadFile() const {
        std::ifstream f(path_, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
    }
    kvetest::TempFolder folder_;
    std::string path_;
};

// PNG stores chunk lengths and CRCs most significant byte first.
uint32_t BE32(const unsigned char* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// An RGBA picture bottom-up whose pixel (x, row from the bottom) encodes both.
std::vector<unsigned char> Gradient(int w, int h) {
    // Bytes wrap at 256, so row 479 is stored with green 223.
    std::vector<unsigned char> px((size_t)w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &px[((size_t)y * w + x) * 4];
            p[0] = (unsigned char)x;
            p[1] = (unsigned char)y;
            p[2] = (unsigned char)(x ^ y);
            p[3] = 200;
        }
    return px;
}
}  // namespace

// The writer's crc must match zlib's crc32, the CRC that PNG uses, on both the IEND chunk type and
// a nine-digit text.
TEST(PngCrc, MatchesThePngCrc) {
    const unsigned char iend[] = {'I', 'E', 'N', 'D'};
    EXPECT_EQ(crc(iend, 4), 0xAE426082u);
    const unsigned char digits[] = "123456789";
    EXPECT_EQ(crc(digits, 9), 0xCBF43926u);
    EXPECT_EQ(crc(digits, 9), (uint32_t)crc32(0, digits, 9));
    EXPECT_EQ(crc_table[1], 0x77073096u);
}

TEST_F(PngTest, LayoutOfA640By480Capture) {
    std::vector<unsigned char> px = Gradient(640, 480);
    ASSERT_TRUE(WritePNGImage(path_.c_str(), px.data(), 640, 480, 0));
    std::vector<unsigned char> f = ReadFile();
    // The smallest valid file is the signature, the 25-byte IHDR chunk, one IDAT header and CRC,
    // and the 12-byte IEND chunk.
    ASSERT_GT(f.size(), 8u + 25 + 12 + 12);
    const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_EQ(std::memcmp(f.data(), sig, 8), 0);
    EXPECT_EQ(BE32(&f[8]), 13u);
    EXPECT_EQ(std::memcmp(&f[12], "IHDR", 4), 0);
    // Width 640 and height 480 as big-endian words, then bit depth 8, colour type 2 (RGB, since
    // alpha is 0) and zero compression, filter and interlace methods.
    const unsigned char ihdr[13] = {0, 0, 2, 0x80, 0, 0, 1, 0xE0, 8, 2, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&f[16], ihdr, 13), 0);
    // The CRC covers the chunk type and its data, 4 + 13 = 17 bytes from offset 12.
    EXPECT_EQ(BE32(&f[29]), crc(&f[12], 17));

    const size_t idatLen = BE32(&f[33]);
    ASSERT_EQ(std::memcmp(&f[37], "IDAT", 4), 0);
    // The file must hold exactly one IDAT chunk: 33 bytes before it, 12 of its own framing, its
    // data, then IEND.
    ASSERT_EQ(f.size(), 33 + 12 + idatLen + 12);
    EXPECT_EQ(BE32(&f[41 + idatLen]), crc(&f[37], idatLen + 4));
    const unsigned char iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(std::memcmp(&f[f.size() - 12], iend, 12), 0);

    // 480 rows of a filter byte and 640 RGB pixels; the first is the top line
    // (the last row read back).
    std::vector<unsigned char> raw(480 * 1921 + 16);
    // The 16 spare bytes let a slightly longer stream reach the length check below instead of
    // failing inside uncompress.
    uLongf rawLen = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawLen, &f[41], idatLen), Z_OK);
    // Each row is 1 filter byte plus 640 * 3 colour bytes, 1921 in all.
    ASSERT_EQ(rawLen, 480u * 1921u);
    for (int row : {0, 1, 479}) {
        const unsigned char* r = &raw[(size_t)row * 1921];
        EXPECT_EQ(r[0], 0);
        // The picture is stored top line first: file row 0 is source row 479, with green 223 and
        // blue 7 ^ 223 = 216 at x = 7.
        const int srcRow = 479 - row;
        EXPECT_EQ(r[1 + 3 * 7 + 0], 7);
        EXPECT_EQ(r[1 + 3 * 7 + 1], (unsigned char)srcRow);
        EXPECT_EQ(r[1 + 3 * 7 + 2], (unsigned char)(7 ^ srcRow));
    }
}

TEST_F(PngTest, LibpngReadsBackTheSamePixelsWithAndWithoutAlpha) {
    // Alpha 0 writes RGB, which libpng expands to an opaque 255 when asked for RGBA; alpha 1 keeps
    // the stored 200.
    for (int alpha : {0, 1}) {
        std::vector<unsigned char> px = Gradient(37, 11);
        ASSERT_TRUE(WritePNGImage(path_.c_str(), px.data(), 37, 11, alpha));
        png_image img;
        std::memset(&img, 0, sizeof img);
        img.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&img, path_.c_str())) << img.message;
        EXPECT_EQ(img.width, 37u);
        EXPECT_EQ(img.height, 11u);
        EXPECT_EQ((img.format & PNG_FORMAT_FLAG_ALPHA) != 0, alpha != 0);
        img.format = PNG_FORMAT_RGBA;
        std::vector<unsigned char> back(PNG_IMAGE_SIZE(img));
        ASSERT_TRUE(png_image_finish_read(&img, nullptr, back.data(), 0, nullptr)) << img.message;
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 37; ++x) {
                // libpng hands rows back top first, so file row y holds source row 10 - y of the
                // 11.
                const unsigned char* want = &px[((size_t)(10 - y) * 37 + x) * 4];
                const unsigned char* got = &back[((size_t)y * 37 + x) * 4];
                ASSERT_EQ(std::memcmp(want, got, 3), 0) << x << "," << y;
                ASSERT_EQ(got[3], alpha ? 200 : 255);
            }
    }
}

TEST_F(PngTest, UncreatableFileIsReportedOnTheConsole) {
    std::vector<unsigned char> px = Gradient(4, 4);
    EXPECT_FALSE(WritePNGImage("/no/such/dir/shot.png", px.data(), 4, 4, 0));
    // The capture size comes from screenRect.
    screenRect = {0, 0, 4, 4};
    // A missing folder, a folder, and a pipe nobody reads (which must not
    // block the game).
    const std::string dir = path_ + ".d";
    const std::string fifo = path_ + ".fifo";
    std::filesystem::create_directory(dir);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& bad : {std::string("/no/such/dir/shot.png"), dir, fifo}) {
        Console().clear();
        // A missing folder, a path that is a folder and a FIFO nobody reads must each fail at
        // once, with the path quoted on the console.
        EXPECT_FALSE(SaveScreenshotToPNG(bad.c_str(), 0, 0, 0)) << bad;
        EXPECT_EQ(Console(), "//Cannot write screenshot: \"" + bad + "\"\n");
    }
    std::filesystem::remove(dir);
    std::filesystem::remove(fifo);
}

TEST_F(PngTest, CaptureOfAFrameHasTheScreenSizeAndTheClearColour) {
    ASSERT_TRUE(PlayerWindow::Open(96, 64));
    // A clear colour of 1, 0.5, 0 reads back as 255, about 128 and 0; green is allowed a few steps
    // for rounding.
    backCol = {1.0f, 0.5f, 0.0f};
    ASSERT_TRUE(SaveScreenshotToPNG(path_.c_str(), 0, 0, 0));

    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, path_.c_str())) << img.message;
    EXPECT_EQ(img.width, 96u);
    EXPECT_EQ(img.height, 64u);
    img.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> back(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, back.data(), 0, nullptr));
    for (size_t i = 0; i < back.size(); i += 3) {
        ASSERT_EQ(back[i], 255);
        ASSERT_NEAR(back[i + 1], 128, 4);
        ASSERT_EQ(back[i + 2], 0);
    }
}
