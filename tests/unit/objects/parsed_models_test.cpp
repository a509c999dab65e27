// Objects made again from an unchanged model file get a copy of the model
// parsed before: the same model as reading the file, the same messages, and
// a changed file read again.
#include <sys/stat.h>
#include <utime.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "models/parsed_model_cache.h"
#include "objects_fixture.h"

namespace {

using Models = kvetest::ObjectListTest;

// Appends every byte of the record as it stands; callers first set its pointer fields to null, so
// that no address enters the text and only the record's values are compared.
template <class T>
void Bytes(std::string& out, const T& record) {
    char raw[sizeof(T)];
    std::memcpy(raw, &record, sizeof(T));
    out.append(raw, sizeof(T));
}

// Everything a model holds, with each pointer between its parts written as
// the index it points at, so that two models compare equal exactly when
// they hold the same.
std::string Describe(const kvnmdl* m) {
    // Builds the text in a fixed order: the top record with its pointers cleared, the signature
    // and directory texts, the linked vertices, edges, triangles and UV fixes, the float arrays,
    // the materials, bones with their timelines, the animations, and last the bone tables. Two
    // models that hold the same values at different addresses give the same text.
    std::string out;
    // The record's bytes, as a record that is never destroyed (it owns
    // nothing: its texts and lists are written out below by their contents).
    alignas(kvnmdl) char raw[sizeof(kvnmdl)];
    std::memcpy(raw, static_cast<const void*>(m), sizeof raw);
    kvnmdl& top = *reinterpret_cast<kvnmdl*>(raw);
    // The signature and directory are written below by their contents, and heads points at each
    // model's own list heads, so all three are zeroed here rather than compared as raw bytes.
    std::memset(raw + offsetof(kvnmdl, signature), 0, sizeof top.signature);
    std::memset(raw + offsetof(kvnmdl, directory), 0, sizeof top.directory);
    std::memset(raw + offsetof(kvnmdl, heads), 0, sizeof top.heads);
    top.bones = nullptr;
    top.animations = nullptr;
    top.timelines = nullptr;
    top.uvfixesPtrs = nullptr;
    top.vlist = nullptr;
    top.va = top.vertexNormals = top.tva = top.tvertexNormals = nullptr;
    top.materials = nullptr;
    top.parent = nullptr;
    top.next = nullptr;
    top.boneOrder = nullptr;
    top.boneParents = nullptr;
    top.boneMatrices = top.boneNormalMatrices = nullptr;
    top.sharedArrays = nullptr;
    out.append(raw, sizeof raw);
    out += m->signature.data();
    out += '|';
    out += m->directory.data();
    // slots counts the vertices plus the UV fix vertices, and nb counts one more bone than
    // numBones. For kBoned, with two bones listed, nb is 3, and the bones arm and hand sit at
    // indices 1 and 2.
    const size_t nv = m->numVertices, slots = nv + m->numUVFixesVertices, nb = m->numBones + 1;
    // Finds a vertex by a linear search of vlist; a null pointer, or one that points outside
    // vlist, gives -1.
    auto vertexNumber = [&](const mesh_vert* v) -> long {
        for (size_t k = 0; k < nv; ++k)
            if (m->vlist[k] == v) return long(k);
        return -1;
    };
    for (const mesh_vert* v = m->heads->baseMeshVert.next; v; v = v->next) {
        mesh_vert c;
        std::memcpy(&c, v, sizeof c);
        c.next = nullptr;
        Bytes(out, c);
        out += std::to_string(vertexNumber(v)) + ";";
    }
    for (const mesh_edge* e = m->heads->baseEdge.next; e; e = e->next) {
        mesh_edge c;
        std::memcpy(&c, e, sizeof c);
        c.v1 = c.v2 = nullptr;
        c.next = nullptr;
        Bytes(out, c);
        out += std::to_string(vertexNumber(e->v1)) + "," + std::to_string(vertexNumber(e->v2)) + ";";
    }
    for (const level_triangle* t = m->heads->baseLT.next; t; t = t->next) {
        level_triangle c;
        std::memcpy(&c, t, sizeof c);
        for (auto& p : c.vertexPtrs) p = nullptr;
        c.next = nullptr;
        Bytes(out, c);
        for (const mesh_vert* p : t->vertexPtrs) out += std::to_string(vertexNumber(p)) + ",";
    }
    // k follows the position in the fix list, so a fix is written as "p" only when uvfixesPtrs
    // holds this very fix at the same index.
    unsigned int k = 0;
    for (const kvnuvvtxfix* f = m->heads->uvfixes.next; f; f = f->next, ++k) {
        kvnuvvtxfix c;
        std::memcpy(&c, f, sizeof c);
        c.next = nullptr;
        Bytes(out, c);
        out += (m->uvfixesPtrs && m->uvfixesPtrs[k] == f) ? "p;" : "?;";
    }
    kvetest::AppendArrayBytes(out, m->va, 3 * nv + 1);
    kvetest::AppendArrayBytes(out, m->vertexNormals, 3 * slots + 1);
    kvetest::AppendArrayBytes(out, m->tva, 3 * slots + 1);
    kvetest::AppendArrayBytes(out, m->tvertexNormals, 3 * slots + 1);
    for (unsigned int i = 0; i < m->numMaterials; ++i) {
        kvnmtrl c;
        std::memcpy(&c, &m->materials[i], sizeof c);
        c.indices = nullptr;
        c.faceNormals = nullptr;
        c.UVs = nullptr;
        Bytes(out, c);
        kvetest::AppendArrayBytes(out, m->materials[i].indices, 3 * c.numTriangles);
        kvetest::AppendArrayBytes(out, m->materials[i].faceNormals, 3 * c.numTriangles);
        // UVs are compared only when mapType is nonzero. Their length is two per slot when the
        // model has UV fix vertices, and two per vertex otherwise.
        kvetest::AppendArrayBytes(out, m->materials[i].UVs, c.mapType ? 2 * (m->numUVFixesVertices ? slots : nv) : 0);
    }
    for (size_t b = 0; b < nb; ++b) {
        const kvnbone& bone = m->bones[b];
        kvnbone c;
        std::memcpy(&c, &bone, sizeof c);
        c.indices = nullptr;
        c.subBones = nullptr;
        c.parent = nullptr;
        Bytes(out, c);
        kvetest::AppendArrayBytes(out, bone.indices, bone.numIndices);
        // A parent is written as its index in bones, or -1 when there is none, so a copy's bone
        // pointers compare by which bone they name and not by address.
        out += "parent " + std::to_string(bone.parent ? bone.parent - m->bones : -1) + " subs";
        for (unsigned int s = 0; s < bone.numSubBones; ++s) out += " " + std::to_string(bone.subBones[s] - m->bones);
        const kvnbonetimeline& tl = m->timelines[b];
        kvnbonetimeline t;
        std::memcpy(&t, &tl, sizeof t);
        t.instructions = nullptr;
        t.whichAnimation = nullptr;
        Bytes(out, t);
        // A timeline with a negative instruction count is treated as having no instructions.
        kvetest::AppendArrayBytes(out, tl.instructions, size_t(tl.numInstructions > 0 ? tl.numInstructions : 0));
        out += "anim " + std::to_string(tl.whichAnimation ? tl.whichAnimation - m->animations : -1) + ";";
    }
    for (unsigned int a = 0; a < m->numAnimations; ++a) {
        kvnanim c;
        std::memcpy(&c, &m->animations[a], sizeof c);
        c.instructions = nullptr;
        Bytes(out, c);
        kvetest::AppendArrayBytes(out, m->animations[a].instructions, c.numInstructions);
    }
    kvetest::AppendArrayBytes(out, m->boneOrder, nb);
    kvetest::AppendArrayBytes(out, m->boneParents, nb);
    kvetest::AppendArrayBytes(out, m->boneMatrices, 16 * nb);
    kvetest::AppendArrayBytes(out, m->boneNormalMatrices, 16 * nb);
    return out;
}

// Two bones under the root, a UV fix, edges and an animation.
const char* kBoned =
    "#Bones:\n2\narm\nhand\n1,1\n2,2\n"
    "#Vertices:\n4\n0,0,0,0\n660,0,0,1\n1320,0,0,2\n0,660,0,0\n"
    "#Edges:\n2\n0,1\n1,2\n"
    "#Materials:\n2\nskin\n2\ncolor=1,0.5,0.25,1\ntexture=\n3\n"
    "0,1,3,0,0,1,0,0,1\n1,2,3,1,0,1,1,0,1\n0,1,2,0.5,0.5,1,0,1,1\n"
    "flat\n1\nsmooth=0\n1\n0,1,3,0.25,0.25,0.25,0.25,0.25,0.25\n"
    "#Animations:\n1\nwave\n2\n0,1\nmorph=1,0,0,0,0,90,0\n0.5,1.25\nset=2,0,0.5,0,0,0,45\n";

// Reads the same file twice, so that the second model can serve as an untouched reference once the
// copy has been changed.
TEST_F(Models, ACopyHoldsWhatReadingTheFileGives) {
    const std::string path = WriteFile("boned.wtf", kvetest::ModelText(kBoned));
    kvnmdl* read = Load(path);
    kvnmdl* again = Load(path);
    ASSERT_NE(read, nullptr) << Console();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(Describe(read), Describe(again));  // the description itself is stable
    ASSERT_GT(read->numUVFixesVertices, 0u);

    kvnmdl* copy = new kvnmdl();
    // CopyKorvaneMdl reports success with 1. The copy goes into owned_, which the fixture then
    // owns.
    ASSERT_EQ(CopyKorvaneMdl(read, copy), 1);
    owned_.push_back(copy);
    EXPECT_EQ(Describe(copy), Describe(read));
    // Nothing is shared: the copy changes alone.
    EXPECT_NE(copy->bones, read->bones);
    // The copy's links point into the copy's own arrays: the hand's parent is its own arm, and its
    // triangles name its own vertices.
    EXPECT_EQ(copy->bones[2].parent, &copy->bones[1]);
    EXPECT_EQ(copy->heads->baseLT.next->vertexPtrs[0], copy->vlist[0]);
    // These writes change only the copy. The check below shows that neither model read from the
    // file moved.
    copy->va[0] = 5.0f;
    copy->vlist[1]->pos.x = 7.0f;
    EXPECT_EQ(Describe(read), Describe(again));

    // Animated and posed, the copy moves as the model read from the file.
    for (kvnmdl* m : {again, copy}) {
        // Takes the read values back into both models, undoing the two writes above, so that the
        // copy and again start posing from the same data.
        m->va[0] = read->va[0];
        m->vlist[1]->pos = read->vlist[1]->pos;
        // Runs animation 0, poses the bones at time 700 and rebuilds the draw arrays; equal
        // descriptions afterwards mean the derived data matches too.
        ScanAnimationForBoneTimelines(m, &m->animations[0], 0);
        UpdateModelBones(m, 700);
        PrepareModelDrawData(m);
    }
    EXPECT_EQ(Describe(copy), Describe(again));
}

TEST_F(Models, ObjectsFromAnUnchangedFileHoldTheModelTheFileGives) {
    WriteFile("Models/boned.wtf", kvetest::ModelText(kBoned));
    human_being* a = AddHuman2("boned.wtf");
    human_being* b = AddHuman2("boned.wtf");
    ASSERT_NE(a, nullptr) << Console();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Console(), "");
    // Each object holds a model record of its own, even when both come from the same file.
    EXPECT_NE(a->mdl, b->mdl);
    EXPECT_EQ(b->mdl->parent, b);
    // The second object from the file is named "boned2" and gets ID 1.
    EXPECT_STREQ(b->name, "boned2");
    EXPECT_EQ(b->ID, 1);
    kvnmdl* read = Load(tempDir_ + "/Models/boned.wtf");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Describe(a->mdl), Describe(read));
    EXPECT_EQ(Describe(b->mdl), Describe(read));
    // An object's own changes stay its own.
    ScaleModelTo(b, 2, 2, 2, 0);
    human_being* c = AddHuman2("boned.wtf");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Describe(c->mdl), Describe(read));
}

