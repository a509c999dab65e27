// Reader of 3DS files: little-endian chunks; materials with texture maps and
// named objects with vertex, face, face-material and UV lists. Each object is
// merged into the level as soon as it is read.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "models/KVE_Import.h"
#include "models/import_merge.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"

namespace {
// Chunk ids as 16-bit little-endian values; other ids are skipped through their lengths.
constexpr unsigned short kMain = 0x4D4D, kEditor = 0x3D3D, kMaterial = 0xAFFF,
                         kMaterialName = 0xA000, kTextureMap = 0xA200, kMapFile = 0xA300,
                         kObject = 0x4000, kTriMesh = 0x4100, kVertexList = 0x4110,
                         kFaceList = 0x4120, kFaceMaterials = 0x4130, kTexCoords = 0x4140;
constexpr int kNameSize = 256;

// Holds the open file and its size, the folder used to resolve texture names, the materials read
// so far for face-material lookup, and the count of damaged chunks.
struct Reader {
    FILE* f;
    long fileSize;
    const char* fileName;
    std::string folder;
    std::vector<material_3DS> materials;
    int broken = 0;  // chunks with impossible lengths or data past their end

    long Pos() { return std::ftell(f); }
    bool Seek(long p) { return std::fseek(f, p, SEEK_SET) == 0; }

    // Little-endian: bytes 0x34 0x12 give 0x1234.
    bool U16(unsigned short* out) {
        unsigned char b[2];
        if (std::fread(b, 1, 2, f) != 2) return false;
        *out = (unsigned short)(b[0] | (b[1] << 8));
        return true;
    }
    // Assembles four little-endian bytes and copies the bit pattern into the float.
    bool F32(float* out) {
        unsigned char b[4];
        if (std::fread(b, 1, 4, f) != 4) return false;
        unsigned int u = unsigned(b[0]) | (unsigned(b[1]) << 8) | (unsigned(b[2]) << 16) | (unsigned(b[3]) << 24);
        std::memcpy(out, &u, 4);
        return true;
    }

    // Reads a chunk header and checks that the chunk lies within [.., end).
    bool Chunk(long end, unsigned short* id, long* chunkEnd) {
        // A header is 6 bytes, a 2-byte id and a 4-byte length that includes the header. Start 100
        // with length 20 gives chunkEnd 120. A header that does not fit returns false uncounted; a
        // length below 6 or past end counts as broken.
        long start = Pos();
        if (start + 6 > end) return false;
        unsigned int len = 0;
        if (Read3DSChunk(f, id, &len) != 6) return false;
        if (len < 6 || long(len) > end - start) {
            ++broken;
            return false;
        }
        *chunkEnd = start + long(len);
        return true;
    }

    // Returns the first material whose name matches, or 0 when none does.
    unsigned int MaterialTexture(const char* name) {
        for (const material_3DS& m : materials)
            if (KVE_EqualString(m.name, name)) return unsigned(m.theTexture);
        return 0;
    }

    // The material starts zeroed, so one without a map file keeps texture 0; it is stored even
    // when it has no name.
    void ReadMaterial(long end) {
        material_3DS mat{};
        unsigned short id;
        long cend;
        while (Chunk(end, &id, &cend)) {
            if (id == kMaterialName) {
                ReadUntilZero(f, mat.name, kNameSize);
            } else if (id == kTextureMap) {
                unsigned short sid;
                long send;
                // Only the map file sub-chunk is used, and its name is taken relative to the
                // model's folder.
                while (Chunk(cend, &sid, &send)) {
                    if (sid == kMapFile) {
                        char file[kNameSize];
                        if (ReadUntilZero(f, file, kNameSize) > 0) {
                            std::string path = folder + file;
                            mat.theTexture = int(LoadTextureByPath(path.c_str(), 0, fileName));
                        }
                    }
                    Seek(send);
                }
            }
            // Seeking to the chunk end skips whatever part of the chunk was not read.
            Seek(cend);
        }
        materials.push_back(mat);
    }

