// TObjectState: what a user can change on one scene object, read through
// its getters and the property protocol: class, name, wire colour,
// position, rotation, scale and every parameter the class lists (a new
// class needs nothing here). Undo steps keep two of them.
//
// Applying a state sets only what differs from the object, so undoing a
// move leaves the object's MeshID alone while undoing a shape change renews
// it, as the parameter setters do for every shape change.
//
// User-interface thread only.
#ifndef TORVANE_UI_OBJECT_STATE_H
#define TORVANE_UI_OBJECT_STATE_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/zk_types.h"
#include "scene/object3d.h"

struct TObjectState {
    // One parameter's value as the protocol copies it out.
    struct TParameter {
        unsigned int Type = 0;
        std::array<uint8_t, PROP_VALUE_MAX_BYTES> Bytes{};
        bool operator==(const TParameter&) const = default;
    };

    std::u16string ClassName;
    std::u16string Name;
    uint32_t WireColor = 0;
    _ZK_VEC3D_F32 Pos{};
    _ZK_VEC3D_F32 Rot{};
    _ZK_VEC3D_F32 Scl{};
    std::vector<TParameter> Parameters;

    // The object's state now.
    static TObjectState Capture(const TObject3D& object);
    // Sets object to this state, touching only what differs. False when the
    // object is of another class (nothing changes).
    bool ApplyTo(TObject3D& object) const;

    // Position, rotation and scale are equal, bit for bit.
    bool SamePlacement(const TObjectState& other) const;
    // Class, name, wire colour and parameters are equal, bit for bit.
    bool SameShapeAndLook(const TObjectState& other) const;
    bool operator==(const TObjectState& other) const {
        return SamePlacement(other) && SameShapeAndLook(other);
    }
};

#endif
