// Textures: PNG, JPEG, BMP and TGA loading into the cache, missing and
// unreadable files, and frame animations.
#include <GL/gl.h>
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include <filesystem>

#include "geometry_fixture.h"
#include "gl_window.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"

namespace fs = std::filesystem;

class TextureTest : public GeometryTest {
protected:
    void SetUp() override {
        GeometryTest::SetUp();
        if (!kvetest::MakeGLWindowCurrent(64, 64)) GTEST_SKIP() << kvetest::GLWindowError();
    }
    void TearDown() override {
        GeometryTest::TearDown();  // frees the textures while the context is current
    }
    void CopyFixture(const std::string& fixture, const std::string& name) {
        fs::create_directories(fs::path(scratch + name).parent_path());
        fs::copy_file(Fixture(fixture), scratch + name, fs::copy_options::overwrite_existing);
    }
    static unsigned CacheSize() {
        unsigned n = 0;
        for (textureFile* t = baseTexture.next; t; t = t->next) ++n;
        return n;
    }
    // The RGBA texels of level 0 of a texture.
    static std::vector<unsigned char> Texels(unsigned int tex, int w, int h) {
        std::vector<unsigned char> px(size_t(w) * h * 4);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
};

TEST_F(TextureTest, LoadtexCachesANameOnceQuotedOrNot) {
    CopyFixture("tex.png", "pics/tex.png");
    char quoted[] = "\"pics/tex.png\"";
    char plain[] = "pics/tex.png";
    kveinstr_loadtex(quoted, nullptr);
    kveinstr_loadtex(plain, nullptr);
    EXPECT_EQ(1u, CacheSize());
    const unsigned int tex = GetTextureByName("pics/tex.png");
    EXPECT_NE(0u, tex);
    EXPECT_EQ(1, gSwapTextureV);
    EXPECT_EQ(0u, GetTextureByName("Pics/tex.png"));  // exact names only
    // Rows stay top to bottom; the picture's own alpha is kept.
    std::vector<unsigned char> px = Texels(tex, 2, 2);
    EXPECT_EQ(255, px[0]);      // top left red
    EXPECT_EQ(128, px[7]);      // top right alpha
    EXPECT_EQ(255, px[10]);     // bottom left blue
    EXPECT_EQ(0, px[15]);       // bottom right alpha 0
    EXPECT_TRUE(console.empty());
}

TEST_F(TextureTest, MissingAndUnreadablePicturesHaveTheirOwnMessages) {
    char missing[] = "\"nothing.png\"";
    kveinstr_loadtex(missing, nullptr);
    EXPECT_TRUE(ConsoleHas("// Load failed: " + scratch + "nothing.png\n"));
    char buffer[kResultBufferSize] = "loadtex";
    kveinstr_loadtex(missing, buffer);
    EXPECT_EQ("loadtex// Load failed: " + scratch + "nothing.png", std::string(buffer));

    struct Case {
        const char* name;
        std::string bytes;
    } broken[] = {
        {"empty.png", ""},
        {"text.png", "not a picture at all"},
        {"cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0", 18)},
        {"huge.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\x7f\xff\xff\xff\x7f\xff\xff\xff\x08\x06\0\0\0", 29)},
        {"cut.jpg", std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11)},
        {"cut.bmp", std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0", 14)},
        // A TGA header announcing 65535 x 65535 pixels and no data: refused
        // without asking for 16 GiB first.
        {"huge.tga", std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\xff\xff\xff\xff\x20\x08", 18)},
    };
    for (const Case& c : broken) {
        console.clear();
        WriteFile(c.name, c.bytes);
        char parms[64];
        KVE_CopyString(parms, c.name);
        kveinstr_loadtex(parms, nullptr);
        EXPECT_TRUE(ConsoleHas("// Not a readable picture: " + scratch + c.name + "\n")) << c.name;
        EXPECT_FALSE(ConsoleHas("// Load failed: ")) << c.name;
        EXPECT_EQ(0u, GetTextureByName(c.name)) << c.name;
    }
    char result[kResultBufferSize] = "loadtex";
    char parms[] = "\"text.png\"";
    kveinstr_loadtex(parms, result);
    EXPECT_EQ("loadtex// Not a readable picture: " + scratch + "text.png", std::string(result));
    EXPECT_EQ(0u, CacheSize());
}

