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
#include "world/float_steps.h"
#include "world/query_bvh.h"
#include "world/query_bvh_pages.h"
#include "world/query_bvh_quantised.h"
#include "world/query_bvh_wide.h"
#include "world/segment_tests.h"
#include "world/tree_index.h"

namespace {
constexpr uint32_t kNoBox = 0xffffffffu;
// Relative size of the rounding margin of the segment and distance searches:
// far above the few float roundings of the walks' tests.
constexpr double kMarginScale = 1e-5;
// Triangles whose |u|²|v|² / |u × v|² (1 / sin² of the angle between the two
// edges) exceeds this are slivers for the segment search.
constexpr double kSliverRatio = 1e4;
// Bound on the rounding of the segment-triangle test's barycentric solve,
// relative to the edge lengths and that ratio (some twenty float roundings).
constexpr double kHitRounding = 1e-6;
// Marks the segment hierarchy's items that stand for blocks of far
// parallelogram corners.
constexpr uint32_t kCornerItem = 0x40000000u;
// Segment hierarchies of up to this many items keep their boxes as floats
// (some 16000 nodes of 256 bytes, 4 MiB, which mostly stay in the caches).
size_t gExactSegmentItems = kDefaultExactSegmentItems;
// Coordinates up to which the segment search's float arithmetic has room.
constexpr double kFloatSearchLimit = 1e18;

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
    // Per box, in walk order, in separate arrays so that the small one (the
    // walk parent and the remembered answer, looked at for every triangle
    // whose marks are asked for) stays in the caches.
    struct Bounds {
        vector_type min, max;
    };
    std::vector<Bounds, querymem::HugePageAllocator<Bounds>> bounds;
    struct Link {
        uint32_t from;    // walk parent, kNoBox for the root
        uint32_t answer;  // search that last answered for the box (times 2), plus that answer
    };
    std::vector<Link, querymem::HugePageAllocator<Link>> links;
    std::vector<unsigned char> nested;    // inside its walk parent, which is nested too (the root is)
    std::unordered_map<const AABB*, uint32_t> indexOf;
    uint32_t search = 0;
    std::vector<uint32_t> path;

    void Build() {
        bounds.clear();
        links.clear();
        nested.clear();
        indexOf.clear();
        // The path records name boxes by their walk number: they go with it.
        records.clear();
        recordOf.clear();
        std::vector<std::pair<const AABB*, uint32_t>> todo{{&boxTree, kNoBox}};
        while (!todo.empty()) {
            auto [box, parent] = todo.back();
            todo.pop_back();
            if (!box || indexOf.count(box)) continue;
            const uint32_t i = uint32_t(bounds.size());
            indexOf.emplace(box, i);
            nested.push_back(parent == kNoBox || (nested[parent] && Inside(box->min, box->max, bounds[parent])));
            bounds.push_back(Bounds{box->min, box->max});
            links.push_back(Link{parent, 0});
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
        if (++search == 0x80000000u) {  // wrapped: forget every old answer
            for (Link& l : links) l.answer = 0;
            search = 1;
        }
    }
    // Whether the walk with the given box test marks box i: the box and every
    // box on the walk's path to it pass the test.
    template <typename Test>
    bool Marks(uint32_t i, Test test) {
        path.clear();
        bool above = true;  // the walk reaches the first box of the path
        for (uint32_t b = i; b != kNoBox; b = links[b].from) {
            if (links[b].answer >> 1 == search) {
                above = (links[b].answer & 1) != 0;
                break;
            }
            path.push_back(b);
            __builtin_prefetch(&bounds[b]);
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const Bounds& box = bounds[*it];
            above = above && test(box.min, box.max);
            links[*it].answer = search << 1 | (above ? 1u : 0u);
        }
        return above;
    }

    // The paths of the boxes that hold triangles written out with their
    // bounds, five boxes to a record of two cache lines: a box, its walk
    // parent and so on up, then the record of the next box up, which the
    // boxes below it share (so the upper records are few and mostly in the
    // caches). Reading a box's marks needs no walk of the parent links.
    static constexpr int kRecordBoxes = 5;
    struct alignas(64) PathRecord {
        Bounds box[kRecordBoxes];
        uint8_t count;   // boxes held
        uint8_t nested;  // bit i set when box[i] is nested
        uint32_t up;     // the record of the box above the last one held, or kNoBox
    };
    static_assert(sizeof(PathRecord) == 128, "a record fills two cache lines");
    std::vector<PathRecord, querymem::HugePageAllocator<PathRecord>> records;
    std::vector<uint32_t> recordOf;  // per box: the record its path starts with, or kNoBox
    std::vector<uint32_t> recordStarts;
    uint32_t RecordOf(uint32_t i) {
        if (recordOf.size() != links.size()) recordOf.assign(links.size(), kNoBox);
        // The boxes on the way up whose records are missing, five apart.
        recordStarts.clear();
        uint32_t b = i;
        while (b != kNoBox && recordOf[b] == kNoBox) {
            recordStarts.push_back(b);
            for (int n = 0; n < kRecordBoxes && b != kNoBox; ++n) b = links[b].from;
        }
        uint32_t up = b == kNoBox ? kNoBox : recordOf[b];
        for (auto start = recordStarts.rbegin(); start != recordStarts.rend(); ++start) {
            PathRecord record{};
            for (uint32_t x = *start; x != kNoBox && record.count < kRecordBoxes; x = links[x].from) {
                record.box[record.count] = bounds[x];
                if (nested[x]) record.nested |= uint8_t(1u << record.count);
                ++record.count;
            }
            record.up = up;
            up = recordOf[*start] = uint32_t(records.size());
            records.push_back(record);
        }
        return recordOf[i];
    }
    static void Prefetch(const PathRecord& record) {
        __builtin_prefetch(&record);
        __builtin_prefetch(reinterpret_cast<const char*>(&record) + 64);
    }
    // Whether the walk with the given box test marks the box whose path
    // starts with the `count` boxes given (nested: bit i set when box i is
    // nested) and goes on with record `up` (kNoBox: the path ends there):
    // the box and every box above it pass the test. passesWithAbove(box) may
    // tell for a nested box that it and every box above it pass (without
    // testing them); it must never say so wrongly.
    template <typename Test, typename PassesWithAbove>
    bool MarksOnPath(const Bounds* boxes, int count, unsigned nested, uint32_t up, Test test,
                     PassesWithAbove passesWithAbove) const {
        for (;;) {
            if (up != kNoBox) Prefetch(records[up]);
            for (int i = 0; i < count; ++i) {
                if ((nested >> i & 1) && passesWithAbove(boxes[i])) return true;
                if (!test(boxes[i].min, boxes[i].max)) return false;
            }
            if (up == kNoBox) return true;
            const PathRecord& record = records[up];
            boxes = record.box;
            count = record.count;
            nested = record.nested;
            up = record.up;
        }
    }
    // The first boxes of box i's path (i, its walk parent and so on up, at
    // most `room`) into boxes, with their nested bits; the record of the rest
    // (kNoBox when none) into *up. Returns how many were written.
    int PathHead(uint32_t i, Bounds* boxes, int room, uint8_t* nestedBits, uint32_t* up) {
        int count = 0;
        *nestedBits = 0;
        for (; i != kNoBox && count < room; i = links[i].from) {
            boxes[count] = bounds[i];
            if (nested[i]) *nestedBits |= uint8_t(1u << count);
            ++count;
        }
        *up = i == kNoBox ? kNoBox : RecordOf(i);
        return count;
    }
};

struct LevelQueries {
    // The triangles' records (list order, tree boxes, corners) serve every
    // triangle search; the box search's hierarchy and the segment search's
    // structures are built on their own first use.
    bool trigsBuilt = false, trigTreeBuilt = false, segmentsBuilt = false, pointsBuilt = false;

