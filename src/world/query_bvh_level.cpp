// The level's collision searches through the query hierarchies: triangles
// for the swept-box and segment searches, mesh edges and vertices for the
// moving-sphere test. Each search gives exactly what the plain walk gives:
//  - the hierarchy finds a superset of the items the walk's own-box test
//    accepts (exact for box overlap, grown by a rounding margin for segments
//    and distances);
//  - the walk's exact own-box test is applied to each item found;
//  - a triangle counts only when the box walk of the tree marks its tree
//    box, which happens when that box and every box on the walk's path from
//    the root pass the walk's test; this is evaluated per search with the
//    answers for shared ancestors remembered;
//  - items with coordinates that are not finite numbers are not placed in a
//    hierarchy and are looked at by every search;
//  - the result is sorted back into list order.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "world/KVE_Collision.h"
#include "world/KVE_Culling.h"
#include "world/KVE_Mesh.h"
#include "world/query_bvh.h"
#include "world/tree_index.h"

namespace {
constexpr uint32_t kNoBox = 0xffffffffu;
// Relative size of the rounding margin of the segment and distance searches:
// far above the few float roundings of the walks' tests.
constexpr double kMarginScale = 1e-5;

bool Finite(const vector_type& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
double Largest(const vector_type& v) { return std::max({std::fabs(double(v.x)), std::fabs(double(v.y)), std::fabs(double(v.z))}); }

QueryItemBox ItemBox(const vector_type& lo, const vector_type& hi) {
    return QueryItemBox{{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
}

// The box tree as the walks see it: boxes reached from the root through
// sub1/sub2, each with the box the walk came from.
// Whether [lo, hi] lies inside box (bounds included). Then a box that
// overlaps [lo, hi] overlaps the outer box too: the comparisons are exact.
template <typename B>
bool Inside(const vector_type& lo, const vector_type& hi, const B& box) {
    return box.min.x <= lo.x && box.min.y <= lo.y && box.min.z <= lo.z && hi.x <= box.max.x && hi.y <= box.max.y &&
           hi.z <= box.max.z;
}

struct TreeWalkShape {
    struct Box {
        vector_type min, max;
        uint32_t from;    // walk parent, kNoBox for the root
        uint32_t seen;    // search that last answered for this box
        uint32_t marked;  // that answer
        bool nested;      // inside its walk parent, which is nested too (the root is)
    };
    std::vector<Box> boxes;  // in walk order, bounds copied side by side
    std::unordered_map<const AABB*, uint32_t> indexOf;
    uint32_t search = 0;
    std::vector<uint32_t> path;

    void Build() {
        boxes.clear();
        indexOf.clear();
        std::vector<std::pair<const AABB*, uint32_t>> todo{{&boxTree, kNoBox}};
        while (!todo.empty()) {
            auto [box, parent] = todo.back();
            todo.pop_back();
            if (!box || indexOf.count(box)) continue;
            const uint32_t i = uint32_t(boxes.size());
            indexOf.emplace(box, i);
            const bool nested = parent == kNoBox || (boxes[parent].nested && Inside(box->min, box->max, boxes[parent]));
            boxes.push_back(Box{box->min, box->max, parent, 0, 0, nested});
            todo.push_back({box->sub2, i});
            todo.push_back({box->sub1, i});
        }
        search = 0;
    }
    uint32_t IndexOf(const AABB* box) const {
        auto it = indexOf.find(box);
        return it == indexOf.end() ? kNoBox : it->second;
    }
    void NewSearch() {
        if (++search == 0) {  // wrapped: forget every old answer
            for (Box& b : boxes) b.seen = 0;
            search = 1;
        }
    }
    // Whether the walk with the given box test marks box i: the box and every
    // box on the walk's path to it pass the test.
    template <typename Test>
    bool Marks(uint32_t i, Test test) {
        path.clear();
        bool above = true;  // the walk reaches the first box of the path
        for (uint32_t b = i; b != kNoBox; b = boxes[b].from) {
            if (boxes[b].seen == search) {
                above = boxes[b].marked != 0;
                break;
            }
            path.push_back(b);
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            Box& box = boxes[*it];
            above = above && test(box.min, box.max);
            box.seen = search;
            box.marked = above ? 1 : 0;
        }
        return above;
    }
};

// What the segment search needs of a triangle, kept in the hierarchy's leaf
// order so that a leaf's triangles lie side by side: copies of its box,
// corners and normal (taken when the hierarchy is built; every change of the
// mesh rebuilds it), its place in the list and its tree box.
struct TriangleCopy {
    vector_type min, max;
    vector_type corners[3];
    vector_type normal;
    uint32_t id;
    uint32_t treeBox;
    bool complete;  // all three corners present
};

struct LevelQueries {
    bool trigsBuilt = false, pointsBuilt = false;

    TreeWalkShape shape;
    std::vector<level_triangle*> trigs;  // by list order
    std::vector<uint32_t> trigBox;       // walk index of each triangle's tree box
    // The triangle's own box lies inside its tree box, which is nested: when
    // the own box overlaps a query box, the box walk marks the tree box.
    std::vector<unsigned char> trigNested;
    std::vector<uint32_t> oddTrigs;
    BoxHierarchy trigTree;
    std::vector<TriangleCopy> trigCopies;  // leaf order
    double trigScale = 0;

    std::vector<mesh_edge*> edges;  // by list order
    std::vector<uint32_t> oddEdges;
    BoxHierarchy edgeTree;
    std::vector<mesh_vert*> verts;  // by list order
    std::vector<uint32_t> oddVerts;
    BoxHierarchy vertTree;
    double pointScale = 0;

    std::vector<uint32_t> found;

    // Each set of hierarchies is built on its first search after a rebuild of
    // the box tree and dropped when the tree is rebuilt or freed.
    bool ReadyForTriangles() {
        if (!TreeIndexValid()) return false;
        if (!trigsBuilt) BuildTriangles();
        trigsBuilt = true;
        return true;
    }
    bool ReadyForPoints() {
        if (!TreeIndexValid()) return false;
        if (!pointsBuilt) BuildPoints();
        pointsBuilt = true;
        return true;
    }
    void Drop() {
        if (!trigsBuilt && !pointsBuilt) return;
        *this = LevelQueries{};
    }

    void BuildTriangles() {
        shape.Build();
        trigs.clear();
        trigBox.clear();
        trigNested.clear();
        oddTrigs.clear();
        std::vector<QueryItemBox> boxes;
        std::vector<uint32_t> ids;
        trigScale = 0;
        for (level_triangle* t = baseLT.next; t; t = t->next) {
            const uint32_t id = uint32_t(trigs.size());
            trigs.push_back(t);
            const AABB& b = t->boundingBox;
            trigBox.push_back(b.parent ? shape.IndexOf(b.parent) : kNoBox);
            const uint32_t tree = trigBox.back();
            trigNested.push_back(tree != kNoBox && shape.boxes[tree].nested && Inside(b.min, b.max, shape.boxes[tree]));
            if (tree == kNoBox) continue;  // no walk ever marks its box
            if (!Finite(b.min) || !Finite(b.max)) {
                oddTrigs.push_back(id);
                continue;
            }
            trigScale = std::max({trigScale, Largest(b.min), Largest(b.max)});
            boxes.push_back(ItemBox(b.min, b.max));
            ids.push_back(id);
        }
        trigTree.Build(boxes, ids);
        trigCopies.resize(trigTree.Size());
        for (uint32_t slot = 0; slot < trigTree.Size(); ++slot) trigCopies[slot] = CopyOf(trigTree.IdAt(slot));
    }

    TriangleCopy CopyOf(uint32_t id) const {
        const level_triangle* t = trigs[id];
        TriangleCopy c{};
        c.min = t->boundingBox.min;
        c.max = t->boundingBox.max;
        c.normal = t->normal;
        c.id = id;
        c.treeBox = trigBox[id];
        c.complete = t->vertexPtrs[0] && t->vertexPtrs[1] && t->vertexPtrs[2];
        if (c.complete)
            for (int k = 0; k < 3; ++k) c.corners[k] = t->vertexPtrs[k]->pos;
        return c;
    }

    void BuildPoints() {
        edges.clear();
        oddEdges.clear();
        verts.clear();
        oddVerts.clear();
        pointScale = 0;
        std::vector<QueryItemBox> boxes;
        std::vector<uint32_t> ids;
        for (mesh_edge* e = baseEdge.next; e; e = e->next) {
            const uint32_t id = uint32_t(edges.size());
            edges.push_back(e);
            if (!e->v1 || !e->v2) continue;  // the walk skips it too
            const vector_type a = e->v1->pos, b = e->v2->pos;
            if (!Finite(a) || !Finite(b)) {
                oddEdges.push_back(id);
                continue;
            }
            pointScale = std::max({pointScale, Largest(a), Largest(b)});
            boxes.push_back(ItemBox(vector_type{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                                    vector_type{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}));
            ids.push_back(id);
        }
        edgeTree.Build(boxes, ids);
        boxes.clear();
        ids.clear();
        for (mesh_vert* v = baseMeshVert.next; v; v = v->next) {
            const uint32_t id = uint32_t(verts.size());
            verts.push_back(v);
            if (!Finite(v->pos)) {
                oddVerts.push_back(id);
                continue;
            }
            pointScale = std::max(pointScale, Largest(v->pos));
            boxes.push_back(ItemBox(v->pos, v->pos));
            ids.push_back(id);
        }
        vertTree.Build(boxes, ids);
    }

    // Keeps the found triangles that pass the own-box test and whose tree
    // box the walk marks, in list order.
    template <typename OwnBoxTest>
    void KeepTriangles(OwnBoxTest test, bool boxOverlap, std::vector<level_triangle*>* out) {
        found.insert(found.end(), oddTrigs.begin(), oddTrigs.end());
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        shape.NewSearch();
        out->clear();
        for (uint32_t id : found) {
            level_triangle* t = trigs[id];
            if (!test(t->boundingBox.min, t->boundingBox.max)) continue;
            if (!(boxOverlap && trigNested[id]) && !shape.Marks(trigBox[id], test)) continue;
            out->push_back(t);
        }
    }
};

LevelQueries& Queries() {
    static LevelQueries q;
    return q;
}
}  // namespace

void DropLevelQueries() { Queries().Drop(); }

bool QueryTrianglesInBox(vector_type lo, vector_type hi, std::vector<level_triangle*>* out) {
    LevelQueries& q = Queries();
    if (!q.ReadyForTriangles()) return false;
    q.found.clear();
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    q.trigTree.CollectOverlapping(l, h, &q.found);
    q.KeepTriangles(
        [&](const vector_type& bmin, const vector_type& bmax) { return BoxesOverlap(bmin, bmax, lo, hi) != 0; }, true,
        out);
    return true;
}

bool QueryTrianglesOnSegment(vector_type a, vector_type b, std::vector<level_triangle*>* out) {
    // The float segment-box test treats coordinates that are not finite in
    // ways no margin covers; such segments take the walk.
    if (!Finite(a) || !Finite(b)) return false;
    LevelQueries& q = Queries();
    if (!q.ReadyForTriangles()) return false;
    q.found.clear();
    const double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    const double margin = kMarginScale * (1.0 + q.trigScale + Largest(a) + Largest(b));
    q.trigTree.CollectNearSegment(pa, pb, margin, &q.found);
    q.KeepTriangles(
        [&](const vector_type& bmin, const vector_type& bmax) { return SegmentTouchesBox(a, b, bmin, bmax) != 0; },
        false, out);
    return true;
}

bool NearestLevelHitOnSegment(vector_type a, vector_type b, SegmentLevelHit* hit) {
    *hit = SegmentLevelHit{};
    if (!Finite(a) || !Finite(b)) return false;
    LevelQueries& q = Queries();
    if (!q.ReadyForTriangles()) return false;
    const double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    const double margin = kMarginScale * (1.0 + q.trigScale + Largest(a) + Largest(b));
    const double length = std::sqrt((pb[0] - pa[0]) * (pb[0] - pa[0]) + (pb[1] - pa[1]) * (pb[1] - pa[1]) +
                                    (pb[2] - pa[2]) * (pb[2] - pa[2]));
    auto own = [&](const vector_type& bmin, const vector_type& bmax) { return SegmentTouchesBox(a, b, bmin, bmax) != 0; };
    q.shape.NewSearch();
    uint32_t nearestOrder = 0;
    // A hit lies in its triangle's box (up to rounding), so it is at least
    // as far from a as the point where the segment enters the grown box:
    // boxes entered beyond the nearest hit hold nothing nearer.
    double reach = INFINITY;
    const BoxHierarchy::SegmentProbe probe(pa, pb, margin);
    auto take = [&](const TriangleCopy& c) {
        if (!c.complete) return;
        vector_type plane[3] = {c.corners[0], c.corners[1], c.corners[2]}, point;
        if (LineSegmentCollidesWithTriangle(plane, &a, &b, &point) != 1) return;
        // Whether the search gives a triangle matters only for the ones hit:
        // its own box and the walk's marks are looked at for those alone.
        if (!own(c.min, c.max) || !q.shape.Marks(c.treeBox, own)) return;
        hit->any = true;
        const float d = vectorDistance(a, point);
        if (hit->nearest && !(d < hit->distance || (d == hit->distance && c.id < nearestOrder))) return;
        hit->nearest = true;
        hit->distance = d;
        hit->point = point;
        hit->normal = c.normal;
        nearestOrder = c.id;
        if (length > 0.0 && d < INFINITY) reach = std::min(reach, (double(d) * (1.0 + kMarginScale) + margin) / length);
    };
    for (uint32_t id : q.oddTrigs) take(q.CopyOf(id));
    q.trigTree.VisitAlongSegment(
        pa, pb, margin,
        [&](uint32_t slot) {
            const TriangleCopy& c = q.trigCopies[slot];
            const double entry = probe.Entry(c.min, c.max);
            if (entry >= 0.0 && entry <= reach) take(c);
            return reach;
        },
        [&](uint32_t first, uint32_t count) {
            const char* from = reinterpret_cast<const char*>(&q.trigCopies[first]);
            const char* to = reinterpret_cast<const char*>(&q.trigCopies[first + count - 1] + 1);
            for (const char* p = from; p < to; p += 64) __builtin_prefetch(p);
        });
    return true;
}

bool QueryMeshPointsNear(vector_type p, float r, std::vector<mesh_edge*>* edges, std::vector<mesh_vert*>* verts) {
    if (!Finite(p) || !std::isfinite(r)) return false;
    LevelQueries& q = Queries();
    if (!q.ReadyForPoints()) return false;
    const double reach = double(r) + kMarginScale * (1.0 + q.pointScale + Largest(p) + std::fabs(double(r)));
    const float lo[3] = {float(p.x - reach), float(p.y - reach), float(p.z - reach)};
    const float hi[3] = {float(p.x + reach), float(p.y + reach), float(p.z + reach)};
    auto collect = [&](const BoxHierarchy& tree, const std::vector<uint32_t>& odd) {
        q.found.clear();
        tree.CollectOverlapping(lo, hi, &q.found);
        q.found.insert(q.found.end(), odd.begin(), odd.end());
        std::sort(q.found.begin(), q.found.end());
    };
    collect(q.edgeTree, q.oddEdges);
    edges->clear();
    for (uint32_t id : q.found) edges->push_back(q.edges[id]);
    collect(q.vertTree, q.oddVerts);
    verts->clear();
    for (uint32_t id : q.found) verts->push_back(q.verts[id]);
    return true;
}
