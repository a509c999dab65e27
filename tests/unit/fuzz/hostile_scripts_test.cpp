// Hostile scripts through the whole engine: every command word of the
// instruction table with parameter texts drawn from a grammar of nasty
// pieces, mixed with control words and macro calls, compiled and run by the
// real executor and update/draw passes in a hidden window, with a level,
// models and particles in a throw-away game folder. Nothing may crash, hang,
// read or write outside a buffer, or touch a file outside the game folder.
// The generator has a fixed seed: a failure repeats on every run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "headless_player.h"
#include "script/KVE_Scripts.h"
#include "shell/KVE_Frame.h"
#include "shell/KVE_win_types.h"
#include "sound/KVE_Sound.h"
#include "world/KVE_Objects.h"

namespace fs = std::filesystem;

namespace {

// Rounds of generated scripts; each round runs one game script and one
// object script for several passes. Sized to keep the program well under a
// minute with the sanitizers on.
constexpr int kRounds = 300;
constexpr int kLinesPerScript = 60;
constexpr int kPassesPerRound = 4;
constexpr int kParamsPerWord = 12;
constexpr int kMutatedRounds = 300;
constexpr long kMaxObjects = 400;
constexpr unsigned kSeed = 20261212u;

// KVE_FUZZ_SEED and KVE_FUZZ_ROUNDS change the seed and the number of
// rounds for a longer search by hand; the test itself runs the fixed ones.
unsigned EnvOr(const char* name, unsigned fallback) {
    const char* v = std::getenv(name);
    return v && v[0] ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : fallback;
}

int gMessages = 0;
void CountMessage(const char* text) {
    ++gMessages;
    if (std::getenv("KVE_FUZZ_VERBOSE")) std::fprintf(stderr, "> %.200s\n", text);
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The pieces parameter texts are made of.
std::vector<std::string> Pieces() {
    std::vector<std::string> p = {
        "", "0", "17", "-1", "1", "2", "3", "8", "16", "-3", "2147483647", "-2147483648", "99999999999",
        "4294967296", "NaN", "nan", "inf", "-inf", "1e39", "-1e39", "1e-45", "0.5", "-0.0", "3.14159",
        "f0", "f17", "i-3", "s99", "b16", "i0", "f1", "i1", "s1", "b1", "i16", "s16", "f16", "i2", "s2",
        "\"\"", "\"", "\"abc", "\"x\"", "\"a,b\"", "\"%s%n%x%d\"", "\"\\n\\t\\\\\\x\"", "\"\\\"",
        "none", "all", "true", "false", "me", "coll", "clear", "in", "out", "player", "camera",
        ",", ",,,,,,,,",
        "\"../x\"", "\"/etc/passwd\"", "\"Models/../../x\"", "\"..\"", "\"/\"", "\"Data/\"",
        "\"cube\"", "\"box\"", "\"robot\"", "\"checker.png\"", "\"arena/floor.msh\"", "\"arena\"",
        "\"Data/obj.txt\"", "\"Models/cube.wtf\"", "\"fuzz.txt\"", "\"shot.png\"", "\"snd.wav\"",
        "\"red\"", "\"checked\"", "\"badge\"",
    };
    return p;
}

// Long pieces, drawn rarely so that a script stays within its size.
std::vector<std::string> LongPieces() {
    return {"\"" + std::string(470, 'q') + "\"", "\"" + std::string(300, 'w'), std::string(200, '9'),
            "\"" + std::string(120, 'M') + "/" + std::string(120, 'N') + "\"", std::string(300, '\\'),
            "\"" + std::string(250, '\\') + "\""};
}

class HostileScriptGenerator {
public:
    explicit HostileScriptGenerator(unsigned seed) : rng_(seed), pieces_(Pieces()), long_(LongPieces()) {
        for (const std::string& p : pieces_) {
            if (p.empty()) continue;
            if (p[0] == '"') names_.push_back(p);
            else if (std::strchr("fibs", p[0]) && p.size() > 1 && (std::isdigit(static_cast<unsigned char>(p[1])) || p[1] == '-')) registers_.push_back(p);
            else if (std::isdigit(static_cast<unsigned char>(p[0])) || p[0] == '-' || p == "inf" || p == "NaN" || p == "nan") numbers_.push_back(p);
        }
        for (int i = 0; i < kInstructionCount; ++i) words_.push_back(gAllInstructions[i].name);
    }

    std::string Params() {
        switch (rng_() % 4) {
            case 0: return Numbers(1 + static_cast<int>(rng_() % 12));
            case 1: return Pick(names_) + "," + Numbers(static_cast<int>(rng_() % 10));
            case 2: return Pick(registers_) + "," + Numbers(static_cast<int>(rng_() % 4));
            default: return Mixed();
        }
    }

    // Numbers only: the shape most instructions read.
    std::string Numbers(int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            if (i) out += ",";
            out += Pick(numbers_);
        }
        return out;
    }

    std::string Mixed() {
        const int n = static_cast<int>(rng_() % 9);
        std::string out;
        for (int i = 0; i < n; ++i) {
            if (i) out += rng_() % 8 == 0 ? "" : ",";
            out += rng_() % 40 == 0 ? Pick(long_) : Pick(pieces_);
        }
        // Now and then a parameter text up to the line limit.
        if (rng_() % 60 == 0) out += std::string(kScriptLineSize - 20 - (rng_() % 40), ',');
        if (rng_() % 60 == 0) out = std::string(kScriptLineSize + 10, '7');
        return out;
    }

    std::string InstructionLine() {
        std::string line;
        const unsigned r = rng_() % 20;
        if (r == 0) line = "#";
        if (r == 1) line = "##";
        line += Pick(words_);
        line += rng_() % 6 == 0 ? "" : " ";
        line += Params();
        return line;
    }

    std::string ControlLine() {
        // Repeat counts stay small: a script that asks for two billion
        // rounds gets them, which is no fault.
        static const char* const kCounts[] = {"0", "-1", "1", "2", "3", "-2147483648", "x", "f1"};
        static const char* const kIdles[] = {"",    "0",     "0.02", "-1",  "nan", "inf",
                                             "1e39", "-1e39", "0.01", "abc", "0.04"};
        static const char* const kIfs[] = {"i,1,=,2",  "f,1,<,2",   "s,1,=,2", "b,1,!=,2", "i,17,=,1",
                                           "i,-3,>,0", "q,1,=,1",   "i,1,<=>,2", "",        "i",
                                           "i,1",      "f,0,>=,16", "s,99,!=,0", ",,,,"};
        switch (rng_() % 13) {
            case 0: return std::string("if ") + kIfs[rng_() % std::size(kIfs)];
            case 1: return "else";
            case 2: return "endif";
            case 3: return std::string("repeat ") + kCounts[rng_() % std::size(kCounts)];
            case 4: return "endrepeat";
            case 5: return "exitrepeat";
            case 6: return "loop";
            case 7: return "endloop";
            case 8: return "exitloop";
            case 9: return std::string("idle ") + kIdles[rng_() % std::size(kIdles)];
            case 10: return "begin " + MacroName();
            case 11: return "end";
            default: return MacroName();
        }
    }

    std::string Script(int lines) {
        std::string text = "output \"go\"\r";
        // Objects to act on: models, a bone model, a particle system.
        static const char* const kPrelude[] = {"make \"cube\"", "make \"robot\"", "make \"box\"",
                                               "particles 10,1,0.1,1,0,0,0,1,1,1,1", "get \"red\"",
                                               "get \"checked\"", "get none"};
        const int pre = static_cast<int>(rng_() % 4);
        for (int i = 0; i < pre; ++i) text += std::string(kPrelude[rng_() % std::size(kPrelude)]) + "\r";
        for (int i = 0; i < lines; ++i) {
            text += rng_() % 4 == 0 ? ControlLine() : InstructionLine();
            text += rng_() % 30 == 0 ? "\n" : "\r";
        }
        if (text.size() > static_cast<size_t>(kScriptMaxChars)) text.resize(kScriptMaxChars);
        return text;
    }

    unsigned Next() { return rng_(); }

private:
    std::string MacroName() {
        static const char* const kNames[] = {"m1", "m2", "get", "if", "end", "begin"};
        return kNames[rng_() % std::size(kNames)];
    }
    template <class T>
    const T& Pick(const std::vector<T>& v) {
        return v[rng_() % v.size()];
    }

    std::mt19937 rng_;
    std::vector<std::string> pieces_;
    std::vector<std::string> long_;
    std::vector<std::string> words_;
    std::vector<std::string> names_, registers_, numbers_;
};

// Well-formed lines (from the engine's own tests and games) with their
// fields swapped for nasty pieces, dropped, doubled or all left out, after
// a prelude that fills the registers with nasty values, so that the
// register defaults of empty operands are hostile too.
class SeedLineMutator {
public:
    SeedLineMutator(unsigned seed, std::vector<std::string> seeds) : rng_(seed), seeds_(std::move(seeds)) {
        std::vector<std::string> all = Pieces();
        for (const std::string& p : all) {
            if (!p.empty() && p[0] == '"') names_.push_back(p);
            else numbers_.push_back(p);
        }
    }

