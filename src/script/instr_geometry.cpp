// Instructions that build the level mesh and load textures: mesh, vertex,
// line, face, loadtex, loadanim.
#include <cstdio>
#include <cstring>
#include <string>

#include "models/KVE_Import.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Diagnostics.h"
#include "script/KVE_Scripts.h"
#include "script/operand_fields.h"
#include "shell/KVE_GamePath.h"
#include "world/KVE_Mesh.h"
#include "world/mesh_edit.h"

namespace {
// Script instructions that edit the level mesh and load meshes, textures and texture animations. A
// point is read from "x, y, z" text, or from f1 to f3 when the text is empty. vertex and line hand
// the point to the mesh editor and then regenerate the level from the mesh. File names are checked
// with KVE_PathInGameFolder and then prefixed with routePath, except in loadtex, which passes the
// checked name on as it is. face only stores a position and an in/out flag in globals.
vector_type PointFromRegisters() {
    return vector_type{float(gScriptVars.floats[0]), float(gScriptVars.floats[1]),
                       float(gScriptVars.floats[2])};
}

// "x, y, z" from the text, or f1 to f3 when the text is empty. False when
// the text holds no point.
bool ReadPoint(const char* parms, vector_type* p) {
    if (!parms || parms[0] == '\0') {
        *p = PointFromRegisters();
        return true;
    }
    // Fewer than three numbers is a failure, so "1, 2" reads no point.
    return KVE_Scan(parms, KVE_Read::kPoint, &p->x, &p->y, &p->z) == 3;
}

// The text after an opening double quote up to the next one (or the end of
// the text), or false when the text does not start with a quote.
bool QuotedName(const char* parms, char* out, size_t size) {
    if (!parms || parms[0] != '"') return false;
    const char* end = std::strchr(parms + 1, '"');
    // A quote that is never closed takes the rest of the text as the name.
    if (!end) end = parms + std::strlen(parms);
    std::string name(parms + 1, size_t(end - parms - 1));
    // A name that does not fit is refused rather than cut.
    if (name.empty() || name.size() >= size) return false;
    KVE_CopyString(out, name.c_str(), size);
    return true;
}
}  // namespace

void kveinstr_mesh(char* parms, char* buffer) {
    (void)buffer;
    char name[kPathSize];
    if (!QuotedName(parms, name, sizeof(name))) return;
    // The check is made on the bare name, before routePath is put in front of it.
    if (!KVE_PathInGameFolder(name, "mesh")) return;
    std::string path = std::string(routePath) + name;
    // The probe only produces a diagnostic for a missing file; the import runs either way.
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
    } else {
        KVE_DiagnoseMissingFile("mesh file", name, ("\"" + path + "\"").c_str());
    }
    ImportModelWithAutoDetect(path.data(), 1.0f);
}

void kveinstr_face(char* parms, char* buffer) {
    (void)buffer;
    const char* p = parms ? parms : "";
    // The whole text "in" or "out" takes the point from the registers. Otherwise an in/out word
    // may follow three coordinates, and any word other than "in", including none, means out:
    // "1,2,3" sets gFaceOut to 1. Empty text keeps the current gFaceOut.
    if (KVE_EqualString(p, "in")) {
        gFacePos = PointFromRegisters();
        gFaceOut = 0;
    } else if (KVE_EqualString(p, "out")) {
        gFacePos = PointFromRegisters();
        gFaceOut = 1;
    } else if (p[0] == '\0') {
        gFacePos = PointFromRegisters();
    } else {
        vector_type pt;
        char word[32] = "";
        if (KVE_Scan(p, KVE_Read::kFacePoint, &pt.x, &pt.y, &pt.z, word) >= 3) {
            gFacePos = pt;
            gFaceOut = KVE_EqualString(word, "in") ? 0 : 1;
        }
    }
}

void kveinstr_vertex(char* parms, char* buffer) {
    (void)buffer;
    // "none" or text that holds no point clears the selection and does not regenerate the level.
    if (parms && KVE_EqualString(parms, "none")) {
        SelectMeshVertexAt(nullptr);
        return;
    }
    vector_type pt;
    if (!ReadPoint(parms, &pt)) {
        SelectMeshVertexAt(nullptr);
        return;
    }
    SelectMeshVertexAt(&pt);
    GenerateLevelFromMesh();
}

void kveinstr_line(char* parms, char* buffer) {
    (void)buffer;
    vector_type pt;
    if (!ReadPoint(parms, &pt)) return;
    LineToMeshVertexAt(pt);
    GenerateLevelFromMesh();
}

void kveinstr_loadtex(char* parms, char* buffer) {
    char name[kPathSize];
    // Text that is not quoted is taken as the name in full.
    if (!QuotedName(parms, name, sizeof(name))) KVE_CopyString(name, parms ? parms : "");
    if (!KVE_PathInGameFolder(name, "loadtex")) return;
    // With no buffer, a size of 0 is passed along with it.
    LoadTextureIntoCache(name, buffer, buffer ? size_t(kResultBufferSize) : 0);
}

void kveinstr_loadanim(char* parms, char* buffer) {
    (void)buffer;
    int slot = 0;
    char folder[kPathSize] = "";
    char second[kPathSize] = "";
    // Both the slot and the folder must be read; the third field is optional.
    if (!parms || KVE_Scan(parms, KVE_Read::kLoadAnim, &slot, folder, second) < 2) return;
    // Slot 1 to kNumTextureAnimations maps to element slot − 1, the same numbering that anim uses.
    if (slot < 1 || slot > kNumTextureAnimations) return;
    if (!KVE_PathInGameFolder(folder, "loadanim")) return;
    std::string path = std::string(routePath) + folder;
    LoadAnimationFromFolder(path.c_str(), &gTextureAnimations[slot - 1]);
}