    TreeWalkShape shape;
    std::vector<level_triangle*> trigs;  // by list order
    std::vector<uint32_t> trigBox;       // walk index of each triangle's tree box
    // The triangle's own box lies inside its tree box, which is nested: when
    // the own box overlaps a query box, the box walk marks the tree box.
    std::vector<unsigned char> trigNested;
    std::vector<uint32_t> oddTrigs;
    WideBoxHierarchy trigTree;  // own boxes, numbered by list order
    // Copies of the corners, by list order (taken when the hierarchy is
    // built; every change of the mesh rebuilds it), for the swept-sphere
    // test, which reads nothing else of a triangle.
    struct Corners {
        vector_type at[3];
    };
    std::vector<Corners> trigCorners;
    std::vector<unsigned char> trigComplete;  // all three corners present
    double trigScale = 0;

    // The segment search. Whole triangles with finite corners are sorted by
    // how their test's rounding behaves: for most, every hit the test
    // reports lies in boxes known in advance (see HitBoxes), and `segTree`
    // holds those boxes and is searched nearest first, stopping at the
    // nearest hit; the rest (slivers, and triangles whose own box is not
    // the bounds of their corners) are in `looseTree`, searched whole.
    QuantisedWideHierarchy segTree;
    // Small levels keep segTree's boxes as floats instead (`segTreeExact`):
    // no steps to work out at every node, and the whole hierarchy stays in
    // the caches all the same; large ones take the steps' half of the memory.
    WideBoxHierarchy segTreeExact;
    // segTree's items are blocks of up to four triangles of one tree box
    // that lie close together, tested four at a time, and (numbers with
    // kCornerItem) blocks of up to eight far-corner boxes, each standing for
    // its triangle (a far corner mostly lies well outside the triangle's
    // box: in the triangles' blocks it would make their boxes far larger;
    // one that lies inside its triangle's block box needs no box of its
    // own); both kinds lie in the hierarchy's leaf order. With the triangles, a
    // block holds what is looked at for a triangle the test hits: its
    // normal, and the first six boxes of the tree box's path (see
    // TreeWalkShape::records; the walk's test mostly stops within them, even
    // on large levels), so that one read of six cache lines, asked for
    // early, serves the whole test. A triangle's own box is the bounds of
    // its corners.
    static constexpr int kHeadBoxes = 6;
    struct alignas(64) SegmentBlock {
        segtest::TriangleBlock tris;  // lanes' slots: list order
        float normal[3][4];           // [axis][lane]
        TreeWalkShape::Bounds path[kHeadBoxes];
        uint32_t pathUp;  // record of the rest of the path, or kNoBox
        uint8_t pathCount, pathNested;
    };
    static_assert(sizeof(SegmentBlock) == 384, "a block fills six cache lines");
    std::vector<SegmentBlock, querymem::HugePageAllocator<SegmentBlock>> segBlocks;
    static constexpr int kCornerLanes = 8;
    struct alignas(64) CornerBlock {
        // [axis][lane]; a lane without a corner holds an empty box
        float lo[3][kCornerLanes], hi[3][kCornerLanes];
        uint32_t lane[kCornerLanes];  // the triangle's place: block * 4 + lane; kNoSlot when none
    };
    static_assert(sizeof(CornerBlock) == 256, "a corner block fills four cache lines");
    std::vector<CornerBlock, querymem::HugePageAllocator<CornerBlock>> cornerBlocks;
    std::vector<uint32_t> looseIds;
    BoxHierarchy looseTree;
    std::vector<uint32_t> segOdd;  // corners or box not finite
    double segScale = 0;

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
    bool ReadyForTriangleRecords() {
        if (!TreeIndexValid()) return false;
        if (!trigsBuilt) BuildTriangles();
        trigsBuilt = true;
        return true;
    }
    bool ReadyForTriangles() {
        if (!ReadyForTriangleRecords()) return false;
        if (!trigTreeBuilt) BuildTriangleTree();
        trigTreeBuilt = true;
        return true;
    }
    bool ReadyForSegments() {
        if (!ReadyForTriangleRecords() || trigs.size() >= kCornerItem) return false;
        if (!segmentsBuilt) BuildSegments();
        segmentsBuilt = true;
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
        trigScale = 0;
        const AABB* lastParent = nullptr;
        uint32_t lastIndex = kNoBox;
        const size_t count = CountLevelTriangles();
        trigs.reserve(count);
        trigComplete.reserve(count);
        trigCorners.reserve(count);
        trigBox.reserve(count);
        trigNested.reserve(count);
        for (level_triangle* t = baseLT.next; t; t = t->next) {
            const uint32_t id = uint32_t(trigs.size());
            trigs.push_back(t);
            const bool complete = t->vertexPtrs[0] && t->vertexPtrs[1] && t->vertexPtrs[2];
            trigComplete.push_back(complete);
            trigCorners.push_back(complete ? Corners{{t->vertexPtrs[0]->pos, t->vertexPtrs[1]->pos, t->vertexPtrs[2]->pos}}
                                           : Corners{});
            const AABB& b = t->boundingBox;
            // Neighbours in the list mostly share their tree box.
            if (b.parent != lastParent) {
                lastParent = b.parent;
                lastIndex = b.parent ? shape.IndexOf(b.parent) : kNoBox;
            }
            trigBox.push_back(lastIndex);
            const uint32_t tree = trigBox.back();
            trigNested.push_back(tree != kNoBox && shape.nested[tree] && Inside(b.min, b.max, shape.bounds[tree]));
            if (tree == kNoBox) continue;  // no walk ever marks its box
            if (!InTrigTree(id)) {
                oddTrigs.push_back(id);
                continue;
            }
            trigScale = std::max({trigScale, Largest(b.min), Largest(b.max)});
        }
    }
    // The box search's hierarchy over the own boxes of the triangles that
    // some walk may mark (those BuildTriangles did not set aside).
    bool InTrigTree(uint32_t id) const {
        const AABB& b = trigs[id]->boundingBox;
        return trigBox[id] != kNoBox && Finite(b.min) && Finite(b.max);
    }
    void BuildTriangleTree() {
        std::vector<QueryItemBox> boxes;
        std::vector<uint32_t> ids;
        boxes.reserve(trigs.size());
        ids.reserve(trigs.size());
        for (uint32_t id = 0; id < trigs.size(); ++id) {
            if (!InTrigTree(id)) continue;
            boxes.push_back(ItemBox(trigs[id]->boundingBox.min, trigs[id]->boundingBox.max));
            ids.push_back(id);
        }
        std::vector<uint32_t> leafOrder;
        trigTree.Build(boxes, ids, &leafOrder);
    }