    std::string Registers() {
        static const char* const kInts[] = {"2147483647", "-2147483648", "0", "-1", "17", "16", "99999"};
        static const char* const kFloats[] = {"nan", "inf", "-inf", "1e38", "-1e38", "0", "1e-45", "-1"};
        std::string out;
        for (int i = 0; i < 6; ++i) {
            const int r = 1 + static_cast<int>(rng_() % 16);
            switch (rng_() % 4) {
                case 0: out += "seti " + std::to_string(r) + "," + kInts[rng_() % std::size(kInts)]; break;
                case 1: out += "setf " + std::to_string(r) + "," + kFloats[rng_() % std::size(kFloats)]; break;
                case 2: out += "setb " + std::to_string(r) + ",true"; break;
                default: out += "sets " + std::to_string(r) + "," + names_[rng_() % names_.size()]; break;
            }
            out += "\r";
        }
        return out;
    }

    std::string Line() {
        const std::string& seed = seeds_[rng_() % seeds_.size()];
        const size_t blank = seed.find(' ');
        const std::string word = seed.substr(0, blank);
        if (blank == std::string::npos || rng_() % 8 == 0) return word;
        std::vector<std::string> fields = Split(seed.substr(blank + 1));
        std::vector<std::string> out;
        for (const std::string& f : fields) {
            switch (rng_() % 8) {
                case 0: break;  // dropped
                case 1: out.push_back(f); out.push_back(f); break;
                case 2: case 3:
                    out.push_back(!f.empty() && f[0] == '"' ? names_[rng_() % names_.size()]
                                                            : numbers_[rng_() % numbers_.size()]);
                    break;
                default: out.push_back(f); break;
            }
        }
        if (rng_() % 6 == 0) out.push_back(numbers_[rng_() % numbers_.size()]);
        std::string line = word + " ";
        for (size_t i = 0; i < out.size(); ++i) line += (i ? "," : "") + out[i];
        return line;
    }

