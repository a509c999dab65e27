// Drawing many posed models in few GL calls. Each model is placed on the CPU
// (its posed vertices and normals turned and moved by the object's angles and
// position) and its triangles are appended, corner by corner, to a batch that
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
#include <vector>

#include "models/KVE_Models.h"

class ModelDrawBatch {
public:
    // Draws mdl at the object's place as Draw_Korvane_Mdl (same arguments);
    // nothing for an absent model, one being edited, or dontDraw non-zero.
    // The model is drawn, in the order of the calls, by Finish, so it must
    // stay as it is until then.
    void Draw(kvnmdl* mdl, float xpos, float ypos, float zpos, float xang, float yang, float zang, int dontDraw);
    // Draws the models, asking for each one's records a few models ahead,
    // and sets the state that the last model's drawing leaves. Call once
    // after the walk.
    void Finish();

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
    static void FetchAhead(const kvnmdl* mdl, int distance);
    void DrawPlaced(const Placed& p);
    void Begin(const kvnmtrl& mat, const RunState& state);
    void Flush();
    void AppendMaterial(const kvnmdl* mdl, const kvnmtrl& mat, const float rot[9], const float move[3]);

    // Rows x, y and w of projection times model-view while the walk's back
    // faces are left out; cullBack_ false otherwise.
    bool cullBack_ = false;
    float toClip_[3][4] = {};
    bool FacesAway(const float* a, const float* b, const float* c) const;

    std::vector<Placed> queue_;   // the models of the walk, kept between walks
    std::vector<float> corners_;  // position, normal, u, v per corner; sized once
    size_t used_ = 0;             // floats of corners_ waiting for GL
    RunState state_{};
    bool inRun_ = false;     // a run's state is set in GL
    bool drewModel_ = false; // a model was drawn since the last Finish
    bool setNormal_ = false, setTexCoord_ = false;
    float lastNormal_[3] = {0, 0, 0}, lastTexCoord_[2] = {0, 0};
    unsigned long drawCalls_ = 0, walkDrawCalls_ = 0;
};
