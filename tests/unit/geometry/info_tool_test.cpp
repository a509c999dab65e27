// The korvane-info program over the fixtures: figures per file, messages,
// and its exit status.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "geometry_fixture.h"

namespace {
struct Result {
    std::string out;
    // Stays -1 when popen fails or the shell did not exit normally; otherwise it holds the exit
    // code.
    int status = -1;
};

// Runs korvane-info; with a folder, in that folder (the game folder whose
// files the models may name).
Result RunInfo(const std::string& args, const std::string& folder = "") {
    Result r;
    // The cd runs in the shell before the tool, so relative names in args resolve against folder;
    // if cd fails, the tool never runs and the status is the cd's.
    const std::string cd = folder.empty() ? "" : "cd '" + folder + "' && ";
    // 2>&1 sends error messages into the same pipe, so out holds both streams. Args go to the
    // shell as they are, so callers single-quote each file name.
    const std::string cmd = cd + std::string(KVE_BINARY_DIR) + "/src/korvane-info " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The block of lines the tool printed for one file.
std::string Block(const std::string& out, const std::string& file) {
    // The block starts at the first line "file: NAME"; a name the tool never reported gives "",
    // which the missing-file check relies on.
    size_t a = out.find("file: " + file + "\n");
    if (a == std::string::npos) return "";
    size_t b = out.find("\n\n", a);
    // The block ends at the first blank line and keeps its own last newline. With out "file: a\nx:
    // 1\n\n", a is 0 and b is 12, giving substr(0, 13) = "file: a\nx: 1\n". Without a blank line
    // it runs to the end of the output.
    return out.substr(a, b == std::string::npos ? std::string::npos : b - a + 1);
}
}  // namespace

class InfoToolTest : public GeometryTest {};

TEST_F(InfoToolTest, ReportsEveryFixture) {
    const std::string dir = std::string(KVE_TEST_DATA_DIR) + "/geometry/";
    struct Case {
        const char* file;
        const char* expected;
    } cases[] = {
        {"level.msh", "format: roverude\nvertices: 4\nedges: 5\ntriangles: 2\nmaterials: 2\n"},
        {"boat.coa", "format: ridevuda\nvertices: 3\nedges: 3\ntriangles: 1\nmaterials: 1\ntextures: 1\n"
                     "bounds: 0 0 0 1 1 0\n"},
        {"tri.3ds", "format: 3ds\nvertices: 3\nedges: 3\ntriangles: 1\nmaterials: 1\ntextures: 1\n"
                    "bounds: 0 0 -1 1 0 0\n"},
        {"quad.lwo", "format: lwo\nvertices: 4\nedges: 9\ntriangles: 3\n"},
        {"old.lwo", "format: lwo\nvertices: 3\nedges: 3\ntriangles: 1\n"},
        {"cube.obj", "format: obj\nvertices: 5\nedges: 9\ntriangles: 3\n"},
    };
    std::string args;
    // All fixtures go to one run as separate quoted arguments, named relative to dir through
    // RunInfo's folder.
    for (const Case& c : cases) args += std::string(" '") + c.file + "'";
    Result r = RunInfo(args, dir);
    ASSERT_EQ(0, r.status) << r.out;
    for (const Case& c : cases) {
        const std::string block = Block(r.out, c.file);
        // find, not equality: expected is a run of lines at the block's start, so later lines such
        // as a message do not fail the check.
        EXPECT_NE(std::string::npos, block.find(c.expected)) << c.file << ":\n" << block;
    }
    // old.lwo carries a message yet still gives its figures and lets the run end with status 0.
    EXPECT_NE(std::string::npos,
              Block(r.out, "old.lwo").find("message: // 1 polys have an unsupported amount of vertices"));
}

TEST_F(InfoToolTest, NativeModelsAlsoGiveBonesAndAnimations) {
    std::string path = WriteFile("box.wtf",
                                 "Korvane Mdl\n0\n#Author: \n#Date: \n#Notes: \n#PNG: 0\n\n#Bones:\n1\narm\n0,1\n"
                                 "#Vertices:\n3\n0,0,0,1\n660,0,0,1\n0,660,0,0\n#Edges:\n0\n#Materials:\n1\nskin\n0\n1\n"
                                 "0,1,2,0,0,1,0,0,1\n#Animations:\n0\n");
    // No folder, so path is used as WriteFile returned it.
    Result r = RunInfo("'" + path + "'");
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("format: native\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("triangles: 1\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("bones: 1\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("animations: 0\n")) << r.out;
}

TEST_F(InfoToolTest, ExitStatusForFailuresAndUsage) {
    std::string bad = WriteFile("bad.OBJ", "v 0 0 0\n");
    std::string good = std::string(KVE_TEST_DATA_DIR) + "/geometry/boat.coa";
    // A file that opens but holds no model: status 1, its block says why.
    Result r = RunInfo("'" + good + "' '" + bad + "'");
    // One good file does not hide a bad one: the run as a whole gives 1.
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, Block(r.out, bad).find("format: unknown\n"));
    EXPECT_NE(std::string::npos, Block(r.out, bad).find("message: That file format is not supported."));
    // A file that cannot be opened: status 2 whatever the others give, and
    // the system's reason instead of a block.
    const std::string missing = scratch + "missing.3ds";
    r = RunInfo("'" + good + "' '" + bad + "' '" + missing + "'");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("", Block(r.out, missing));
    EXPECT_NE(std::string::npos,
              r.out.find("korvane-info: cannot open \"" + missing + "\": No such file or directory\n"))
        << r.out;
    // A directory opens as no file either, so it is status 2 with the system's reason.
    r = RunInfo("'" + scratch + "'");
    EXPECT_EQ(2, r.status);
    EXPECT_NE(std::string::npos, r.out.find(": Is a directory\n")) << r.out;
    // No file names at all is a usage error.
    EXPECT_EQ(2, RunInfo("").status);
}

TEST_F(InfoToolTest, HelpVersionAndUnknownOptions) {
    const struct {
        const char* args;
        int status;
        const char* inOutput;
    } cases[] = {
        {"--help", 0, "Usage: korvane-info [options] FILE..."},
        {"--version", 0, "korvane-info " KVE_VERSION "\n"},
        {"--x", 2, "korvane-info: unknown option '--x' (try --help)\n"},
        {"--x=1 --help", 2, "korvane-info: unknown option '--x' (try --help)\n"},
    };
    // For "--x=1 --help" the unknown option is named without its "=1" and ends the run with 2
    // before the later --help can answer.
    for (const auto& c : cases) {
        Result r = RunInfo(c.args);
        EXPECT_EQ(c.status, r.status) << c.args;
        EXPECT_NE(std::string::npos, r.out.find(c.inOutput)) << c.args << ":\n" << r.out;
    }
    // After "--" a name that looks like an option is a file.
    Result r = RunInfo("-- --help");
    // The tool treats "--help" after "--" as a file name, which does not exist, so the status is
    // 2.
    EXPECT_EQ(2, r.status);
    EXPECT_NE(std::string::npos, r.out.find("cannot open \"--help\"")) << r.out;
}