    std::string Script(int lines) {
        std::string text = Registers();
        static const char* const kTargets[] = {"make \"robot\"", "make \"cube\"", "get \"red\"", "player",
                                               "light 2", "bone \"none\""};
        for (int i = 0; i < lines; ++i) {
            if (rng_() % 10 == 0) text += std::string(kTargets[rng_() % std::size(kTargets)]) + "\r";
            if (rng_() % 15 == 0) text += Registers();
            text += Line() + "\r";
        }
        if (text.size() > static_cast<size_t>(kScriptMaxChars)) text.resize(kScriptMaxChars);
        return text;
    }

private:
    // Splits at commas outside double quotes.
    static std::vector<std::string> Split(const std::string& text) {
        std::vector<std::string> out(1);
        bool quoted = false;
        for (char c : text) {
            if (c == '"') quoted = !quoted;
            if (c == ',' && !quoted) {
                out.emplace_back();
                continue;
            }
            out.back() += c;
        }
        return out;
    }

    std::mt19937 rng_;
    std::vector<std::string> seeds_;
    std::vector<std::string> names_, numbers_;
};

std::vector<std::string> SeedLines() {
    std::ifstream in(fs::path(KVE_SOURCE_DIR) / "tests/unit/fuzz/seed_lines.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty()) lines.push_back(l);
    }
    return lines;
}

// A throw-away game folder (a copy of a small game: a level with a floor
// mesh, two models and a texture, plus a model with a bone) as the current
// directory, and the engine started in it as the player starts it, with a
// hidden window and silent sound.
class HostileScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVE_ResetAllState();
        gMessages = 0;
        toConsole = CountMessage;
        toDialog = CountMessage;
        root_ = fs::temp_directory_path() / ("kve_fuzz_" + std::to_string(getpid()));
        fs::remove_all(root_);
        game_ = root_ / "game";
        fs::create_directories(root_);
        fs::copy(fs::path(KVE_SOURCE_DIR) / "tests/e2e/world_scene/game", game_, fs::copy_options::recursive);
        fs::copy_file(fs::path(KVE_TEST_DATA_DIR) / "models/Models/robot.wtf", game_ / "Models/robot.wtf");
        old_ = fs::current_path();
        fs::current_path(game_);
        passwd_ = ReadFile("/etc/passwd");