    void BuildSegments() {
        std::vector<QueryItemBox> boxes, cornerBoxes, looseBoxes;
        std::vector<uint32_t> ids, cornerItems;
        // Room for all (memory is touched only as far as it is used).
        boxes.reserve(trigs.size());
        ids.reserve(trigs.size());
        cornerBoxes.reserve(trigs.size());
        cornerItems.reserve(trigs.size());
        segScale = 0;
        for (uint32_t id = 0; id < trigs.size(); ++id) {
            const level_triangle* t = trigs[id];
            if (trigBox[id] == kNoBox) continue;  // never marked
            if (!trigComplete[id]) continue;  // never tested
            const vector_type* corners = trigCorners[id].at;
            const AABB& own = t->boundingBox;
            if (!Finite(corners[0]) || !Finite(corners[1]) || !Finite(corners[2]) || !Finite(own.min) ||
                !Finite(own.max)) {
                segOdd.push_back(id);
                continue;
            }
            const segtest::TrianglePrep prep = segtest::PrepareTriangle(corners);
            QueryItemBox box, corner;
            bool cornerOutside = false;
            vector_type lo, hi;
            CornerBounds(corners, &lo, &hi);
            const bool ownFromCorners = lo.x == own.min.x && lo.y == own.min.y && lo.z == own.min.z &&
                                        hi.x == own.max.x && hi.y == own.max.y && hi.z == own.max.z;
            if (!ownFromCorners || !HitBoxes(prep, own, &box, &cornerOutside, &corner)) {
                looseIds.push_back(id);
                looseBoxes.push_back(ItemBox(own.min, own.max));
                segScale = std::max({segScale, Largest(own.min), Largest(own.max)});
                continue;
            }
            for (const QueryItemBox* b : {&box, &corner})
                for (int k = 0; k < 3; ++k)
                    segScale = std::max({segScale, std::fabs(double(b->min[k])), std::fabs(double(b->max[k]))});
            if (cornerOutside) {
                cornerBoxes.push_back(corner);
                cornerItems.push_back(uint32_t(ids.size()));
            }
            boxes.push_back(box);
            ids.push_back(id);
        }
        BuildSegmentBlocks(boxes, ids, cornerBoxes, cornerItems);
        std::vector<uint32_t> looseSlots(looseIds.size());
        for (uint32_t i = 0; i < looseSlots.size(); ++i) looseSlots[i] = i;
        looseTree.Build(looseBoxes, looseSlots);
    }

