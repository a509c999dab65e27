// Reader of LightWave objects (IFF "FORM" files, LWO2 and the older LWOB
// layout): points, polygons (triangles and quads), UV maps, surfaces with
// planar or UV projection, image clips and polygon surface tags.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "models/KVE_Import.h"
#include "models/import_merge.h"
#include "render/KVE_Textures.h"
#include "script/KVE_Scripts.h"

namespace {
constexpr int kNameSize = 256;
// UV maps past this count are dropped and counted as damage.
constexpr size_t kMaxUVMaps = 64;
// Projection codes from a PROJ sub-chunk; a surface with any other code is flagged as unsupported
// in Finish.
enum { kProjPlanar = 0, kProjUV = 5 };

// u, v and has are indexed by batch vertex number; has marks the entries the map actually set.
struct UVMap {
    std::string name;
    std::vector<float> u, v;
    std::vector<char> has;
};

// proj stays -1 unless a PROJ sub-chunk sets it, which leaves the triangle to the UV map pass. A
// surface's position in surfaces_ is the number that PTAG entries use.
struct Surface {
    std::string name;
    int proj = -1;
    int axis = 0;
    int clip = -1;
    std::string vmap;
    vector_type center{0, 0, 0};
    vector_type size{1, 1, 1};
};

struct Clip {
    long number;
    unsigned int texture;
};

// Read must run first, filling the batch and collecting maps, surfaces and clips. Finish then uses
// them to set triangle UVs and textures.
class LwoReader {
public:
    LwoReader(FILE* f, const char* fileName, float scale)
        : f_(f), fileName_(fileName), folder_(FolderOfPath(fileName)), scale_(scale) {}

    bool Read(ImportBatch* batch);
    void Finish(ImportBatch* batch);
    int unsupportedPolys = 0;
    bool unsupportedMapping = false;
    int broken = 0;

private:
    long Pos() { return std::ftell(f_); }
    void Seek(long p) { std::fseek(f_, p, SEEK_SET); }
    bool Bytes(void* out, size_t n) { return std::fread(out, 1, n, f_) == n; }
    // Big-endian, unlike the 3DS reader: bytes 0x12 0x34 give 0x1234.
    bool U16(unsigned* out) {
        unsigned char b[2];
        if (!Bytes(b, 2)) return false;
        *out = (unsigned(b[0]) << 8) | b[1];
        return true;
    }
    // Reads the header of the next sub-chunk (four-character id, 16-bit
    // length) inside a chunk that ends at end; false at the end of the chunk,
    // on a short read, or for a length that runs past the chunk (counted as
    // broken).
    bool NextSubChunk(long end, char id[4], unsigned* len, long* start) {
        // Six bytes are needed for the four-byte id and the two-byte length.
        if (Pos() + 6 > end || !Bytes(id, 4) || !U16(len)) return false;
        *start = Pos();
        if (long(*len) > end - *start) {
            ++broken;
            return false;
        }
        return true;
    }
    bool U32(unsigned long* out) {
        unsigned char b[4];
        if (!Bytes(b, 4)) return false;
        *out = (unsigned long)b[0] << 24 | (unsigned long)b[1] << 16 | (unsigned long)b[2] << 8 | b[3];
        return true;
    }
    bool F32(float* out) {
        unsigned long u;
        if (!U32(&u)) return false;
        unsigned int w = unsigned(u);
        std::memcpy(out, &w, 4);
        return true;
    }
    // A zero-terminated name padded to even length, read within [.., end).
    bool Name(long end, std::string* out) {
        // The name plus its zero is padded to an even size: "ab" takes 3 bytes plus one pad byte,
        // while "abc" takes exactly 4. Names longer than 255 characters are cut but read to their
        // end, and a name with no zero before end returns false.
        out->clear();
        while (Pos() < end) {
            int c = std::fgetc(f_);
            if (c == EOF) return false;
            if (c == 0) {
                if ((out->size() + 1) % 2 == 1 && Pos() < end) std::fgetc(f_);
                return true;
            }
            if (out->size() < size_t(kNameSize - 1)) *out += char(c);
        }
        return false;
    }

    void Points(long end, ImportBatch* batch);
    void Polygons(long end, ImportBatch* batch);
    void VMap(long end, ImportBatch* batch);
    void VMad(long end, ImportBatch* batch);
    void Surf(long end);
    void Block(long end, Surface* s);
    void PTag(long end);
    void ClipChunk(long end);
    void TrianglesOfPolygon(unsigned long poly, std::vector<level_triangle*>* out);