namespace {
// A 32 x 32 picture of four 16 x 16 quarters (whole blocks for JPEG): red,
// green (top), blue, white half transparent (bottom).
constexpr int kQuadSide = 32;
const unsigned char kQuarters[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}};

int Quarter(int x, int y) { return (y < kQuadSide / 2 ? 0 : 2) + (x < kQuadSide / 2 ? 0 : 1); }

SDL_Surface* MakeQuad() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kQuadSide, kQuadSide, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < kQuadSide; ++y)
        for (int x = 0; x < kQuadSide; ++x)
            std::memcpy((unsigned char*)s->pixels + y * s->pitch + x * 4, kQuarters[Quarter(x, y)], 4);
    return s;
}

// An uncompressed 32-bit TGA (rows stored top first) of the same picture.
std::string QuadTGA() {
    std::string t("\0\0\x02\0\0\0\0\0\0\0\0\0", 12);
    t += {char(kQuadSide), 0, char(kQuadSide), 0, 0x20, 0x28};
    for (int y = 0; y < kQuadSide; ++y)
        for (int x = 0; x < kQuadSide; ++x) {
            const unsigned char* c = kQuarters[Quarter(x, y)];
            t += {char(c[2]), char(c[1]), char(c[0]), char(c[3])};
        }
    return t;
}
}  // namespace

TEST_F(TextureTest, OtherPictureFormatsLoadByTheirContent) {
    SDL_Surface* quad = MakeQuad();
    ASSERT_EQ(0, SDL_SaveBMP(quad, (scratch + "quad.bmp").c_str())) << SDL_GetError();
    ASSERT_EQ(0, IMG_SaveJPG(quad, (scratch + "quad.jpg").c_str(), 100)) << IMG_GetError();
    SDL_FreeSurface(quad);
    WriteFile("quad.tga", QuadTGA());
    // A JPEG under a .png name is still read by its content.
    fs::copy_file(scratch + "quad.jpg", scratch + "photo.png");

    struct Case {
        const char* name;
        int tolerance;  // JPEG is lossy
        bool alpha;     // the picture's alpha is kept
    } cases[] = {{"quad.bmp", 0, true}, {"quad.tga", 0, true}, {"quad.jpg", 8, false}, {"photo.png", 8, false}};
    for (const Case& c : cases) {
        gSwapTextureV = 0;
        char parms[64];
        KVE_CopyString(parms, c.name);
        kveinstr_loadtex(parms, nullptr);
        const unsigned int tex = GetTextureByName(c.name);
        ASSERT_NE(0u, tex) << c.name;
        EXPECT_EQ(1, gSwapTextureV) << c.name;
        std::vector<unsigned char> px = Texels(tex, kQuadSide, kQuadSide);
        // The middle of each quarter, rows top to bottom.
        for (int q = 0; q < 4; ++q) {
            const int x = (q % 2) * 16 + 8, y = (q / 2) * 16 + 8;
            const unsigned char* got = &px[(size_t(y) * kQuadSide + x) * 4];
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(kQuarters[q][k], got[k], c.tolerance) << c.name << " quarter " << q;
            EXPECT_EQ(c.alpha ? kQuarters[q][3] : 255, got[3]) << c.name << " quarter " << q;
        }
    }
    EXPECT_TRUE(console.empty());

    // Animation frames of other formats, where no PNG frame is there.
    WriteFile("anims/jpg/info.txt", "2\n100\nf\n");
    fs::copy_file(scratch + "quad.jpg", scratch + "anims/jpg/f 01.jpg");
    fs::copy_file(scratch + "quad.tga", scratch + "anims/jpg/f 02.tga");
    char anim[] = "3,\"anims/jpg\",\"x\"";
    kveinstr_loadanim(anim, nullptr);
    EXPECT_EQ(1, gTextureAnimations[2].isAnim);
    EXPECT_NE(0u, gTextureAnimations[2].textures[0]);
    EXPECT_NE(0u, gTextureAnimations[2].textures[1]);
}