    // The bounds of three corners (min and max of the floats, exact).
    static void CornerBounds(const vector_type* c, vector_type* lo, vector_type* hi) {
        *lo = vector_type{std::min({c[0].x, c[1].x, c[2].x}), std::min({c[0].y, c[1].y, c[2].y}),
                          std::min({c[0].z, c[1].z, c[2].z})};
        *hi = vector_type{std::max({c[0].x, c[1].x, c[2].x}), std::max({c[0].y, c[1].y, c[2].y}),
                          std::max({c[0].z, c[1].z, c[2].z})};
    }

    // A triangle block before it is written: its items (places in the
    // builder's boxes and ids; a lane past `count` repeats the last item)
    // and the tree box they share.
    struct BlockPlan {
        uint32_t item[4];
        uint32_t count;
        uint32_t treeBox;
    };
    SegmentBlock MakeBlock(const BlockPlan& plan, const std::vector<uint32_t>& ids) {
        constexpr uint32_t kNoSlot = segtest::TriangleBlock::kNoSlot;
        SegmentBlock block{};
        block.pathCount =
            uint8_t(shape.PathHead(plan.treeBox, block.path, kHeadBoxes, &block.pathNested, &block.pathUp));
        for (uint32_t lane = 0; lane < 4; ++lane) {
            const uint32_t id = ids[plan.item[lane]];
            block.tris.Set(int(lane), trigCorners[id].at, lane < plan.count ? id : kNoSlot);
            const vector_type& normal = trigs[id]->normal;
            block.normal[0][lane] = normal.x;
            block.normal[1][lane] = normal.y;
            block.normal[2][lane] = normal.z;
        }
        return block;
    }

