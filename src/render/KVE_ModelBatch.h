// Drawing many posed models in few GL calls. Each model is placed on the CPU
// (its vertices and normals taken through the matrices of its last posing:
// the object's place times each bone's chain) and its triangles are
// appended, corner by corner, to a batch that
// goes to GL in one call whenever the material state changes. Triangles keep
// the order in which Draw_Korvane_Mdl would give them, and each run is drawn
// in the state that call would set, so the picture is the same; the walk ends
// in the state a last Draw_Korvane_Mdl leaves (colour, normal and texture
// coordinate included).
//
// While back faces are culled (front faces counter-clockwise), a triangle
// that plainly faces away from the eye is not handed to GL at all; one on
// the edge, or reaching behind the eye, is left to GL to decide.
//
// Only for play mode with colour-material off, as the frame's object walks
// have it: the edit views' skeletons and boxes are drawn by
// Draw_Korvane_Mdl itself.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "models/KVE_Models.h"

class ModelDrawBatch {
public:
    // Draws mdl at the object's place as Draw_Korvane_Mdl (same arguments);
    // nothing for an absent model, one being edited, or dontDraw non-zero.
    // The model must have been posed there by PoseObjectModel2, as the
    // frame's walks do just before. The model may be placed as late as the
    // next Draw or Finish, so it and GL's culling and matrices must stay as
    // they are until Finish.
    void Draw(kvnmdl* mdl, float xpos, float ypos, float zpos, float xang, float yang, float zang, int dontDraw);
    // Hands the rest of the batch to GL and sets the state that the last
    // model's drawing leaves. Call once after the walk.
    void Finish();
    // Asks for what placing mdl reads, for a walk that draws it `distance`
    // objects later: the model record's lines at 2 or more, its arrays and
    // materials and its owner's light switch (read through the record) at 1.
    static void FetchAhead(const kvnmdl* mdl, int distance);

    // GL draw calls made by the walk that the last Finish ended.
    unsigned long WalkDrawCalls() const { return walkDrawCalls_; }

private:
    // What GL is set to for a run of triangles; compared bit for bit.
    struct RunState {
        float shininess, specular[4], diffuse[4], ambient[4], emission[4];
        float colour[4];
        float wireSize;
        unsigned int texture;
        int textured, blend, lux;
    };
    struct Placed {
        kvnmdl* mdl;
        float x, y, z, xang, yang, zang;
    };
    static RunState StateOf(const kvnmtrl& mat, bool lux);
    void StartWalk();
    static void FetchLast(const kvnmdl* mdl);
    std::optional<Placed> pending_;  // drawn by the next Draw or Finish
    void DrawPlaced(const Placed& p);
    void Begin(const kvnmtrl& mat, const RunState& state);
    void Flush();
    void AppendMaterial(const kvnmdl* mdl, const kvnmtrl& mat);

    // The model's vertex slots in world space: placed_ and normals_ (three
    // floats a slot), turn_ the object's rotation (row by row) for face
    // normals, and clip_ the slots' clip-space x, y and w while back faces
    // are left out.
    void Reserve(size_t slots);
    void PlaceSlot(const float* m, const float* nm, size_t i, const float* p, const float* n);
    bool PlaceFromPose(const kvnmdl* mdl);
    void PlaceFromDrawData(kvnmdl* mdl, const Placed& p);
    std::vector<float> placed_, normals_, clip_;
    std::vector<unsigned int> stamps_;  // slots placed by a bone: stampNow_
    unsigned int stampNow_ = 0;
    float turn_[9] = {};

    // Rows x, y and w of projection times model-view while the walk's back
    // faces are left out; cullBack_ false otherwise.
    bool cullBack_ = false;
    float toClip_[3][4] = {};
    static bool FacesAway(const float* a, const float* b, const float* c);

    std::vector<float> corners_;  // position, normal (, u, v) per corner; sized once
    size_t used_ = 0;             // floats of corners_ waiting for GL
    RunState state_{};
    bool walking_ = false;   // a walk's culling is read
    bool inRun_ = false;     // a run's state is set in GL
    bool drewModel_ = false; // a model was drawn since the last Finish
    bool setNormal_ = false, setTexCoord_ = false;
    float lastNormal_[3] = {0, 0, 0}, lastTexCoord_[2] = {0, 0};
    unsigned long drawCalls_ = 0, walkDrawCalls_ = 0;
};
