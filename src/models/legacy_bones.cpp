// Bones and pose look-ups of cached models, and the conversion of a pose
// file's axis and angle into three rotation angles.
#include <cmath>
#include <new>
#include <string_view>
#include <unordered_map>

#include "models/KVE_Legacy.h"

bonus* NewBone() {
    auto* b = new (std::nothrow) bonus{};
    if (!b) return nullptr;
    // The first three entries of each angle and position start at 0 (the
    // record is zeroed); the bone is in use.
    b->used = 1;
    return b;
}

bonus* GetBonePtrBySignature(bonus* first, const char* name) {
    for (bonus* b = first; b; b = b->next)
        if (KVE_EqualString(b->signature, name)) return b;
    return nullptr;
}

void LinkBones(bonus* first) {
    // The first bone of each name, found through a table so that many bones
    // do not each search the whole list.
    std::unordered_map<std::string_view, bonus*> byName;
    for (bonus* b = first; b; b = b->next) byName.emplace(b->signature, b);
    for (bonus* b = first; b; b = b->next) {
        const auto found = byName.find(b->parentSignature);
        bonus* parent = found == byName.end() ? nullptr : found->second;
        // A bone never hangs from itself.
        b->parent = parent == b ? nullptr : parent;
    }
}

pose* GetPosePtrBySignature(pose* first, const char* name) {
    for (pose* p = first; p; p = p->next)
        if (KVE_EqualString(p->signature, name)) return p;
    return nullptr;
}

std::unordered_map<std::string_view, pose*> PosesByName(pose* first) {
    std::unordered_map<std::string_view, pose*> byName;
    for (pose* p = first; p; p = p->next) byName.emplace(p->signature, p);
    return byName;
}

vector_type GetEularAngles(float angle, float x, float y, float z) {
    const float len = std::sqrt(x * x + y * y + z * z);
    if (!(len > 0.0f) || !std::isfinite(angle)) return vector_type{0.0f, 0.0f, 0.0f};
    x /= len;
    y /= len;
    z /= len;
    const double a = angle * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
    // Rotation matrix of the axis and angle.
    const double r00 = t * x * x + c, r01 = t * x * y - s * z;
    const double r10 = t * x * y + s * z, r11 = t * y * y + c;
    const double r20 = t * x * z - s * y, r21 = t * y * z + s * x, r22 = t * z * z + c;
    // The same matrix written as Rz * Ry * Rx.
    double sy = -r20;
    if (sy > 1.0) sy = 1.0;
    if (sy < -1.0) sy = -1.0;
    const double ay = std::asin(sy);
    double ax, az;
    if (std::fabs(sy) < 0.999999) {
        ax = std::atan2(r21, r22);
        az = std::atan2(r10, r00);
    } else {
        // Gimbal lock: the x and z turns share one axis; put it all on x.
        ax = std::atan2(sy > 0 ? r01 : -r01, r11);
        az = 0.0;
    }
    const double k = 180.0 / M_PI;
    return vector_type{static_cast<float>(ax * k), static_cast<float>(ay * k), static_cast<float>(az * k)};
}
