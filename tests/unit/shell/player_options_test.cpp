// The player's command line and the replay files of --input.
#include <unistd.h>

#include <string>
#include <vector>

#include "shell_fixture.h"

namespace {
struct Parsed {
    int ok;
    KVE_PlayerOptions opt;
    std::string err;
};

// The arguments are taken by value so their strings outlive the parse call that argv points into;
// the program name is prepended as argv[0].
Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "korvane-player");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Parsed p;
    char err[512] = "";
    p.ok = KVE_ParseOptions((int)argv.size(), argv.data(), &p.opt, err, sizeof err);
    p.err = err;
    return p;
}
}  // namespace

TEST(PlayerOptions, AcceptedForms) {
    // Both the "--name value" and "--name=value" forms are mixed here, and the one bare argument
    // becomes the game folder.
    Parsed p = Parse({"--headless", "--fixed-step", "20", "--frames=5", "--seed", "1", "--size", "320x200",
                      "--screenshot", "/tmp/a.png", "game"});
    ASSERT_TRUE(p.ok) << p.err;
    EXPECT_TRUE(p.opt.headless);
    EXPECT_EQ(p.opt.fixedStepMs, 20);
    EXPECT_EQ(p.opt.frames, 5);
    EXPECT_TRUE(p.opt.haveSeed);
    EXPECT_EQ(p.opt.seed, 1u);
    EXPECT_EQ(p.opt.width, 320);
    EXPECT_EQ(p.opt.height, 200);
    EXPECT_STREQ(p.opt.screenshot, "/tmp/a.png");
    EXPECT_STREQ(p.opt.gameFolder, "game");
}

TEST(PlayerOptions, HeadlessDefaultsToVgaAndFilesBecomeAbsolute) {
    // With no --size, a headless run gets 640 by 480, and the relative --sound-out path is made
    // absolute against the working directory.
    Parsed p = Parse({"--headless", "--sound-out", "out.wav"});
    ASSERT_TRUE(p.ok) << p.err;
    EXPECT_EQ(p.opt.width, 640);
    EXPECT_EQ(p.opt.height, 480);
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(p.opt.soundOut), std::string(cwd) + "/out.wav");
    // -1 is what an unset --frames holds, yet the bad-options test shows it is refused as a given
    // value.
    EXPECT_EQ(p.opt.frames, -1);
    EXPECT_FALSE(p.opt.haveSeed);
}

TEST(PlayerOptions, BadOptionsGiveOneClearMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* inMessage;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--frames"}, "needs a value"},
        {{"--frames", "-1"}, "bad frame count"},
        {{"--fixed-step", "0"}, "bad fixed step"},
        {{"--fixed-step", "20ms"}, "bad fixed step"},
        {{"--size", "640"}, "bad size"},
        {{"--size", "0x480"}, "bad size"},
        {{"--seed", "x"}, "bad seed"},
        {{"--headless=yes"}, "takes no value"},
        {{"one", "two"}, "more than one game folder"},
        {{"--vsync", "yes"}, "bad vsync"},
        {{"--vsync"}, "needs a value"},
        {{"--max-fps", "0"}, "bad frame cap"},
        {{"--max-fps", "60fps"}, "bad frame cap"},
        {{"--title", std::string(300, 't')}, "title too long"},
        {{"--fast=1"}, "takes no value"},
        {{"--watch=yes"}, "takes no value"},
        {{"--screenshot-key", "Nope"}, "unknown key 'Nope'"},
        {{"--screenshot-key"}, "needs a value"},
    };
    // Every case must fail, name the problem in its message and keep that message on a single
    // line.
    for (const Case& c : cases) {
        Parsed p = Parse(c.args);
        EXPECT_FALSE(p.ok) << c.args[0];
        EXPECT_NE(p.err.find(c.inMessage), std::string::npos) << p.err;
        EXPECT_EQ(p.err.find('\n'), std::string::npos);
    }
}