TEST_F(Models, AChangedFileIsReadAgain) {
    // Same length, written at once: only the bytes tell the files apart.
    const std::string one = kvetest::ModelText("#Bones:\n0\n#Vertices:\n1\n1,0,0,0\n#Edges:\n0\n#Materials:\n0\n");
    // The two texts differ in one digit, the first vertex's x, so their lengths are the same.
    const std::string two = kvetest::ModelText("#Bones:\n0\n#Vertices:\n1\n2,0,0,0\n#Edges:\n0\n#Materials:\n0\n");
    WriteFile("Models/box.wtf", one);
    human_being* a = AddHuman2("box.wtf");
    WriteFile("Models/box.wtf", two);
    human_being* b = AddHuman2("box.wtf");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A vertex coordinate of 1 in the file is read as 1/660 in va, so the two files give 1/660 and
    // 2/660.
    EXPECT_FLOAT_EQ(a->mdl->va[0], 1.0f / 660.0f);
    EXPECT_FLOAT_EQ(b->mdl->va[0], 2.0f / 660.0f);

    // An old file, changed later with its old times put back, is told by
    // its change time.
    const std::string path = tempDir_ + "/Models/box.wtf";
    // Puts both the access and the modification time back to one fixed old value. The change time
    // still moves when the file is rewritten, and it is the only time that tells the two contents
    // apart.
    struct utimbuf old = {1000000000, 1000000000};
    ASSERT_EQ(utime(path.c_str(), &old), 0);
    human_being* c = AddHuman2("box.wtf");
    WriteFile("Models/box.wtf", one);
    ASSERT_EQ(utime(path.c_str(), &old), 0);
    human_being* d = AddHuman2("box.wtf");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(d, nullptr);
    // c was made while the file held the second text, and d after the first text was written back
    // with its old times restored.
    EXPECT_FLOAT_EQ(c->mdl->va[0], 2.0f / 660.0f);
    EXPECT_FLOAT_EQ(d->mdl->va[0], 1.0f / 660.0f);

    // A file that is gone makes no object, each time with its message.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    // Both calls fail, so the second one is not answered from a model kept by the first.
    for (int k = 0; k < 2; ++k) EXPECT_EQ(AddHuman2("box.wtf"), nullptr);
}