        ASSERT_TRUE(kvetest::StartHeadlessPlayer());
        RANROT_init(kSeed);
        windowUp_ = true;
    }

    void TearDown() override {
        if (windowUp_) {
            RemoveAllTimedTasks();
            KVE_SoundShutdown();
            KillGLWindow();
            KVE_PlatformQuit();
        }
        fs::current_path(old_);
        KVE_ResetAllState();
        EXPECT_EQ(passwd_, ReadFile("/etc/passwd"));
        EXPECT_FALSE(fs::exists(root_ / "x"));
        fs::remove_all(root_);
    }

    // Runs one text as a game script for a few passes of the update and
    // draw tasks, as the player runs a script file: the record joins the
    // game scripts (a level change frees it with them) and runs its first
    // pass at once. Interpreted: the compiled code is dropped and the text
    // interpreter runs it.
    void RunText(const std::string& text, int passes, bool interpreted = false) {
        DisposeAllGameScripts();
        {
            std::ofstream f(game_ / "Data/fuzz.txt", std::ios::binary | std::ios::trunc);
            f << text;
        }
        KVE_scripter* s = LoadScript("Data/fuzz.txt");
        ASSERT_NE(s, nullptr);
        if (interpreted) RemoveCompiledCodeFromScript(s);
        doIdle = 1;
        ExecuteKVECommandScript(s);
        for (int p = 0; p < passes; ++p) {
            doIdle = 1;
            HandleTimedTasks();
            HandleTimedTasks();
        }
    }

    // An object script that makes objects and gives them the same script
    // doubles the objects every frame, as it asks: the object scripts get no
    // make or clone lines, and many objects send the world back to the level.
    static std::string WithoutCopies(const std::string& text) {
        std::string out;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line, '\r');) {
            const size_t at = line.find_first_not_of('#');
            if (at != std::string::npos && (line.compare(at, 4, "make") == 0 || line.compare(at, 5, "clone") == 0))
                continue;
            out += line + "\r";
        }
        return out;
    }
    void KeepObjectCountDown() {
        if (gBiggestID > kMaxObjects) RunText("level \"arena\"\r", 1);
    }

    fs::path root_, game_, old_;
    std::string passwd_;
    bool windowUp_ = false;
};

TEST_F(HostileScriptTest, GeneratedScriptsRunThroughTheEngine) {
    RunText("level \"arena\"\r", 2);
    HostileScriptGenerator gen(EnvOr("KVE_FUZZ_SEED", kSeed));
    const int rounds = static_cast<int>(EnvOr("KVE_FUZZ_ROUNDS", kRounds));
    const bool verbose = std::getenv("KVE_FUZZ_VERBOSE") != nullptr;
    for (int round = 0; round < rounds; ++round) {
        // The object script the generated lines may attach with script.
        {
            std::ofstream obj(game_ / "Data/obj.txt", std::ios::binary | std::ios::trunc);
            obj << WithoutCopies(gen.Script(kLinesPerScript / 3));
        }
        const std::string text = gen.Script(kLinesPerScript);
        if (verbose) std::fprintf(stderr, "--- round %d\n%s\n", round, text.c_str());
        FindBugsInScript(text.c_str());
        RunText(text, kPassesPerRound, round % 3 == 2);
        KeepObjectCountDown();
        // Now and then the whole world goes and a level comes again.
        if (gen.Next() % 10 == 0) RunText("level \"arena\"\r", 2);
    }
    EXPECT_GT(gMessages, 0);
}

TEST_F(HostileScriptTest, MutatedWellFormedLines) {
    const std::vector<std::string> seeds = SeedLines();
    ASSERT_GT(seeds.size(), 100u);
    RunText("level \"arena\"\r", 2);
    SeedLineMutator gen(EnvOr("KVE_FUZZ_SEED", kSeed), seeds);
    const int rounds = static_cast<int>(EnvOr("KVE_FUZZ_ROUNDS", kMutatedRounds));
    const bool verbose = std::getenv("KVE_FUZZ_VERBOSE") != nullptr;
    for (int round = 0; round < rounds; ++round) {
        {
            std::ofstream obj(game_ / "Data/obj.txt", std::ios::binary | std::ios::trunc);
            obj << WithoutCopies(gen.Script(kLinesPerScript / 3));
        }
        const std::string text = gen.Script(kLinesPerScript);
        if (verbose) std::fprintf(stderr, "--- round %d\n%s\n", round, text.c_str());
        RunText(text, kPassesPerRound, round % 4 == 3);
        KeepObjectCountDown();
    }
    EXPECT_GT(gMessages, 0);
}

TEST_F(HostileScriptTest, EveryWordWithHostileParameters) {
    // Each command word as the only line of a script, run once by the
    // compiled executor with an object selected and then with none, so that
    // every handler sees every kind of operand.
    RunText("level \"arena\"\r", 2);
    HostileScriptGenerator gen(kSeed + 1);
    for (int i = 0; i < kInstructionCount; ++i) {
        for (int k = 0; k < kParamsPerWord; ++k) {
            std::string line = std::string(gAllInstructions[i].name) + " " + gen.Params() + "\r";
            if (k % 2 == 0) line = "make \"robot\"\r" + line;
            RunText(line, 1, k % 5 == 4);
        }
    }
    EXPECT_GT(gMessages, 0);
}

}  // namespace