    // Groups the triangles' hit boxes and the far corners' boxes (each kind
    // apart) into blocks of up to four that lie close together: the
    // triangles of one tree box apart from the others, so that a block's
    // triangles share their tree-box path. Builds segTree over the blocks'
    // boxes and writes the blocks in its leaf order (once: the triangle
    // blocks are planned first). cornerItems name the corners' triangles by
    // their place in boxes and ids.
    void BuildSegmentBlocks(const std::vector<QueryItemBox>& boxes, const std::vector<uint32_t>& ids,
                            const std::vector<QueryItemBox>& cornerBoxes, const std::vector<uint32_t>& cornerItems) {
        constexpr uint32_t kNoSlot = segtest::TriangleBlock::kNoSlot;
        std::vector<QueryItemBox> blockBoxes;
        std::vector<uint32_t> blockNumbers;
        std::vector<BlockPlan> blocks;
        // A corner block before it is written: its grouping leaf's first
        // slot and item count.
        struct CornerPlan {
            uint32_t start, count;
        };
        std::vector<CornerPlan> corners;
        std::vector<uint32_t> laneOf(ids.size());  // per item: block * 4 + lane, until the blocks are placed
        // The items by tree box, in their order within each (a counting
        // sort: stable, like the tree boxes' runs need).
        std::vector<uint32_t> byTreeBox(ids.size());
        {
            std::vector<uint32_t> next(shape.links.size() + 1, 0);
            for (uint32_t id : ids) ++next[trigBox[id] + 1];
            for (size_t b = 1; b < next.size(); ++b) next[b] += next[b - 1];
            for (uint32_t i = 0; i < ids.size(); ++i) byTreeBox[next[trigBox[ids[i]]]++] = i;
        }
        // A block of `count` items, item(lane) for lane < count, with the box.
        auto addBlock = [&](uint32_t treeBox, uint32_t count, auto item, const float* lo, const float* hi) {
            BlockPlan block{{}, count, treeBox};
            for (uint32_t lane = 0; lane < 4; ++lane) {
                block.item[lane] = item(std::min(lane, count - 1));
                if (lane < count) laneOf[block.item[lane]] = uint32_t(blocks.size()) * 4 + lane;
            }
            blockBoxes.push_back(QueryItemBox{{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}});
            blockNumbers.push_back(uint32_t(blocks.size()));
            blocks.push_back(block);
        };
        std::vector<QueryItemBox> runBoxes;
        std::vector<uint32_t> runItems;
        BoxHierarchy grouping;
        for (size_t from = 0; from < byTreeBox.size();) {
            const uint32_t treeBox = trigBox[ids[byTreeBox[from]]];
            size_t end = from;
            while (end < byTreeBox.size() && trigBox[ids[byTreeBox[end]]] == treeBox) ++end;
            const uint32_t* run = byTreeBox.data() + from;
            const uint32_t count = uint32_t(end - from);
            from = end;
            if (count <= 4) {
                // One block, in run order (what the grouping would make).
                float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
                for (uint32_t i = 0; i < count; ++i)
                    for (int k = 0; k < 3; ++k) {
                        lo[k] = std::min(lo[k], boxes[run[i]].min[k]);
                        hi[k] = std::max(hi[k], boxes[run[i]].max[k]);
                    }
                addBlock(treeBox, count, [&](uint32_t lane) { return run[lane]; }, lo, hi);
                continue;
            }
            runBoxes.clear();
            runItems.clear();
            for (uint32_t i = 0; i < count; ++i) {
                runBoxes.push_back(boxes[run[i]]);
                runItems.push_back(run[i]);
            }
            grouping.Build(runBoxes, runItems, 4, false);
            grouping.ForEachLeaf([&](const BoxHierarchy::Node& leaf) {
                addBlock(treeBox, leaf.count, [&](uint32_t lane) { return grouping.IdAt(leaf.start + lane); },
                         leaf.min, leaf.max);
            });
        }
        // A far corner inside its triangle's block box needs no box of its
        // own: the search visits the block wherever the corner box is met,
        // and the block test counts the corner.
        std::vector<QueryItemBox> outerBoxes;
        std::vector<uint32_t> outerItems;
        for (size_t i = 0; i < cornerBoxes.size(); ++i) {
            const QueryItemBox& block = blockBoxes[laneOf[cornerItems[i]] / 4];
            const QueryItemBox& corner = cornerBoxes[i];
            bool inside = true;
            for (int k = 0; k < 3; ++k)
                inside = inside && block.min[k] <= corner.min[k] && corner.max[k] <= block.max[k];
            if (inside) continue;
            outerBoxes.push_back(corner);
            outerItems.push_back(cornerItems[i]);
        }
        grouping.Build(outerBoxes, outerItems, kCornerLanes, true);
        grouping.ForEachLeaf([&](const BoxHierarchy::Node& leaf) {
            blockBoxes.push_back(
                QueryItemBox{{leaf.min[0], leaf.min[1], leaf.min[2]}, {leaf.max[0], leaf.max[1], leaf.max[2]}});
            blockNumbers.push_back(kCornerItem | uint32_t(corners.size()));
            corners.push_back(CornerPlan{leaf.start, leaf.count});
        });
        std::vector<uint32_t> leafOrder;
        if (blockBoxes.size() <= gExactSegmentItems)
            segTreeExact.Build(blockBoxes, blockNumbers, &leafOrder);
        else
            segTree.Build(blockBoxes, blockNumbers, &leafOrder);
        // Both kinds of blocks are written in leaf order, the corners' lanes
        // naming their triangles' final places.
        std::vector<uint32_t> placeOf(blocks.size()), cornerPlaceOf(corners.size());
        uint32_t placed = 0, cornersPlaced = 0;
        for (uint32_t number : leafOrder) {
            if (number & kCornerItem)
                cornerPlaceOf[number & ~kCornerItem] = cornersPlaced++;
            else
                placeOf[number] = placed++;
        }
        segBlocks.reserve(blocks.size());
        cornerBlocks.reserve(corners.size());
        for (size_t place = 0; place < leafOrder.size(); ++place) {
            // What a block a few places on reads lies all over the arrays by
            // triangle: asked for ahead.
            constexpr size_t kAhead = 4;
            if (place + kAhead < leafOrder.size() && !(leafOrder[place + kAhead] & kCornerItem)) {
                const BlockPlan& ahead = blocks[leafOrder[place + kAhead]];
                for (uint32_t lane = 0; lane < ahead.count; ++lane) {
                    const uint32_t id = ids[ahead.item[lane]];
                    __builtin_prefetch(&trigCorners[id]);
                    __builtin_prefetch(&trigs[id]->normal);
                }
            }
            const uint32_t number = leafOrder[place];
            if (!(number & kCornerItem)) {
                segBlocks.push_back(MakeBlock(blocks[number], ids));
                continue;
            }
            const CornerPlan& plan = corners[number & ~kCornerItem];
            CornerBlock block;
            for (uint32_t lane = 0; lane < kCornerLanes; ++lane) {
                const bool used = lane < plan.count;
                const QueryItemBox* box = used ? &grouping.BoxAt(plan.start + lane) : nullptr;
                for (int k = 0; k < 3; ++k) {
                    block.lo[k][lane] = used ? box->min[k] : INFINITY;
                    block.hi[k][lane] = used ? box->max[k] : -INFINITY;
                }
                const uint32_t at = used ? laneOf[grouping.IdAt(plan.start + lane)] : 0;
                block.lane[lane] = used ? placeOf[at / 4] * 4 + at % 4 : kNoSlot;
            }
            cornerBlocks.push_back(block);
        }
        const auto number = [&](uint32_t n) {
            return n & kCornerItem ? kCornerItem | cornerPlaceOf[n & ~kCornerItem] : placeOf[n];
        };
        segTree.Renumber(number);
        segTreeExact.Renumber(number);
        shape.records.shrink_to_fit();
    }