    FILE* f_;
    const char* fileName_;
    std::string folder_;
    float scale_;
    bool lwo2_ = false;
    // Point indices in polygon, VMAP and VMAD records are relative to pointBase_.
    size_t pointBase_ = 0;      // first vertex of the latest point list
    size_t polygonBase_ = 0;    // polygons of earlier polygon lists
    size_t lastPolsBase_ = 0;       // first polygon of the latest polygon list
    // Holds one entry per polygon, including polygons that yield no triangles; these get an empty
    // range.
    std::vector<size_t> polyStart_;  // first triangle of every polygon
    std::vector<level_triangle*> trigs_;
    std::vector<UVMap> maps_;
    std::vector<Surface> surfaces_;
    std::vector<Clip> clips_;
};

// Returns false only when the file does not start with "FORM". A damaged file still returns true,
// with broken counted.
bool LwoReader::Read(ImportBatch* batch) {
    char id[4];
    unsigned long formLen;
    char type[4];
    if (!Bytes(id, 4) || std::memcmp(id, "FORM", 4) != 0) return false;
    if (!U32(&formLen) || !Bytes(type, 4)) {
        ++broken;
        return true;
    }
    // Any form type other than LWO2 is read in the older layout.
    lwo2_ = std::memcmp(type, "LWO2", 4) == 0;
    std::fseek(f_, 0, SEEK_END);
    const long fileSize = Pos();
    // Skips "FORM", its length and the type.
    Seek(12);
    // The length counts from after the 8-byte id and length, so a length of 1000 ends at 1008.
    long formEnd = 8 + long(formLen);
    if (formLen > (unsigned long)fileSize || formEnd > fileSize) {
        ++broken;
        formEnd = fileSize;
    }
    while (Pos() + 8 <= formEnd) {
        char cid[4];
        unsigned long len;
        if (!Bytes(cid, 4) || !U32(&len)) break;
        const long start = Pos();
        // A chunk that runs past the form stops all further reading.
        if (len > (unsigned long)(formEnd - start)) {
            ++broken;
            break;
        }
        const long end = start + long(len);
        if (!std::memcmp(cid, "PNTS", 4)) Points(end, batch);
        else if (!std::memcmp(cid, "POLS", 4)) Polygons(end, batch);
        else if (!std::memcmp(cid, "VMAP", 4)) VMap(end, batch);
        else if (!std::memcmp(cid, "VMAD", 4)) VMad(end, batch);
        else if (!std::memcmp(cid, "SURF", 4)) Surf(end);
        else if (!std::memcmp(cid, "PTAG", 4)) PTag(end);
        else if (!std::memcmp(cid, "CLIP", 4)) ClipChunk(end);
        Seek(end + (len & 1));  // chunks are padded to even length
    }
    return true;
}

void LwoReader::Points(long end, ImportBatch* batch) {
    // Bytes left after the last whole 12-byte point are ignored.
    pointBase_ = batch->VertexCount();
    while (Pos() + 12 <= end) {
        float x, y, z;
        if (!F32(&x) || !F32(&y) || !F32(&z)) break;
        batch->AddVertex(FileUnitsToWorld(x, y, z, scale_));
    }
}

void LwoReader::Polygons(long end, ImportBatch* batch) {
    // In LWO2 a four-byte polygon type comes first; it is read and not checked.
    if (lwo2_) {
        char type[4];
        if (Pos() + 4 > end || !Bytes(type, 4)) return;
    }
    lastPolsBase_ = polygonBase_;
    long poly = long(polygonBase_);
    while (Pos() + 2 <= end) {
        unsigned n;
        if (!U16(&n)) break;
        // The n indices take two bytes each; a polygon that does not fit stops the list.
        if (Pos() + long(n) * 2 > end) {
            ++broken;
            break;
        }
        std::vector<long> idx(n);
        for (unsigned k = 0; k < n; ++k) {
            unsigned i = 0;  // the length was checked: the read fails only on a read error
            U16(&i);
            idx[k] = long(pointBase_) + long(i);
        }
        // The older layout follows each polygon with a surface number; when its high bit is set, a
        // detail count follows. Both are read and dropped.
        if (!lwo2_) {
            unsigned surf;
            if (!U16(&surf)) break;
            if (surf & 0x8000) {
                unsigned detail;
                if (!U16(&detail)) break;
            }
        }
        polyStart_.push_back(trigs_.size());
        // Refused triangles are not kept; numConnects records the triangle's place in trigs_.
        auto add = [&](long a, long b, long c) {
            level_triangle* t = batch->AddTriangle(a, b, c);
            if (!t) return;
            t->numConnects = int(trigs_.size());
            trigs_.push_back(t);
        };
        if (n == 3) {
            add(idx[0], idx[1], idx[2]);
        } else if (n == 4) {
            // A quad is split along its 0-2 diagonal into (0, 1, 2) and (2, 3, 0).
            add(idx[0], idx[1], idx[2]);
            add(idx[2], idx[3], idx[0]);
        } else if (n != 1 && n != 2) {
            ++unsupportedPolys;
        }
        ++poly;
    }
    polygonBase_ = size_t(poly);
}

void LwoReader::VMap(long end, ImportBatch* batch) {
    char type[4];
    unsigned dim;
    std::string name;
    if (!Bytes(type, 4) || !U16(&dim) || !Name(end, &name)) return;
    if (std::memcmp(type, "TXUV", 4) != 0 || dim != 2) return;
    if (maps_.size() >= kMaxUVMaps) {
        ++broken;
        return;
    }
    UVMap map;
    map.name = name;
    // The arrays cover the vertices read so far, plus one entry; vertices added later fall
    // outside, which Finish checks.
    const size_t n = batch->VertexCount() + 1;
    map.u.assign(n, 0.0f);
    map.v.assign(n, 0.0f);
    map.has.assign(n, 0);
    while (Pos() + 10 <= end) {
        unsigned i;
        float u, v;
        if (!U16(&i) || !F32(&u) || !F32(&v)) break;
        // Indices are relative to the latest point list; entries for vertices that do not exist
        // are skipped.
        size_t p = pointBase_ + i;
        if (p >= batch->VertexCount()) continue;
        map.u[p] = u;
        map.v[p] = 1.0f - v;
        map.has[p] = 1;
    }
    maps_.push_back(std::move(map));
}

// With polyStart_ = {0, 1, 3}, five triangles and lastPolsBase_ 0, polygon 1 yields triangles 1
// and 2, and polygon 2 yields 3 and 4.
void LwoReader::TrianglesOfPolygon(unsigned long poly, std::vector<level_triangle*>* out) {
    out->clear();
    // Polygon numbers of tags count from the start of the latest polygon list.
    const size_t p = lastPolsBase_ + poly;
    if (p >= polyStart_.size()) return;
    const size_t end = p + 1 < polyStart_.size() ? polyStart_[p + 1] : trigs_.size();
    for (size_t k = polyStart_[p]; k < end; ++k) out->push_back(trigs_[k]);
}

// Per-polygon UVs overwrite the vertex's own u and v, then copy them onto the corners of that
// polygon's triangles that use the vertex.
void LwoReader::VMad(long end, ImportBatch* batch) {
    char type[4];
    unsigned dim;
    std::string name;
    if (!Bytes(type, 4) || !U16(&dim) || !Name(end, &name)) return;
    if (std::memcmp(type, "TXUV", 4) != 0 || dim != 2) return;
    std::vector<level_triangle*> ts;
    while (Pos() + 12 <= end) {
        unsigned i, poly;
        float u, v;
        if (!U16(&i) || !U16(&poly) || !F32(&u) || !F32(&v)) break;
        mesh_vert* vert = batch->Vertex(long(pointBase_ + i));
        if (!vert) continue;
        vert->u = u;
        vert->v = 1.0f - v;
        TrianglesOfPolygon(poly, &ts);
        for (level_triangle* t : ts)
            for (int c = 0; c < 3; ++c)
                if (t->vertexPtrs[c] == vert) {
                    t->u[c] = vert->u;
                    t->v[c] = vert->v;
                    t->drawn = 1;
                }
    }
}

void LwoReader::Surf(long end) {
    Surface s;
    // The surface is stored only when its name reads, so surface numbers count readable SURF
    // chunks in file order.
    if (!Name(end, &s.name)) return;
    // The source surface name (usually empty): two bytes.
    unsigned skip;
    if (!U16(&skip)) return;
    char id[4];
    unsigned len;
    long start;
    while (NextSubChunk(end, id, &len, &start)) {
        if (!std::memcmp(id, "BLOK", 4)) Block(start + long(len), &s);
        // Sub-chunks are padded to even length.
        Seek(start + long(len) + (len & 1));
    }
    surfaces_.push_back(s);
}

// All blocks write into the same surface, so when a surface has several blocks, the values read
// last stand.
void LwoReader::Block(long end, Surface* s) {
    char id[4];
    unsigned len;
    long start;
    while (NextSubChunk(end, id, &len, &start)) {
        const long subEnd = start + long(len);
        unsigned value;
        if (!std::memcmp(id, "TMAP", 4)) {
            // Nested sub-chunks are read by the same loop, bounded by this sub-chunk's end.
            Block(subEnd, s);  // CNTR, SIZE and the others live inside
        } else if (!std::memcmp(id, "CNTR", 4) || !std::memcmp(id, "SIZE", 4)) {
            vector_type v;
            if (len >= 12 && F32(&v.x) && F32(&v.y) && F32(&v.z))
                (!std::memcmp(id, "CNTR", 4) ? s->center : s->size) = v;
        } else if (!std::memcmp(id, "PROJ", 4)) {
            // PROJ, IMAG and AXIS each take one 16-bit value; IMAG is matched against clip numbers
            // in Finish.
            if (len >= 2 && U16(&value)) s->proj = int(value);
        } else if (!std::memcmp(id, "IMAG", 4)) {
            if (len >= 2 && U16(&value)) s->clip = int(value);
        } else if (!std::memcmp(id, "AXIS", 4)) {
            if (len >= 2 && U16(&value)) s->axis = int(value);
        } else if (!std::memcmp(id, "VMAP", 4)) {
            Name(subEnd, &s->vmap);
        }
        Seek(subEnd + (len & 1));
    }
}

void LwoReader::PTag(long end) {
    char type[4];
    if (!Bytes(type, 4)) return;
    // Only surface tags assign surfaces; part and smoothing-group tags name
    // other things and must not change a triangle's surface.
    if (std::memcmp(type, "SURF", 4) != 0) return;
    // Entries are 4 bytes: a polygon number counted within the latest polygon list, and a surface
    // number counted in SURF order.
    std::vector<level_triangle*> ts;
    while (Pos() + 4 <= end) {
        unsigned poly, surf;
        if (!U16(&poly) || !U16(&surf)) break;
        TrianglesOfPolygon(poly, &ts);
        for (level_triangle* t : ts) t->roverudeMaterial = int(surf);
    }
}

void LwoReader::ClipChunk(long end) {
    unsigned long number;
    char id[4];
    unsigned len;
    // The first sub-chunk id is not checked; only its length matters, and it bounds the file name.
    if (!U32(&number) || !Bytes(id, 4) || !U16(&len)) return;
    std::string name;
    if (long(len) > end - Pos() || !Name(Pos() + long(len), &name)) return;
    // Only the file name part is kept and joined to the model's folder; the texture is loaded at
    // once.
    std::string file = folder_ + FileNameOfPath(name);
    clips_.push_back(Clip{long(number), LoadTextureByPath(file.c_str(), 0, fileName_)});
}

void LwoReader::Finish(ImportBatch* batch) {
    (void)batch;
    // Returns the first clip with that number, or 0 when none matches.
    auto clipTexture = [&](int clip) -> unsigned int {
        for (const Clip& c : clips_)
            if (c.number == clip) return c.texture;
        return 0;
    };
    auto corner = [&](level_triangle* t, int c) -> long { return long(t->vertexPtrs[c]->index); };
    // This clears the drawn marks that VMad set; from here on, drawn marks triangles that got UVs
    // from a map.
    for (level_triangle* t : trigs_) t->drawn = 0;
    // UV maps: the surface naming the map and its clip give the texture.
    for (const UVMap& map : maps_) {
        // When several surfaces name the map, the last one gives the texture; a map no surface
        // names is skipped.
        const Surface* surf = nullptr;
        for (const Surface& s : surfaces_)
            if (s.vmap == map.name) surf = &s;
        if (!surf) continue;
        const unsigned int tex = clipTexture(surf->clip);
        // Each such map resets every triangle's texture first, so after this loop the last
        // processed map alone decides which triangles carry a texture.
        for (level_triangle* t : trigs_) {
            t->theTexture = 0;
            for (int c = 0; c < 3; ++c) {
                size_t p = size_t(corner(t, c));
                if (p < map.has.size() && map.has[p]) {
                    t->u[c] = map.u[p];
                    t->v[c] = map.v[p];
                    t->theTexture = tex;
                    t->drawn = 1;
                }
            }
        }
    }
    // Each triangle's own surface decides its projection.
    const float toFile = scale_ != 0.0f ? roverude_modelScaleFactor / scale_ : roverude_modelScaleFactor;
    // toFile is roverude_modelScaleFactor / scale_, or the model scale alone when scale_ is 0.
    // Triangles without a valid surface number, or whose surface has no projection, keep the
    // results of the map pass.
    for (level_triangle* t : trigs_) {
        const Surface* surf = nullptr;
        if (t->roverudeMaterial >= 0 && size_t(t->roverudeMaterial) < surfaces_.size())
            surf = &surfaces_[size_t(t->roverudeMaterial)];
        if (!surf || surf->proj < 0) continue;
        const unsigned int tex = clipTexture(surf->clip);
        if (surf->proj == kProjPlanar) {
            // Places a coordinate across the surface's box: p 3, centre 1 and size 4 give 2 / 4 +
            // 0.5 = 1.0, and a zero size gives 0.5.
            auto rel = [](float p, float c, float s) { return s != 0.0f ? (p - c) / s + 0.5f : 0.5f; };
            for (int c = 0; c < 3; ++c) {
                const vector_type p{t->vertexPtrs[c]->pos.x * toFile, t->vertexPtrs[c]->pos.y * toFile,
                                    t->vertexPtrs[c]->pos.z * toFile};
                // Axis 0 projects onto z and y, axis 1 onto x and z, and any other axis onto x and
                // y; v is flipped each time.
                if (surf->axis == 0) {
                    t->u[c] = rel(p.z, surf->center.z, surf->size.z);
                    t->v[c] = 1.0f - rel(p.y, surf->center.y, surf->size.y);
                } else if (surf->axis == 1) {
                    t->u[c] = rel(p.x, surf->center.x, surf->size.x);
                    t->v[c] = 1.0f - rel(p.z, surf->center.z, surf->size.z);
                } else {
                    t->u[c] = rel(p.x, surf->center.x, surf->size.x);
                    t->v[c] = 1.0f - rel(p.y, surf->center.y, surf->size.y);
                }
            }
            t->theTexture = tex;
        } else if (surf->proj == kProjUV) {
            const UVMap* map = nullptr;
            for (const UVMap& m : maps_)
                if (m.name == surf->vmap) map = &m;
            // Corners the map does not cover keep their earlier UVs; the texture is set even when
            // no map matches.
            for (int c = 0; map && c < 3; ++c) {
                size_t p = size_t(corner(t, c));
                if (p < map->has.size() && map->has[p]) {
                    t->u[c] = map->u[p];
                    t->v[c] = map->v[p];
                }
            }
            t->theTexture = tex;
        } else {
            unsupportedMapping = true;
            // Other projections zero the UVs but leave the texture as the map pass set it.
            for (int c = 0; c < 3; ++c) t->u[c] = t->v[c] = 0.0f;
        }
    }
}
}  // namespace

