/*
 * Every geometry test starts from a reset engine with the level materials loaded. The console and
 * dialog channels are routed into two static string lists, and routePath points to a fresh
 * temporary folder. TearDown resets the engine again and removes the folder. The free helpers
 * build a level triangle over three newly appended vertices, and print a triangle's corners for
 * failure messages.
 */
#include "geometry_fixture.h"

#include <cstdio>
#include <cstring>

#include "models/KVE_Models.h"
#include "script/KVE_Scripts.h"

std::vector<std::string> GeometryTest::console;
std::vector<std::string> GeometryTest::dialog;

namespace {
// A null message is stored as an empty string, because a std::string cannot be built from a null
// pointer.
void ToConsole(const char* s) { GeometryTest::console.push_back(s ? s : ""); }
void ToDialog(const char* s) { GeometryTest::dialog.push_back(s ? s : ""); }
}  // namespace

void GeometryTest::ResetEngine() {
    KVE_ResetAllState();
    InitLevelMaterialsAndBones();
    console.clear();
    dialog.clear();
    toConsole = ToConsole;
    toDialog = ToDialog;
    // Inside a test, routePath is pointed back at the scratch folder. On the call from SetUp,
    // scratch is still empty and SetUp sets routePath after making the folder.
    if (!scratch.empty()) KVE_CopyString(routePath, scratch.c_str());
}

void GeometryTest::SetUp() {
    ResetEngine();
    // A fatal failure here stops the test before its body runs.
    ASSERT_TRUE(folder_.Make("kve_geometry_"));
    scratch = folder_.Path() + "/";
    KVE_CopyString(routePath, scratch.c_str());
}

void GeometryTest::TearDown() {
    KVE_ResetAllState();
    folder_.Remove();
}

std::string GeometryTest::WriteFile(const std::string& name, const std::string& content) {
    return folder_.Write(name, content);
}

std::string GeometryTest::Fixture(const std::string& name) {
    return std::string(KVE_TEST_DATA_DIR) + "/geometry/" + name;
}

void GeometryTest::UseFixtureFolderAsGame() {
    std::string folder = std::string(KVE_TEST_DATA_DIR) + "/geometry/";
    KVE_CopyString(routePath, folder.c_str());
}

bool GeometryTest::ConsoleHas(const std::string& part) const {
    for (const std::string& s : console)
        if (s.find(part) != std::string::npos) return true;
    return false;
}

bool GeometryTest::DialogHas(const std::string& part) const {
    for (const std::string& s : dialog)
        if (s.find(part) != std::string::npos) return true;
    return false;
}

level_triangle* AddTestTriangle(vector_type a, vector_type b, vector_type c) {
    // Each vertex is appended as soon as it is made. The triangle then refers to those three list
    // members.
    mesh_vert* v[3] = {NewEmptyMeshVert(a), nullptr, nullptr};
    AppendMeshVerts(v[0]);
    v[1] = NewEmptyMeshVert(b);
    AppendMeshVerts(v[1]);
    v[2] = NewEmptyMeshVert(c);
    AppendMeshVerts(v[2]);
    level_triangle* t = NewLevelTriangle(v[0], v[1], v[2]);
    AppendLevelTriangles(t);
    return t;
}

std::string CornerText(const level_triangle* t) {
    // snprintf truncates the text to fit 256 bytes.
    char buf[256];
    std::snprintf(buf, sizeof(buf), "(%g %g %g) (%g %g %g) (%g %g %g)", t->vertexPtrs[0]->pos.x,
                  t->vertexPtrs[0]->pos.y, t->vertexPtrs[0]->pos.z, t->vertexPtrs[1]->pos.x,
                  t->vertexPtrs[1]->pos.y, t->vertexPtrs[1]->pos.z, t->vertexPtrs[2]->pos.x,
                  t->vertexPtrs[2]->pos.y, t->vertexPtrs[2]->pos.z);
    return buf;
}