    // Faces of one object; face materials follow inside the face chunk.
    void ReadFaces(long end, ImportBatch* batch, std::vector<level_triangle*>* faces) {
        // Records are 8 bytes: three vertex numbers and a flags word that is read and dropped.
        unsigned short count;
        if (!U16(&count)) return;
        for (unsigned i = 0; i < count; ++i) {
            unsigned short a, b, c, flags;
            if (Pos() + 8 > end || !U16(&a) || !U16(&b) || !U16(&c) || !U16(&flags)) {
                ++broken;
                return;
            }
            // AddTriangle can refuse a face and return null. The null is still stored so that
            // positions in faces match the file's face numbers, and numConnects holds that number.
            level_triangle* t = batch->AddTriangle(a, b, c);
            if (t) t->numConnects = int(i);
            faces->push_back(t);
        }
        unsigned short id;
        long cend;
        // Sub-chunks after the face records, such as face materials, are bounded by the face
        // list's end.
        while (Chunk(end, &id, &cend)) {
            if (id == kFaceMaterials) {
                char name[kNameSize];
                unsigned short n;
                if (ReadUntilZero(f, name, kNameSize) > 0 && U16(&n)) {
                    unsigned int tex = MaterialTexture(name);
                    for (unsigned k = 0; k < n; ++k) {
                        unsigned short face;
                        if (Pos() + 2 > cend || !U16(&face)) {
                            ++broken;
                            break;
                        }
                        // Face numbers past the list, or naming refused faces, are skipped.
                        if (face >= faces->size() || !(*faces)[face]) continue;
                        level_triangle* t = (*faces)[face];
                        t->theTexture = tex;
                        // UVs are taken from the vertices as they stand at this point, so only
                        // coordinates read before the face list reach the triangles. v is flipped:
                        // 0.25 becomes 0.75.
                        for (int c = 0; c < 3; ++c) {
                            t->u[c] = t->vertexPtrs[c]->u;
                            t->v[c] = 1.0f - t->vertexPtrs[c]->v;
                        }
                    }
                }
            }
            Seek(cend);
        }
    }

    // faces lives for one mesh, so face materials can only name faces of the same face list.
    void ReadTriMesh(long end, ImportBatch* batch) {
        unsigned short id;
        long cend;
        std::vector<level_triangle*> faces;
        while (Chunk(end, &id, &cend)) {
            if (id == kVertexList) {
                unsigned short count;
                if (U16(&count)) {
                    for (unsigned i = 0; i < count; ++i) {
                        float x, y, z;
                        if (Pos() + 12 > cend || !F32(&x) || !F32(&y) || !F32(&z)) {
                            ++broken;
                            break;
                        }
                        // The file's z becomes the second component and its negated y the third,
                        // after dividing by the model scale. For example, (2, 4, 6) with scale 2
                        // gives (1, 3, -2).
                        batch->AddVertex(vector_type{x / roverude_modelScaleFactor, z / roverude_modelScaleFactor,
                                                     -y / roverude_modelScaleFactor});
                    }
                }
            } else if (id == kFaceList) {
                ReadFaces(cend, batch, &faces);
            } else if (id == kTexCoords) {
                unsigned short count;
                if (U16(&count)) {
                    for (unsigned i = 0; i < count; ++i) {
                        float u, v;
                        if (Pos() + 8 > cend || !F32(&u) || !F32(&v)) {
                            ++broken;
                            break;
                        }
                        // UV entry i goes to vertex i of this object's batch; entries without a
                        // vertex are skipped.
                        if (mesh_vert* vert = batch->Vertex(long(i))) {
                            vert->u = u;
                            vert->v = v;
                        }
                    }
                }
            }
            Seek(cend);
        }
    }
};
}  // namespace