void ImportLightwaveModel(char* fileName, float scaleFactor) {
    FILE* f = OpenModelInGameFolder(fileName);
    if (!f) return;
    ImportBatch batch;
    LwoReader reader(f, fileName, scaleFactor);
    const bool isLwo = reader.Read(&batch);
    std::fclose(f);
    // The reader returns false only when the file does not start with "FORM"; the batch is then
    // dropped unmerged.
    if (!isLwo) {
        OutputToDialog("This is no valid LWO model.");
        return;
    }
    // Runs after the file is closed, because clip textures were already loaded while reading.
    reader.Finish(&batch);
    if (reader.unsupportedMapping)
        OutputToConsole(
            "// The model uses unsupported mapping modes. Only Planar and UV mapping are supported.\n");
    if (reader.unsupportedPolys) {
        char msg[160];
        std::snprintf(msg, sizeof(msg),
                      "// %d polys have an unsupported amount of vertices, ie not 1,3 or 4 and will be ignored.\n",
                      reader.unsupportedPolys);
        OutputToConsole(msg);
    }
    if (reader.broken) ReportImportProblem(fileName, "the file is damaged: chunks run past their end; the rest was skipped.");
    if (batch.Refused()) {
        char msg[160];
        std::snprintf(msg, sizeof(msg), "%d triangles name points that do not exist and were skipped.",
                      batch.Refused());
        ReportImportProblem(fileName, msg);
    }
    const bool any = !batch.Empty();
    // The batch is merged even when empty; the level is regenerated only when something was read.
    batch.MergeIntoLevel(true);
    if (any) RegenerateLevelAfterImport();
}