    segtest::TrianglePrep PrepOf(uint32_t id) const {
        const level_triangle* t = trigs[id];
        const vector_type corners[3] = {t->vertexPtrs[0]->pos, t->vertexPtrs[1]->pos, t->vertexPtrs[2]->pos};
        return segtest::PrepareTriangle(corners);
    }

    // Boxes that hold every hit the segment-triangle test can report on the
    // triangle, up to rounding far below the search margin: the triangle's
    // own box, and a box around the far corner of the parallelogram on its
    // two edges (the test counts that corner too) when the own box does not
    // hold it; both grown by a bound on how far the rounding of the test's
    // barycentric solve can move a reported hit, which grows with the ratio
    // |u|²|v|² / |u × v|². False for slivers, whose ratio is so large that
    // no useful bound exists.
    static bool HitBoxes(const segtest::TrianglePrep& t, const AABB& own, QueryItemBox* box, bool* cornerOutside,
                         QueryItemBox* corner) {
        const double u[3] = {t.u.x, t.u.y, t.u.z}, v[3] = {t.v.x, t.v.y, t.v.z};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2], vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        const double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        if (!(nn > 0.0) || !std::isfinite(uu) || !std::isfinite(vv)) return false;
        const double ratio = uu * vv / nn;
        if (!(ratio <= kSliverRatio)) return false;
        const double grow = kHitRounding * ratio * (std::sqrt(uu) + std::sqrt(vv));
        const double p0[3] = {t.p0.x, t.p0.y, t.p0.z};
        const double ownMin[3] = {own.min.x, own.min.y, own.min.z}, ownMax[3] = {own.max.x, own.max.y, own.max.z};
        *cornerOutside = false;
        for (int k = 0; k < 3; ++k) {
            // The own box holds the corners (it is made from them); taking
            // them in as well costs nothing and keeps the claim local.
            const double pts[3] = {p0[k], p0[k] + u[k], p0[k] + v[k]};
            const double far = p0[k] + u[k] + v[k];
            if (!Outward(std::min({pts[0], pts[1], pts[2], ownMin[k]}) - grow,
                         std::max({pts[0], pts[1], pts[2], ownMax[k]}) + grow, &box->min[k], &box->max[k]) ||
                !Outward(far - grow, far + grow, &corner->min[k], &corner->max[k]))
                return false;
            if (corner->min[k] < box->min[k] || corner->max[k] > box->max[k]) *cornerOutside = true;
        }
        return true;
    }
    // Float bounds holding [lo, hi]; false when they are not finite.
    static bool Outward(double lo, double hi, float* flo, float* fhi) {
        *flo = float(lo);
        *fhi = float(hi);
        if (double(*flo) > lo) *flo = NextFloatDown(*flo);
        if (double(*fhi) < hi) *fhi = NextFloatUp(*fhi);
        return std::isfinite(*flo) && std::isfinite(*fhi);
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
        // The sphere test measures every edge and vertex it is given, so the
        // searches need not keep their boxes.
        edgeTree.Build(boxes, ids, 4, false);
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
        vertTree.Build(boxes, ids, 4, false);
    }

    // Keeps in `found` the triangles whose tree box the walk marks, among
    // the found ones and those looked at by every search that pass the
    // own-box test, in list order. The found ones passed the own-box test
    // already when `foundExact`, else they are tested too.
    template <typename OwnBoxTest>
    void KeepTriangles(OwnBoxTest test, bool foundExact, bool boxOverlap) {
        size_t kept = 0;
        if (!foundExact) {
            for (uint32_t id : found)
                if (test(trigs[id]->boundingBox.min, trigs[id]->boundingBox.max)) found[kept++] = id;
            found.resize(kept);
        }
        for (uint32_t id : oddTrigs)
            if (test(trigs[id]->boundingBox.min, trigs[id]->boundingBox.max)) found.push_back(id);
        std::sort(found.begin(), found.end());
        shape.NewSearch();
        kept = 0;
        for (uint32_t id : found)
            if ((boxOverlap && trigNested[id]) || shape.Marks(trigBox[id], test)) found[kept++] = id;
        found.resize(kept);
    }
    // The triangles of the box search through the tree marks, in `found`.
    void SearchBox(vector_type lo, vector_type hi) {
        found.clear();
        const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
        // The hierarchy's overlap test is the own-box test itself.
        trigTree.CollectOverlapping(l, h, &found);
        // The corners of what is found are read when the search is done.
        for (uint32_t id : found) __builtin_prefetch(&trigCorners[id]);
        KeepTriangles(
            [&](const vector_type& bmin, const vector_type& bmax) { return BoxesOverlap(bmin, bmax, lo, hi) != 0; },
            true, true);
    }
};

LevelQueries& Queries() {
    static LevelQueries q;
    return q;
}
}  // namespace

void DropLevelQueries() { Queries().Drop(); }

