// Loading a native "Korvane Mdl" file into an object's model: skeleton,
// vertices, edges, materials with their triangles and UV fixes, animations.
#include <cstring>

#include "models/KVE_Models.h"
#include "models/native_reader.h"
#include "script/KVE_Scripts.h"

namespace {

// The fewest bytes each record takes in a well-formed file (line ends
// included): "0,0,0,0" for a vertex, "0,0" for an edge, and so on.
constexpr long kMinBoneBytes = 5;         // name line and "0,1" link line
constexpr long kMinVertexBytes = 8;
constexpr long kMinEdgeBytes = 4;
constexpr long kMinMaterialBytes = 5;     // name and two count lines
constexpr long kMinTriangleBytes = 18;
constexpr long kMinAnimationBytes = 3;    // name and count lines
constexpr long kMinInstructionBytes = 5;  // "0,0" time line and an instruction line

// Bones and materials are large records; more of them than this is no model.
constexpr unsigned int kMaxModelBones = 100000;
constexpr unsigned int kMaxModelMaterials = 100000;

// Every textured material keeps a UV pair per vertex slot, so the UV room is
// textured materials times vertex slots: a product of two counts of the file.
// It may reach kUVSlotsFloor slots, or kUVSlotsPerByte slots per byte of the
// file when that is more; a model that needs more is refused.
constexpr size_t kUVSlotsFloor = size_t(8) << 20;
constexpr size_t kUVSlotsPerByte = 16;

size_t UVSlotBudget(const ModelFileReader& r) {
    const size_t proportional = static_cast<size_t>(r.fileSize) * kUVSlotsPerByte;
    return proportional > kUVSlotsFloor ? proportional : kUVSlotsFloor;
}

// Counts slots against the budget; false (reported) when they do not fit.
bool TakeUVSlots(ModelFileReader& r, size_t* used, size_t slots) {
    // The subtraction cannot wrap, since each call only adds slots that fit, so used never exceeds
    // the budget. For a 1 MiB file the budget is 16 MiB slots (1048576 × 16), above the 8 MiB
    // floor.
    if (slots <= UVSlotBudget(r) - *used) {
        *used += slots;
        return true;
    }
    ReportBrokenModel(r.path, "its textured materials need more texture coordinates than the file holds");
    return false;
}

bool TooMany(ModelFileReader& r, unsigned int count, unsigned int limit, const char* what) {
    if (count <= limit) return false;
    char why[128];
    std::snprintf(why, sizeof why, "%u %s is more than a model can have (%u)", count, what, limit);
    ReportBrokenModel(r.path, why);
    return true;
}

bool Unreadable(ModelFileReader& r, const char* what) {
    char why[160];
    std::snprintf(why, sizeof why, "unreadable %s line \"%.40s\"", what, r.line);
    ReportBrokenModel(r.path, why);
    return false;
}

// A vertex as the mesh editor makes it, bound to a model bone.
mesh_vert* NewModelVertex(unsigned int index, vector_type pos, int boneIndex) {
    mesh_vert* v = NewMeshRecord<mesh_vert>();
    v->index = index;
    v->pos = pos;
    v->collPos = pos;
    v->selected = 1;
    v->visible = 1;
    v->weight = 100;
    KVE_CopyString(v->bone1, "None");
    v->boneIndex = boneIndex;
    return v;
}

void SplitModelPath(const char* path, kvnmdl* mdl) {
    const char* divider = std::strrchr(path, kDirectoryDevider);
    if (!divider) {
        mdl->directory[0] = '\0';
        KVE_CopyString(mdl->signature, path);
        return;
    }
    // The directory keeps the divider as its last character and the signature is everything after
    // it; a directory too long for its field is cut to fit, while the signature is still taken
    // whole from after the divider.
    size_t dirLength = static_cast<size_t>(divider - path) + 1;
    if (dirLength >= mdl->directory.size()) dirLength = mdl->directory.size() - 1;
    std::memcpy(mdl->directory, path, dirLength);
    mdl->directory[dirLength] = '\0';
    KVE_CopyString(mdl->signature, divider + 1);
}

void ReportDropped(const char* path, unsigned int count, const char* what) {
    char why[160];
    std::snprintf(why, sizeof why, "%u %s with vertex numbers outside the vertex list left out", count,
                  what);
    ReportBrokenModel(path, why);
}

bool ReadBones(ModelFileReader& r, kvnmdl* mdl) {
    unsigned int numBones = 0;
    if (!ReadSectionCount(r, &numBones, "bone", kMinBoneBytes)) return false;
    if (TooMany(r, numBones, kMaxModelBones, "bones")) return false;
    // Slot 0 of both arrays is the root bone, named "None" below, and the file's bones fill slots
    // 1 to numBones, so a vertex's bone index 0 means the root.
    mdl->bones = new kvnbone[numBones + 1]();
    mdl->timelines = new kvnbonetimeline[numBones + 1]();
    mdl->numBones = numBones;
    KVE_CopyString(mdl->bones[0].signature, "None");
    for (unsigned int k = 1; k <= numBones; ++k) {
        if (!ReadRequiredLine(r, "the bone names")) return false;
        // Only the first whitespace-free token of the line, up to 255 characters, becomes the
        // name; a blank line gives an empty name instead of failing.
        if (std::sscanf(r.line, "%255s", mdl->bones[k].signature) != 1) mdl->bones[k].signature[0] = '\0';
        mdl->bones[k].currentAnimation = -1;
    }
    for (unsigned int k = 1; k <= numBones; ++k) {
        if (!ReadRequiredLine(r, "the bone links")) return false;
        // A link line is "pivot,parent": parent p hangs the bone from bones[p - 1], so 1 means the
        // root and numBones + 1 the last bone. For example, "12,1" puts the pivot at vertex 12
        // under the root.
        long long pivot = 0, parent = 0;
        if (std::sscanf(r.line, "%lld,%lld", &pivot, &parent) != 2 || parent < 1 ||
            parent > static_cast<long long>(numBones) + 1 || pivot < 0 || pivot > 0x7fffffff) {
            char why[128];
            std::snprintf(why, sizeof why, "bone %u has a link line \"%.40s\" outside the bone list", k,
                          r.line);
            ReportBrokenModel(r.path, why);
            return false;
        }
        // The pivot is kept as a vertex number until the vertices are read, where it is checked
        // against the vertex list and turned into a position.
        mdl->bones[k].tempInt = static_cast<int>(pivot);
        mdl->bones[k].parent = &mdl->bones[parent - 1];
    }
    return true;
}

bool ReadVertices(ModelFileReader& r, kvnmdl* mdl, float loadScale) {
    unsigned int numVertices = 0;
    if (!ReadSectionCount(r, &numVertices, "vertex", kMinVertexBytes)) return false;
    // Vertices are kept twice: in vlist, by index, for edges, triangles and bone pivots, and as a
    // linked list appended after the head record, which the mesh editor walks.
    mdl->vlist = new mesh_vert*[numVertices]();
    mesh_vert* tail = &mdl->heads->baseMeshVert;
    for (unsigned int k = 0; k < numVertices; ++k) {
        if (!ReadRequiredLine(r, "the vertices")) return false;
        float x = 0, y = 0, z = 0;
        long long bone = 0;
        // A bad vertex line or bone ends the load; numVertices counts only the vertices made so
        // far, so a partial list stays consistent for the release that follows a failure.
        if (std::sscanf(r.line, "%f,%f,%f,%lld", &x, &y, &z, &bone) != 4) return Unreadable(r, "vertex");
        if (bone < 0 || bone > mdl->numBones) {
            char why[128];
            std::snprintf(why, sizeof why, "vertex %u names bone %lld outside the bone list", k, bone);
            ReportBrokenModel(r.path, why);
            return false;
        }
        vector_type pos = FileUnitsToWorld(x, y, z, loadScale);
        mesh_vert* v = NewModelVertex(k, pos, static_cast<int>(bone));
        tail->next = v;
        tail = v;
        mdl->vlist[k] = v;
        mdl->numVertices = k + 1;
    }
    // The second pass can only run now that every pivot named in the bone links has a vertex to
    // point at.
    for (unsigned int k = 1; k <= mdl->numBones; ++k) {
        unsigned int pivot = static_cast<unsigned int>(mdl->bones[k].tempInt);
        if (pivot >= numVertices) {
            char why[128];
            std::snprintf(why, sizeof why, "bone %u has its pivot at vertex %u outside the vertex list", k,
                          pivot);
            ReportBrokenModel(r.path, why);
            return false;
        }
        mdl->bones[k].pos = mdl->vlist[pivot]->pos;
    }
    return true;
}

bool ReadEdges(ModelFileReader& r, kvnmdl* mdl) {
    unsigned int numEdges = 0, dropped = 0;
    if (!ReadSectionCount(r, &numEdges, "edge", kMinEdgeBytes)) return false;
    mesh_edge* tail = &mdl->heads->baseEdge;
    for (unsigned int k = 0; k < numEdges; ++k) {
        if (!ReadRequiredLine(r, "the edges")) return false;
        long long a = -1, b = -1;
        if (std::sscanf(r.line, "%lld,%lld", &a, &b) != 2) return Unreadable(r, "edge");
        // Edges and triangles naming a missing vertex are dropped and counted rather than failing
        // the load, while a line that does not parse at all still fails it; numEdges counts only
        // the kept edges.
        if (a < 0 || b < 0 || a >= mdl->numVertices || b >= mdl->numVertices) {
            ++dropped;
            continue;
        }
        mesh_edge* e = NewMeshRecord<mesh_edge>();
        e->v1 = mdl->vlist[a];
        e->v2 = mdl->vlist[b];
        e->indices[0] = static_cast<unsigned int>(a);
        e->indices[1] = static_cast<unsigned int>(b);
        e->visible = 1;
        tail->next = e;
        tail = e;
        ++mdl->numEdges;
    }
    if (dropped) ReportDropped(r.path, dropped, "edges");
    return true;
}

// One triangle line of material m: the level triangle, the index slots, the
// UV fixes of a textured material and the normals.
void AddModelTriangle(kvnmdl* mdl, unsigned int m, const unsigned int idx[3], const float uv[6],
                      level_triangle*& ltTail, kvnuvvtxfix*& fixTail) {
    kvnmtrl& mat = mdl->materials[m];
    // t is the triangle's number within the material, so its three index slots and its three
    // face-normal values start at 3 * t.
    unsigned int t = mat.numTriangles;
    level_triangle* lt = NewMeshRecord<level_triangle>();
    lt->visible = 1;
    lt->invisible = 0;
    lt->theTexture = mat.materialTexture;
    for (int c = 0; c < 3; ++c) {
        lt->u[c] = uv[2 * c];
        lt->v[c] = uv[2 * c + 1];
        lt->vertexPtrs[c] = mdl->vlist[idx[c]];
        mat.indices[3 * t + c] = idx[c];
    }
    ltTail->next = lt;
    ltTail = lt;
    // In a textured material the first triangle to use a vertex sets the vertex's UV; a later one
    // with a different UV records a fix instead. For example, vertex 4 used by triangle 0 at (0.1,
    // 0.2) and by triangle 5 at (0.9, 0.2) gives a fix at offset 15 + c for vertex 4. The vertex's
    // UV slot always holds the first UV.
    if (mat.mapType) {
        for (unsigned int c = 0; c < 3; ++c) {
            mesh_vert* v = mdl->vlist[idx[c]];
            float u = uv[2 * c], vv = uv[2 * c + 1];
            if (!v->marked) {
                v->u = u;
                v->v = vv;
            } else if (u != v->u || vv != v->v) {
                kvnuvvtxfix* fix = new kvnuvvtxfix();
                fix->matNumber = m;
                fix->arrayOffset = 3 * t + c;
                fix->originalVertexIndex = idx[c];
                fix->u = u;
                fix->v = vv;
                fixTail->next = fix;
                fixTail = fix;
                ++mdl->numUVFixesVertices;
            }
            v->marked = 1;
            mat.UVs[2 * idx[c]] = v->u;
            mat.UVs[2 * idx[c] + 1] = v->v;
        }
    }
    // Each face normal is added, unnormalized, to all three corner vertices across every material;
    // BuildVertexArrays normalizes the sums into smooth vertex normals.
    vector_type n = GetNormalOfTrig(lt->vertexPtrs[0]->pos, lt->vertexPtrs[1]->pos, lt->vertexPtrs[2]->pos);
    lt->normal = n;
    for (int c = 0; c < 3; ++c) {
        vector_type& vn = lt->vertexPtrs[c]->vertexNormal;
        vn.x += n.x;
        vn.y += n.y;
        vn.z += n.z;
    }
    mat.faceNormals[3 * t] = n.x;
    mat.faceNormals[3 * t + 1] = n.y;
    mat.faceNormals[3 * t + 2] = n.z;
    mat.numTriangles = t + 1;
}

bool ReadMaterials(ModelFileReader& r, kvnmdl* mdl, size_t* uvSlotsUsed) {
    unsigned int numMaterials = 0;
    if (!ReadSectionCount(r, &numMaterials, "material", kMinMaterialBytes)) return false;
    if (TooMany(r, numMaterials, kMaxModelMaterials, "materials")) return false;
    mdl->materials = new kvnmtrl[numMaterials]();
    mdl->numMaterials = numMaterials;
    level_triangle* ltTail = &mdl->heads->baseLT;
    kvnuvvtxfix* fixTail = &mdl->heads->uvfixes;
    for (unsigned int m = 0; m < numMaterials; ++m) {
        kvnmtrl& mat = mdl->materials[m];
        if (!ReadRequiredLine(r, "the material names")) return false;
        SetMaterialDefaults(&mat);
        KVE_CopyString(mat.name, r.line);
        unsigned int numShaderLines = 0, numTriangles = 0;
        // The shader lines run before the triangle count, so mapType, which decides whether a UV
        // array is made and fixes are recorded, is known before any triangle is read.
        if (!ReadCountLine(r, &numShaderLines, "the shader line count", 1)) return false;
        for (unsigned int k = 0; k < numShaderLines; ++k) {
            if (!ReadRequiredLine(r, "the shader lines")) return false;
            InterpretShaderInstruction(r.line, &mat, r.path);
        }
        if (!ReadCountLine(r, &numTriangles, "the triangle count", kMinTriangleBytes)) return false;
        mat.indices = new unsigned int[3 * static_cast<size_t>(numTriangles)]();
        mat.faceNormals = new float[3 * static_cast<size_t>(numTriangles)]();
        // Only a textured material draws with UVs.
        if (mat.mapType) {
            // Each textured material costs one UV pair per vertex against the shared budget, so 20
            // textured materials over 50000 vertices take 1000000 slots.
            if (!TakeUVSlots(r, uvSlotsUsed, mdl->numVertices)) return false;
            mat.UVs = new float[2 * static_cast<size_t>(mdl->numVertices)]();
        }
        // Marks are cleared for each material, so a vertex's UV is set afresh by its first use in
        // this material, and only differences within the same material make fixes.
        for (unsigned int k = 0; k < mdl->numVertices; ++k) mdl->vlist[k]->marked = 0;
        unsigned int dropped = 0;
        for (unsigned int t = 0; t < numTriangles; ++t) {
            if (!ReadRequiredLine(r, "the triangles")) return false;
            long long i[3] = {-1, -1, -1};
            float uv[6] = {0, 0, 0, 0, 0, 0};
            if (std::sscanf(r.line, "%lld,%lld,%lld,%f,%f,%f,%f,%f,%f", &i[0], &i[1], &i[2], &uv[0], &uv[1],
                            &uv[2], &uv[3], &uv[4], &uv[5]) != 9)
                return Unreadable(r, "triangle");
            bool inside = true;
            for (long long x : i) inside = inside && x >= 0 && x < mdl->numVertices;
            if (!inside) {
                ++dropped;
                continue;
            }
            const unsigned int idx[3] = {static_cast<unsigned int>(i[0]), static_cast<unsigned int>(i[1]),
                                         static_cast<unsigned int>(i[2])};
            AddModelTriangle(mdl, m, idx, uv, ltTail, fixTail);
        }
        // Only kept triangles count, since AddModelTriangle advances mat.numTriangles and dropped
        // lines never reach it.
        mdl->numTriangles += mat.numTriangles;
        if (dropped) ReportDropped(r.path, dropped, "triangles");
    }
    return true;
}

bool ReadAnimations(ModelFileReader& r, kvnmdl* mdl) {
    unsigned int numAnimations = 0;
    // A file that ends with its materials simply has no animations.
    if (!r.Next()) return true;
    // Remaining is 0 once atEnd is set, so a last line that was read without its line end is also
    // taken as the end of the file, with no animations.
    if (r.atEnd && r.Remaining() == 0) return true;
    if (!ReadCountLine(r, &numAnimations, "the animation count", kMinAnimationBytes)) return false;
    if (numAnimations == 0) return true;
    mdl->animations = new kvnanim[numAnimations]();
    mdl->numAnimations = numAnimations;
    for (unsigned int a = 0; a < numAnimations; ++a) {
        kvnanim& anim = mdl->animations[a];
        if (!ReadRequiredLine(r, "the animation names")) return false;
        KVE_CopyString(anim.signature, r.line);
        unsigned int numInstructions = 0;
        if (!ReadCountLine(r, &numInstructions, "the animation instruction count", kMinInstructionBytes)) return false;
        anim.instructions = new kvnaniminstr[numInstructions]();
        anim.numInstructions = numInstructions;
        for (unsigned int k = 0; k < numInstructions; ++k) {
            kvnaniminstr& in = anim.instructions[k];
            if (!ReadRequiredLine(r, "the animation times")) return false;
            float start = 0, end = 0;
            if (std::sscanf(r.line, "%f,%f", &start, &end) != 2) return Unreadable(r, "animation time");
            in.numExecutions = 0;
            in.startTime = SecondsToMilliseconds(start);
            in.endTime = SecondsToMilliseconds(end);
            if (!ReadRequiredLine(r, "the animation instructions")) return false;
            in.instructionType = kAnimInert;  // a line of an unknown kind does nothing
            InterpretAnimationInstruction(r.line, &in);
            // An instruction naming a bone outside 0 to numBones is made inert, so that later use
            // of boneNumber stays inside the bone array.
            if (in.boneNumber < 0 || in.boneNumber > static_cast<long long>(mdl->numBones))
                in.instructionType = kAnimInert;
        }
    }
    return true;
}

// Sub-bone lists and per-bone vertex lists, both in ascending order.
void LinkBones(kvnmdl* mdl) {
    // Each list is built in two passes: count, allocate exactly that many, reset the counters,
    // then fill. Filling by rising k keeps both the sub-bones and the vertex indices in ascending
    // order. n includes the root at slot 0.
    const unsigned int n = mdl->numBones + 1;
    for (unsigned int k = 1; k < n; ++k) {
        kvnbone* p = mdl->bones[k].parent;
        ++p->numSubBones;
    }
    for (unsigned int k = 0; k < mdl->numVertices; ++k) ++mdl->bones[mdl->vlist[k]->boneIndex].numIndices;
    for (unsigned int b = 0; b < n; ++b) {
        kvnbone& bone = mdl->bones[b];
        if (bone.numSubBones) bone.subBones = new kvnbone*[bone.numSubBones]();
        if (bone.numIndices) bone.indices = new unsigned int[bone.numIndices]();
        bone.numSubBones = 0;
        bone.numIndices = 0;
    }
    for (unsigned int k = 1; k < n; ++k) {
        kvnbone* p = mdl->bones[k].parent;
        p->subBones[p->numSubBones++] = &mdl->bones[k];
    }
    for (unsigned int k = 0; k < mdl->numVertices; ++k) {
        kvnbone& bone = mdl->bones[mdl->vlist[k]->boneIndex];
        bone.indices[bone.numIndices++] = k;
    }
}

void BuildVertexArrays(kvnmdl* mdl) {
    const size_t nv = mdl->numVertices;
    // The normal arrays hold one triple per vertex plus one per UV fix; the fix triples are filled
    // by ApplyUVFixes. The extra element leaves room when a model has no vertices.
    const size_t slots = nv + mdl->numUVFixesVertices;
    mdl->va = new float[3 * nv + 1]();
    mdl->vertexNormals = new float[3 * slots + 1]();
    mdl->tva = new float[3 * slots + 1]();
    mdl->tvertexNormals = new float[3 * slots + 1]();
    for (size_t k = 0; k < nv; ++k) {
        mesh_vert* v = mdl->vlist[k];
        mdl->va[3 * k] = v->pos.x;
        mdl->va[3 * k + 1] = v->pos.y;
        mdl->va[3 * k + 2] = v->pos.z;
        // The summed face normals are normalized in place on the vertex before being copied, so
        // the vertex and the array agree.
        Normalize(&v->vertexNormal);
        mdl->vertexNormals[3 * k] = v->vertexNormal.x;
        mdl->vertexNormals[3 * k + 1] = v->vertexNormal.y;
        mdl->vertexNormals[3 * k + 2] = v->vertexNormal.z;
    }
}

// Gives every UV fix its own vertex slot: the material's index points at the
// slot, which carries the original vertex's normal and the fix's UV.
bool ApplyUVFixes(ModelFileReader& r, kvnmdl* mdl, size_t* uvSlotsUsed) {
    const unsigned int nv = mdl->numVertices;
    const unsigned int nf = mdl->numUVFixesVertices;
    if (nf == 0) return true;
    // Each textured material's UV array grows from nv to nv + nf pairs, and each growth is charged
    // to the budget, because every textured material gets the fix slots even though each fix
    // writes its UV into only one of them.
    const size_t slots = static_cast<size_t>(nv) + nf;
    for (unsigned int m = 0; m < mdl->numMaterials; ++m) {
        kvnmtrl& mat = mdl->materials[m];
        if (!mat.mapType) continue;
        if (!TakeUVSlots(r, uvSlotsUsed, nf)) return false;
        float* grown = new float[2 * slots]();
        if (mat.UVs) std::memcpy(grown, mat.UVs, sizeof(float) * 2 * nv);
        delete[] mat.UVs;
        mat.UVs = grown;
    }
    mdl->uvfixesPtrs = new kvnuvvtxfix*[nf]();
    unsigned int k = 0;
    // Fixes take slots in list order, so with 10 vertices the first fix gets slot 10. A fix at
    // arrayOffset 15 then sets that material's indices[15] to 10, and slot 10 copies its original
    // vertex's normal, which is why this runs after BuildVertexArrays.
    for (kvnuvvtxfix* fix = mdl->heads->uvfixes.next; fix && k < nf; fix = fix->next, ++k) {
        mdl->uvfixesPtrs[k] = fix;
        kvnmtrl& mat = mdl->materials[fix->matNumber];
        const size_t slot = static_cast<size_t>(nv) + k;
        mat.indices[fix->arrayOffset] = static_cast<unsigned int>(slot);
        for (int a = 0; a < 3; ++a)
            mdl->vertexNormals[3 * slot + a] = mdl->vertexNormals[3 * fix->originalVertexIndex + a];
        mat.UVs[2 * slot] = fix->u;
        mat.UVs[2 * slot + 1] = fix->v;
    }
    return true;
}

bool ReadModelBody(ModelFileReader& r, kvnmdl* mdl) {
    size_t uvSlotsUsed = 0;
    // The sections are read in file order, and each relies on the earlier ones: vertex bones are
    // checked against the bones, and edges and triangles against the vertices.
    if (!ReadBones(r, mdl) || !ReadVertices(r, mdl, 1.0f) || !ReadEdges(r, mdl) ||
        !ReadMaterials(r, mdl, &uvSlotsUsed) || !ReadAnimations(r, mdl))
        return false;
    LinkBones(mdl);
    BuildVertexArrays(mdl);
    mdl->scalars = vector_type{1, 1, 1};
    RecalculateModelBounds(mdl);
    if (!ApplyUVFixes(r, mdl, &uvSlotsUsed)) return false;
    // Bones that do not hang from the root are only reported; the model still loads.
    unsigned int loose = BuildModelPosingSpace(mdl);
    if (loose) {
        char msg[kPathSize + 128];
        std::snprintf(msg, sizeof msg,
                      "//Model \"%s\": %u bones do not hang from the root bone and are not posed\n", r.path,
                      loose);
        OutputToConsole(msg);
    }
    return true;
}

}  // namespace

int Load_Korvane_Mdl(const char* filename, kvnmdl* mdl) {
    if (!mdl) return 0;
    ModelFileReader r;
    if (!r.Open(filename)) {
        char msg[kPathSize + 64];
        std::snprintf(msg, sizeof msg, "//Could not open model file: \"%s\"\n", filename ? filename : "");
        OutputToConsole(msg);
        return 0;
    }
    // A file that is not a model, and a broken header, both return 0 before the model record is
    // touched.
    if (ReadModelFileHeader(r) != 1) return 0;

    SplitModelPath(filename, mdl);
    mdl->numTriangles = 0;
    mdl->numUVFixesVertices = 0;
    mdl->editing = 0;
    mdl->transformNormals = 1;
    // The list heads are emptied so that the readers append from an empty list. On a failed body
    // read, ReleaseModelContents then frees whatever was allocated.
    mdl->heads->baseMeshVert.next = nullptr;
    mdl->heads->baseEdge.next = nullptr;
    mdl->heads->baseLT.next = nullptr;
    mdl->heads->uvfixes.next = nullptr;

    if (!ReadModelBody(r, mdl)) {
        ReleaseModelContents(mdl);
        return 0;
    }
    return 1;
}