// Returns the number of bytes read. id and length are written only when all 6 bytes arrive.
int Read3DSChunk(FILE* file, unsigned short* id, unsigned int* length) {
    unsigned char b[6];
    size_t n = std::fread(b, 1, 6, file);
    if (n == 6) {
        *id = (unsigned short)(b[0] | (b[1] << 8));
        *length = unsigned(b[2]) | (unsigned(b[3]) << 8) | (unsigned(b[4]) << 16) | (unsigned(b[5]) << 24);
    }
    return int(n);
}

// Returns the bytes consumed, including the terminator, or -1 when the file ends before any byte.
// Long names are cut to size - 1 characters but still read to their end. For example, "abc" plus
// zero with size 3 keeps "ab" and returns 4.
int ReadUntilZero(FILE* file, char* buffer, int size) {
    int used = 0, kept = 0;
    for (;;) {
        int c = std::fgetc(file);
        if (c == EOF) {
            if (size > 0) buffer[kept < size ? kept : size - 1] = '\0';
            return used == 0 ? -1 : used;
        }
        ++used;
        if (c == 0) break;
        if (kept < size - 1) buffer[kept++] = char(c);
    }
    if (size > 0) buffer[kept] = '\0';
    return used;
}

void ImportMeshFrom3DS(char* fileName, float scaleFactor) {
    (void)scaleFactor;  // 3DS coordinates are only divided by the model scale
    // The whole file is read through one handle, which is closed on every return path after this.
    FILE* f = OpenModelInGameFolder(fileName);
    if (!f) return;
    std::fseek(f, 0, SEEK_END);
    Reader r{f, std::ftell(f), fileName, FolderOfPath(fileName), {}, 0};
    std::fseek(f, 0, SEEK_SET);

    unsigned short id = 0;
    long mainEnd;
    unsigned int len = 0;
    // A file that does not begin with the main chunk is closed without a report.
    if (Read3DSChunk(f, &id, &len) != 6 || id != kMain) {
        std::fclose(f);
        return;
    }
    // A main chunk claiming more than the file holds is read up to the file's end.
    mainEnd = len < 6 || long(len) > r.fileSize ? r.fileSize : long(len);
    // Only an overlong main chunk counts as damage; a length below 6 just reads to the file's end.
    if (long(len) > r.fileSize) ++r.broken;
    UnselectAllMeshVerts();
    bool merged = false;
    long cend;
    // Chunks up to the editor data, then its sub-chunks.
    while (r.Chunk(mainEnd, &id, &cend)) {
        if (id != kEditor) {
            r.Seek(cend);
            continue;
        }
        unsigned short sid;
        long send;
        // Materials are looked up among those read so far, so an object sees only materials that
        // come before it in the file.
        while (r.Chunk(cend, &sid, &send)) {
            if (sid == kMaterial) {
                r.ReadMaterial(send);
            } else if (sid == kObject) {
                char name[kNameSize];
                // The object name is read only to reach the chunks after it; an empty name still
                // returns 1 for its terminator.
                if (ReadUntilZero(f, name, kNameSize) > 0) {
                    // Each object gets its own batch, so vertex numbers in its faces and UVs count
                    // from zero for that object.
                    ImportBatch batch;
                    unsigned short oid;
                    long oend;
                    while (r.Chunk(send, &oid, &oend)) {
                        if (oid == kTriMesh) r.ReadTriMesh(oend, &batch);
                        r.Seek(oend);
                    }
                    if (batch.Refused()) {
                        char msg[160];
                        std::snprintf(msg, sizeof(msg), "%d faces name vertices that do not exist and were skipped.",
                                      batch.Refused());
                        ReportImportProblem(fileName, msg);
                    }
                    // MergeIntoLevel is called even for an empty batch, but only a non-empty one
                    // leads to regeneration.
                    if (!batch.Empty()) merged = true;
                    batch.MergeIntoLevel(false);
                }
            }
            r.Seek(send);
        }
        r.Seek(cend);
    }
    std::fclose(f);
    if (r.broken) ReportImportProblem(fileName, "the file is damaged: chunks run past their end; the rest was skipped.");
    // The level is regenerated once, after all objects are merged.
    if (merged) RegenerateLevelAfterImport();
}