// Each file is loaded twice, and each time the captures are reset before loading, so that the
// messages of the second object, made from the kept model, can be compared with those of the
// first.
TEST_F(Models, AFileThatSaysSomethingSaysItForEveryObject) {
    struct Case {
        const char* what;
        std::string text;
        const char* channel;  // "console" or "dialog"
        bool makes;
    };
    // The edge names vertex 5 of a one-vertex model and still makes an object. The author header
    // speaks through the dialog. The truncated file declares three vertices, gives none, and makes
    // no object.
    const Case cases[] = {
        {"an edge outside the vertices",
         kvetest::ModelText("#Bones:\n0\n#Vertices:\n1\n0,0,0,0\n#Edges:\n1\n0,5\n#Materials:\n0\n"), "console",
         true},
        {"an author line",
         "Korvane Mdl\n0\n#Author: Ann\n#Date: \n#Notes: \n#PNG: 0\n\n"
         "#Bones:\n0\n#Vertices:\n1\n0,0,0,0\n#Edges:\n0\n#Materials:\n0\n",
         "dialog", true},
        {"a truncated file", kvetest::ModelText("#Bones:\n0\n#Vertices:\n3\n0,0,0,0\n"), "console", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("Models/said.wtf", c.text);
        kvetest::Capture();
        toDialog = CaptureDialogMessage;
        ASSERT_EQ(AddHuman2("said.wtf") != nullptr, c.makes);
        // Reads only the channel this case expects, and requires that something was said.
        const std::string first = std::string(c.channel) == "console" ? Console() : Dialog();
        ASSERT_NE(first, "");
        kvetest::Capture();
        toDialog = CaptureDialogMessage;
        ASSERT_EQ(AddHuman2("said.wtf") != nullptr, c.makes);
        EXPECT_EQ(std::string(c.channel) == "console" ? Console() : Dialog(), first);
    }
}

}  // namespace