TEST(PlayerOptions, WindowOptions) {
    Parsed p = Parse({"--title", "My Game", "--vsync", "off", "--max-fps", "30", "--fast"});
    ASSERT_TRUE(p.ok) << p.err;
    EXPECT_STREQ(p.opt.title, "My Game");
    EXPECT_EQ(p.opt.vsync, 0);
    EXPECT_EQ(p.opt.maxFps, 30);
    EXPECT_TRUE(p.opt.fast);
    // With no arguments at all, the parse still succeeds and fills in the defaults.
    Parsed d = Parse({});
    ASSERT_TRUE(d.ok) << d.err;
    EXPECT_EQ(d.opt.vsync, -1);  // on in a window, off headless
    EXPECT_EQ(d.opt.maxFps, 0);
    EXPECT_FALSE(d.opt.fast);
    // The = form also works for --vsync, and "on" gives 1.
    EXPECT_EQ(Parse({"--vsync=on"}).opt.vsync, 1);
}

TEST(PlayerOptions, AuthoringOptions) {
    // The screenshot key is given by name, so F12 resolves to kVK_F1 + 11; without the option it
    // stays 0.
    Parsed p = Parse({"--watch", "--overlay", "--screenshot-key", "F12"});
    ASSERT_TRUE(p.ok) << p.err;
    EXPECT_TRUE(p.opt.watch);
    EXPECT_TRUE(p.opt.overlay);
    EXPECT_EQ(p.opt.screenshotKey, kVK_F1 + 11);
    Parsed d = Parse({});
    EXPECT_FALSE(d.opt.watch);
    EXPECT_FALSE(d.opt.overlay);
    EXPECT_EQ(d.opt.screenshotKey, 0);
}

TEST(PlayerOptions, WindowTitleIsTheGivenOneOrTheGameFolderName) {
    struct Case {
        const char* given;
        const char* folder;
        const char* title;
    };
    // A non-empty given title wins; otherwise the last part of the folder path is used, ignoring
    // trailing slashes, and a root or empty folder falls back to a fixed default.
    const Case cases[] = {
        {"", "/home/me/games/Coin Room", "Coin Room"},
        {"", "/home/me/games/Coin Room//", "Coin Room"},
        {nullptr, "relative", "relative"},
        {"Given", "/home/me/games/Coin Room", "Given"},
        {"", "/", "Korvane"},
        {"", "", "Korvane"},
    };
    for (const Case& c : cases) {
        char out[64];
        KVE_ChooseWindowTitle(c.given, c.folder, out, sizeof out);
        EXPECT_STREQ(out, c.title) << c.folder;
    }
    // The title is cut to fit the buffer: five bytes hold four characters and the terminator.
    char small[5];
    KVE_ChooseWindowTitle("A long title", "", small, sizeof small);
    EXPECT_STREQ(small, "A lo");
}

TEST(PlayerOptions, BadOptionExitsWithStatusTwo) {
    std::string a0 = "korvane-player", a1 = "--nope";
    char* argv[] = {a0.data(), a1.data()};
    // Both an unknown option and a game folder that does not exist make the player return 2.
    EXPECT_EQ(KVE_PlayerMain(2, argv), 2);
    std::string b1 = "/no/such/game/folder";
    char* argv2[] = {a0.data(), b1.data()};
    EXPECT_EQ(KVE_PlayerMain(2, argv2), 2);
}

// ---------------------------------------------------------------------------
// Input replay
// ---------------------------------------------------------------------------

namespace {
class ReplayTest : public ShellTest {};
}  // namespace