void SetExactSegmentHierarchyLimit(size_t items) {
    gExactSegmentItems = items;
    DropLevelQueries();
}

namespace {
template <typename T, typename A>
size_t Held(const std::vector<T, A>& v) {
    return v.capacity() * sizeof(T);
}
}  // namespace

LevelQueryMemory LevelQueriesMemory() {
    const LevelQueries& q = Queries();
    const TreeWalkShape& w = q.shape;
    LevelQueryMemory m;
    // The map's nodes: a key, a value, a link and the hash, roughly.
    const size_t mapBytes = w.indexOf.size() * 32 + w.indexOf.bucket_count() * sizeof(void*);
    m.triangles = q.trigTree.MemoryBytes() + Held(q.trigCorners) + Held(q.trigComplete) + Held(q.trigs) +
                  Held(q.trigBox) + Held(q.trigNested) + Held(q.oddTrigs) + Held(w.bounds) + Held(w.links) +
                  Held(w.nested) + mapBytes;
    m.segments = q.segTree.MemoryBytes() + q.segTreeExact.MemoryBytes() + Held(q.segBlocks) +
                 Held(q.cornerBlocks) + Held(w.records) + Held(w.recordOf) + Held(q.looseIds) +
                 q.looseTree.MemoryBytes() + Held(q.segOdd);
    m.points = q.edgeTree.MemoryBytes() + q.vertTree.MemoryBytes() + Held(q.edges) + Held(q.verts) +
               Held(q.oddEdges) + Held(q.oddVerts);
    return m;
}

bool QueryTrianglesInBox(vector_type lo, vector_type hi, std::vector<level_triangle*>* out) {
    LevelQueries& q = Queries();
    if (!q.ReadyForTriangles()) return false;
    q.SearchBox(lo, hi);
    out->clear();
    for (uint32_t id : q.found) out->push_back(q.trigs[id]);
    return true;
}

bool QueryTriangleCornersInBox(vector_type lo, vector_type hi, std::vector<const vector_type*>* out) {
    LevelQueries& q = Queries();
    if (!q.ReadyForTriangles()) return false;
    q.SearchBox(lo, hi);
    out->clear();
    for (uint32_t id : q.found)
        if (q.trigComplete[id]) out->push_back(q.trigCorners[id].at);
    return true;
}

bool QueryTrianglesOnSegment(vector_type a, vector_type b, std::vector<level_triangle*>* out) {
    // The float segment-box test treats coordinates that are not finite in
    // ways no margin covers; such segments take the walk.
    if (!Finite(a) || !Finite(b)) return false;
    LevelQueries& q = Queries();
    if (!q.ReadyForTriangles()) return false;
    if (q.trigScale > kFloatSearchLimit || Largest(a) > kFloatSearchLimit || Largest(b) > kFloatSearchLimit)
        return false;
    q.found.clear();
    const double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    const double margin = kMarginScale * (1.0 + q.trigScale + Largest(a) + Largest(b));
    q.trigTree.VisitAlongSegment(
        pa, pb, margin,
        [&](uint32_t id) {
            q.found.push_back(id);
            return INFINITY;
        },
        [](uint32_t) {});
    q.KeepTriangles(
        [&](const vector_type& bmin, const vector_type& bmax) { return SegmentTouchesBox(a, b, bmin, bmax) != 0; },
        false, false);
    out->clear();
    for (uint32_t id : q.found) out->push_back(q.trigs[id]);
    return true;
}