TEST_F(TextureTest, ReloadReadsTheChangedFileIntoTheSameTexture) {
    CopyFixture("tex.png", "pics/t.png");
    char parms[] = "pics/t.png";
    kveinstr_loadtex(parms, nullptr);
    const unsigned int tex = GetTextureByName("pics/t.png");
    ASSERT_NE(0u, tex);
    CopyFixture("rgb.png", "pics/t.png");
    EXPECT_EQ(1, ReloadCachedTexture("pics/t.png"));
    EXPECT_EQ(tex, GetTextureByName("pics/t.png"));
    EXPECT_EQ(1u, CacheSize());
    EXPECT_EQ(30, Texels(tex, 1, 1)[0]);  // the new picture, 1 x 1

    // A broken save keeps the picture there was, and says so.
    WriteFile("pics/t.png", "half a picture");
    EXPECT_EQ(0, ReloadCachedTexture("pics/t.png"));
    EXPECT_TRUE(ConsoleHas("// Not a readable picture: " + scratch + "pics/t.png\n"));
    EXPECT_EQ(30, Texels(tex, 1, 1)[0]);
    // A picture that was never loaded is not loaded now.
    CopyFixture("tex.png", "pics/other.png");
    EXPECT_EQ(0, ReloadCachedTexture("pics/other.png"));
    EXPECT_EQ(1u, CacheSize());
}

TEST_F(TextureTest, AnimationFramesFromAFolder) {
    // 40 frames announced at 50 ms, 12 present: 32 slots, duration 2000.
    WriteFile("anims/walk/info.txt", "40\r\n50\r\nwalk\r\n");
    for (int k = 1; k <= 12; ++k) {
        char name[64];
        std::snprintf(name, sizeof(name), "anims/walk/walk %02d.png", k);
        CopyFixture(k % 2 ? "rgb.png" : "tex.png", name);
    }
    char parms[] = "1,\"anims/walk\",\"unused\"";
    kveinstr_loadanim(parms, nullptr);
    const animatedTexture& a = gTextureAnimations[0];
    EXPECT_EQ(1, a.isAnim);
    EXPECT_EQ(32, a.numFrames);
    EXPECT_EQ(50, a.sampleRate);
    EXPECT_EQ(2000u, a.duration);
    for (int k = 0; k < 12; ++k) EXPECT_NE(0u, a.textures[k]) << k;
    for (int k = 12; k < 32; ++k) EXPECT_EQ(0u, a.textures[k]) << k;
    // A frame without alpha gets (R + G + B) / 3.
    std::vector<unsigned char> px = Texels(a.textures[0], 1, 1);
    EXPECT_EQ(30, px[0]);
    EXPECT_EQ(60, px[3]);
    // A frame with alpha keeps it.
    px = Texels(a.textures[1], 2, 2);
    EXPECT_EQ(128, px[7]);

    // Loading the slot again replaces the frames.
    const unsigned int old = a.textures[0];
    kveinstr_loadanim(parms, nullptr);
    EXPECT_EQ(1, a.isAnim);
    EXPECT_FALSE(glIsTexture(old) && old != a.textures[0] && old != a.textures[1] && old != a.textures[2] &&
                 old != a.textures[3]);
}

TEST_F(TextureTest, AnimationSlotsAndFoldersWithoutDescription) {
    fs::create_directories(scratch + "anims/empty");
    for (const char* p : {"0,\"anims/empty\",\"x\"", "17,\"anims/empty\",\"x\"", "1,\"anims/empty\",\"x\""}) {
        char parms[64];
        KVE_CopyString(parms, p);
        kveinstr_loadanim(parms, nullptr);
    }
    EXPECT_EQ(0, gTextureAnimations[0].isAnim);
    for (int s = 1; s < kNumTextureAnimations; ++s) EXPECT_EQ(0, gTextureAnimations[s].isAnim);
    // A frame time of 0 is not kept (it would divide by zero when shown).
    WriteFile("anims/zero/info.txt", "2\n0\nf\n");
    char parms[] = "2,\"anims/zero\",\"x\"";
    kveinstr_loadanim(parms, nullptr);
    EXPECT_GT(gTextureAnimations[1].sampleRate, 0);
}