TEST_F(ReplayTest, EventsApplyAtTheStartOfTheirFrame) {
    char err[256] = "";
    // The replay lines read "frame event arguments"; # comments, blank lines, CRLF endings, lines
    // out of frame order and a key name with a space in it are all accepted.
    ASSERT_TRUE(KVE_ParseInputReplay("2 keydown Return\n"
                                     "# a comment\n"
                                     "\n"
                                     "3 keyup Return\r\n"
                                     "1 mousemove 10 20\n"
                                     "4 mousedown left\n"
                                     "5 keydown Left Shift\n"
                                     "6 quit\n",
                                     err, sizeof err))
        << err;
    // A mousemove moves the cursor as soon as its frame is applied, whereas key events show only
    // after a poll.
    KVE_ApplyInputReplay(1);
    Point pt;
    KVE_GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 10);
    EXPECT_EQ(pt.y, 20);
    Poll();
    EXPECT_FALSE(IsKeyDown(kVK_Return));
    KVE_ApplyInputReplay(2);
    Poll();
    EXPECT_TRUE(IsKeyDown(kVK_Return));
    KVE_ApplyInputReplay(3);
    Poll();
    EXPECT_FALSE(IsKeyDown(kVK_Return));
    KVE_ApplyInputReplay(4);
    // Frames 4 and 5 are applied before one poll, so the button and the shift show together.
    KVE_ApplyInputReplay(5);
    Poll();
    EXPECT_TRUE(IsKeyDown(kVK_LButton));
    EXPECT_TRUE(IsKeyDown(kVK_Shift));
    // doIdle is 1 until the quit of frame 6 clears it.
    EXPECT_EQ(doIdle, 1);
    KVE_ApplyInputReplay(6);
    EXPECT_EQ(doIdle, 0);
}

TEST_F(ReplayTest, MalformedLinesAreNamed) {
    struct Case {
        const char* text;
        const char* inMessage;
    };
    // Frames start at 1, so frame 0 is refused, and every error names the bad line.
    const Case cases[] = {
        {"1 keydown Return\nx keydown A\n", "line 2"},
        {"0 keydown A\n", "line 1"},
        {"1 keydown\n", "missing key name"},
        {"1 keydown NoSuchKey\n", "unknown key name"},
        {"1 mousemove 10\n", "mousemove X Y"},
        {"1 mousedown top\n", "left, right or middle"},
        {"1 jump\n", "unknown event 'jump'"},
        {"1 quit now\n", "quit takes nothing more"},
    };
    for (const Case& c : cases) {
        char err[256] = "";
        EXPECT_FALSE(KVE_ParseInputReplay(c.text, err, sizeof err)) << c.text;
        EXPECT_NE(std::string(err).find(c.inMessage), std::string::npos) << err;
    }
    char err[256] = "";
    // A replay file that cannot be opened also fails.
    EXPECT_FALSE(KVE_LoadInputReplay("/no/such/replay.txt", err, sizeof err));
}

// Events listed out of frame order are applied in frame order; the events of
// one frame keep their order in the file, even when other frames' events lie
// between them.
TEST_F(ReplayTest, EventsOfOneFrameKeepTheirFileOrder) {
    char err[256] = "";
    ASSERT_TRUE(KVE_ParseInputReplay("3 keydown Return\n"
                                     "2 mousemove 5 5\n"
                                     "1 keydown Space\n"
                                     "3 keyup Return\n"
                                     "2 mousemove 7 8\n"
                                     "1 keyup Space\n"
                                     "3 keydown Tab\n",
                                     err, sizeof err))
        << err;
    // A press released in the same frame still shows in that frame's poll;
    // the second poll shows where the key was left.
    KVE_ApplyInputReplay(1);
    // The first poll shows the Space press, and the second shows that the key was released.
    Poll();
    Poll();
    EXPECT_FALSE(IsKeyDown(kVK_Space));
    KVE_ApplyInputReplay(2);
    Point pt;
    KVE_GetCursorPos(&pt);
    // Both mousemoves of frame 2 apply in file order, so 7,8 is where the cursor ends.
    EXPECT_EQ(pt.x, 7);
    EXPECT_EQ(pt.y, 8);
    KVE_ApplyInputReplay(3);
    Poll();
    Poll();
    // In frame 3 Return goes down and then up, and Tab goes down after it.
    EXPECT_FALSE(IsKeyDown(kVK_Return));
    EXPECT_TRUE(IsKeyDown(kVK_Tab));
}