bool NearestLevelHitOnSegment(vector_type a, vector_type b, SegmentLevelHit* hit) {
    *hit = SegmentLevelHit{};
    if (!Finite(a) || !Finite(b)) return false;
    LevelQueries& q = Queries();
    if (!q.ReadyForSegments()) return false;
    // The float search needs room below the float range; levels and segments
    // beyond it take the walk.
    if (q.segScale > kFloatSearchLimit || Largest(a) > kFloatSearchLimit || Largest(b) > kFloatSearchLimit)
        return false;
    const double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    const double margin = kMarginScale * (1.0 + q.segScale + Largest(a) + Largest(b));
    const double length = std::sqrt((pb[0] - pa[0]) * (pb[0] - pa[0]) + (pb[1] - pa[1]) * (pb[1] - pa[1]) +
                                    (pb[2] - pa[2]) * (pb[2] - pa[2]));
    auto own = [&](const vector_type& bmin, const vector_type& bmax) {
        vector_type at;
        return segtest::SegmentBox(bmin, bmax, a, b, &at) != 0;
    };
    // A box that holds an end of the segment passes the segment-box test
    // (the end is the intercept); so does every box that holds that box.
    auto holdsAnEnd = [&](const TreeWalkShape::Bounds& box) {
        return segtest::Outcode(box.min, box.max, a) == 0 || segtest::Outcode(box.min, box.max, b) == 0;
    };
    const vector_type dir = segtest::Sub(b, a);
    uint32_t nearestOrder = 0;
    // Every hit of a triangle in segTree lies in its grown box, so it is at
    // least as far from a as the point where the segment enters that box:
    // boxes entered beyond the nearest hit hold nothing nearer.
    float reach = INFINITY;
    // A triangle the segment-triangle test hits at `point`; marks() tells
    // whether the walk marks its tree box.
    auto take = [&](const vector_type& point, uint32_t id, const vector_type& ownMin, const vector_type& ownMax,
                    const vector_type& normal, auto marks) {
        // Whether the search gives a triangle matters only for the ones hit:
        // its own box and the walk's marks are looked at for those alone.
        if (!own(ownMin, ownMax) || !marks()) return;
        hit->any = true;
        const float d = vectorDistance(a, point);
        if (hit->nearest && !(d < hit->distance || (d == hit->distance && id < nearestOrder))) return;
        hit->nearest = true;
        hit->distance = d;
        hit->point = point;
        hit->normal = normal;
        nearestOrder = id;
        if (length > 0.0 && d < INFINITY)
            reach = std::min(reach, float((double(d) * (1.0 + kMarginScale) + margin) / length));
    };
    // The segment-triangle test on one triangle; the point where it hits.
    auto hits = [&](const segtest::TrianglePrep& prep, vector_type* point) {
        return segtest::PlaneCrossing(prep, a, dir, point) && segtest::PointInTriangle(prep, *point) == 1;
    };
    auto takeById = [&](uint32_t id) {
        vector_type point;
        if (!hits(q.PrepOf(id), &point)) return;
        const level_triangle* t = q.trigs[id];
        // The tree-box path is looked up only when the own-box test asks.
        take(point, id, t->boundingBox.min, t->boundingBox.max, t->normal, [&] {
            return q.shape.MarksOnPath(nullptr, 0, 0, q.shape.RecordOf(q.trigBox[id]), own, holdsAnEnd);
        });
    };
    for (uint32_t id : q.segOdd) takeById(id);
    if (!q.looseTree.Empty()) {
        q.found.clear();
        q.looseTree.CollectNearSegment(pa, pb, margin, &q.found);
        for (uint32_t i : q.found) takeById(q.looseIds[i]);
    }
    // Lane `lane` of a block, hit at *point, or tested here when point is null.
    auto takeLane = [&](const LevelQueries::SegmentBlock& block, int lane, const vector_type* point) {
        const uint32_t id = block.tris.slot[lane];
        if (id == segtest::TriangleBlock::kNoSlot) return;
        const vector_type corners[3] = {block.tris.Corner(lane, 0), block.tris.Corner(lane, 1),
                                        block.tris.Corner(lane, 2)};
        vector_type tested;
        if (!point) {
            if (!hits(segtest::PrepareTriangle(corners), &tested)) return;
            point = &tested;
        }
        vector_type lo, hi;
        LevelQueries::CornerBounds(corners, &lo, &hi);
        const vector_type normal{block.normal[0][lane], block.normal[1][lane], block.normal[2][lane]};
        take(*point, id, lo, hi, normal, [&] {
            return q.shape.MarksOnPath(block.path, block.pathCount, block.pathNested, block.pathUp, own, holdsAnEnd);
        });
    };
    const SegmentSlabs slabs(pa, pb, margin);
    const auto visit = [&](uint32_t number) {
        if (number & kCornerItem) {
            // Far corners: the triangles whose corner box the segment meets.
            const LevelQueries::CornerBlock& corners = q.cornerBlocks[number & ~kCornerItem];
            for (int row = 0; row < LevelQueries::kCornerLanes; row += 4) {
                const float* lo[3] = {corners.lo[0] + row, corners.lo[1] + row, corners.lo[2] + row};
                const float* hi[3] = {corners.hi[0] + row, corners.hi[1] + row, corners.hi[2] + row};
                float entry[4];
                for (int lanes = slabs.Test(lo, hi, reach, entry); lanes; lanes &= lanes - 1) {
                    const uint32_t at = corners.lane[row + __builtin_ctz(unsigned(lanes))];
                    if (at != segtest::TriangleBlock::kNoSlot) takeLane(q.segBlocks[at / 4], int(at % 4), nullptr);
                }
            }
            return reach;
        }
        const LevelQueries::SegmentBlock& block = q.segBlocks[number];
        // The rest of the tree-box path, for a hit (asked for while the
        // block is tested).
        if (block.pathUp != kNoBox) TreeWalkShape::Prefetch(q.shape.records[block.pathUp]);
        // The block test gives the lanes the one-triangle test hits, and
        // its points.
        float points[3][4];
        for (int lanes = segtest::BlockHits(block.tris, a, dir, points); lanes; lanes &= lanes - 1) {
            const int lane = __builtin_ctz(unsigned(lanes));
            const vector_type point{points[0][lane], points[1][lane], points[2][lane]};
            takeLane(block, lane, &point);
        }
        return reach;
    };
    const auto prefetch = [&](uint32_t number) {
        const char* from = number & kCornerItem
                               ? reinterpret_cast<const char*>(&q.cornerBlocks[number & ~kCornerItem])
                               : reinterpret_cast<const char*>(&q.segBlocks[number]);
        const size_t bytes = number & kCornerItem ? sizeof(LevelQueries::CornerBlock)
                                                  : sizeof(LevelQueries::SegmentBlock);
        for (size_t line = 0; line < bytes; line += 64) __builtin_prefetch(from + line);
    };
    if (!q.segTreeExact.Empty())
        WalkAlongSegment(q.segTreeExact, slabs, visit, prefetch);
    else
        q.segTree.VisitAlongSegment(slabs, visit, prefetch);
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


