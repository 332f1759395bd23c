// TObjectState: an object's user-visible state, captured and applied.
#include "ui/object_state.h"

#include <cstring>

#include "scene/object3d.h"

namespace {

// Takes a snapshot of an object through its getters and later writes it back through its setters,
// skipping whatever already matches. Capture and ApplyTo both read parameters through
// ReadParameters, so saved and current values have the same form when compared. Vectors are
// compared as raw bytes: 0.0 and -0.0 count as different, while a NaN matches an identical NaN and
// isn't set again.
bool SameBits(const _ZK_VEC3D_F32& a, const _ZK_VEC3D_F32& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The parameters of object as the protocol reads them.
std::vector<TObjectState::TParameter> ReadParameters(const TObject3D& object) {
    const unsigned int n = object.Property_GetNumProperties();
    // Elements start zeroed, so bytes a getter leaves unwritten still compare equal.
    std::vector<TObjectState::TParameter> parameters(n);
    for (unsigned int i = 0; i < n; ++i) {
        parameters[i].Type = object.Property_GetType(i);
        object.Property_GetValue(i, parameters[i].Bytes.data());
    }
    return parameters;
}

// Passes over the parameters: a setter's limit may depend on a parameter
// set after it, so a value refused on the first pass is set again.
constexpr int kParameterPasses = 3;

} // namespace

TObjectState TObjectState::Capture(const TObject3D& object) {
    TObjectState s;
    s.ClassName = object._GetClassName();
    s.Name = object.GetName();
    s.WireColor = object.GetWireColorL();
    object.GetPos(&s.Pos);
    object.GetRot(&s.Rot);
    object.GetScl(&s.Scl);
    s.Parameters = ReadParameters(object);
    return s;
}

bool TObjectState::ApplyTo(TObject3D& object) const {
    // Checked before any setter runs, so a refusal leaves the object untouched. Equal counts also
    // keep Parameters[i] in range below.
    if (object._GetClassName() != ClassName ||
        object.Property_GetNumProperties() != Parameters.size())
        return false;
    _ZK_VEC3D_F32 v;
    if (!SameBits(*object.GetPos(&v), Pos)) object.SetPos(&Pos);
    if (!SameBits(*object.GetRot(&v), Rot)) object.SetRot(&Rot);
    if (!SameBits(*object.GetScl(&v), Scl)) object.SetScl(&Scl);
    if (object.GetName() != Name) object.SetName(Name.c_str());
    if (object.GetWireColorL() != WireColor) object.SetWireColorL(WireColor);
    for (int pass = 0; pass < kParameterPasses; ++pass) {
        // Read afresh on each pass. If parameter 0 is limited by parameter 1, pass one sets only
        // 1, pass two sets 0, and pass three finds no difference and stops.
        const std::vector<TParameter> now = ReadParameters(object);
        bool changed = false;
        for (unsigned int i = 0; i < now.size(); ++i) {
            if (now[i] == Parameters[i]) continue;
            object.Property_SetValue(i, Parameters[i].Bytes.data());
            changed = true;
        }
        if (!changed) break;
    }
    return true;
}

bool TObjectState::SamePlacement(const TObjectState& other) const {
    return SameBits(Pos, other.Pos) && SameBits(Rot, other.Rot) && SameBits(Scl, other.Scl);
}

bool TObjectState::SameShapeAndLook(const TObjectState& other) const {
    return ClassName == other.ClassName && Name == other.Name && WireColor == other.WireColor &&
           Parameters == other.Parameters;
}
