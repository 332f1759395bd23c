/*
 * Turns a sequence of clicks and mouse moves into one scene object, with NumClick as the stage.
 * On_Mouse_Point creates the object at count 1 or 2 through StartObject and calls FinishObject at
 * the tool's last count; in between, On_Mouse_Move sets the dimensions that belong to the current
 * count. The tools keep no typed pointer between events, since the scene owns the object and
 * LiveObject fetches it anew. Both handlers return NumClick, which is 0 once creation has failed
 * or the object has been lost.
 */
#include "interaction/create_tools.h"

#include <cmath>

#include "foundation/hx3d.h"
#include "foundation/zk_core.h"
#include "scene/geom_circle.h"
#include "scene/geom_cone.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/geom_torus.h"
#include "scene/light_plane.h"
#include "scene/object3d_names.h"

namespace {

// Steps around the round objects as they are created.
constexpr unsigned int kCircleSides = 32;
// Used by the cylinder as well as the cone.
constexpr unsigned int kConeSides = 32;
constexpr unsigned int kSphereSegments = 32;
constexpr unsigned int kTorusSegments = 48;
constexpr unsigned int kTorusSides = 24;
// A new torus starts with this tube radius and a ring radius of 0.
constexpr float kTorusTubeRadius = 5.0f;

float F32(double v) {
    return static_cast<float>(v);
}

// Width, length and centre of a flat rectangle (plane, light plane).
template <class T>
void SetRect(T* object, double width, double length, _ZK_VEC3D_F32 centre) {
    // The position is rewritten along with the size, because StartObject placed the object at the
    // point under the mouse, not at the middle of the rectangle.
    object->SetWidth(F32(width));
    object->SetLength(F32(length));
    object->SetPos(&centre);
}

} // namespace

// ---- Plane ----

unsigned int TTool_CreatePlane::On_Mouse_Point() {
    if (NumClick == 1) StartObject<TGeomPlane>(kObjName_Plane, 0.0f, 0.0f);
    if (NumClick == 3) FinishObject();
    return NumClick;
}

unsigned int TTool_CreatePlane::On_Mouse_Move() {
    // Fetch the object before testing NumClick: LiveObject sets the count to 0 when the object was
    // deleted or deselected, and the handler must return that new value.
    auto* plane = LiveObject<TGeomPlane>();
    if (plane != nullptr && NumClick == 2) {
        const TGroundRect rect = GroundRect();
        SetRect(plane, rect.Width, rect.Length, ToF32(rect.Center));
    }
    return NumClick;
}

// ---- Box ----

unsigned int TTool_CreateBox::On_Mouse_Point() {
    if (NumClick == 1) StartObject<TGeomBox>(kObjName_Box, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    if (NumClick == 4) FinishObject();
    return NumClick;
}

unsigned int TTool_CreateBox::On_Mouse_Move() {
    auto* box = LiveObject<TGeomBox>();
    if (box == nullptr) return NumClick;
    if (NumClick == 2) {
        const TGroundRect rect = GroundRect();
        box->__SetWidth1(F32(rect.Width));
        box->__SetLength1(F32(rect.Length));
        const _ZK_VEC3D_F32 centre = ToF32(rect.Center);
        box->SetPos(&centre);
    } else if (NumClick == 3) {
        // Base and position are left alone at this count, so they keep what the last move at count
        // 2 gave them.
        box->SetHeight(F32(ScreenUp()));
    }
    return NumClick;
}

// ---- Pyramid ----

unsigned int TTool_CreatePyramid::On_Mouse_Point() {
    if (NumClick == 2) {
        if (auto* pyramid =
                StartObject<TGeomPyramid>(kObjName_Pyramid, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f)) {
            // The flag stays set while base and height are shaped; the click at count 4 clears it
            // before the top gets its own size.
            pyramid->__SetForceBox(1);
        }
    }
    if (NumClick == 4) {
        // The top is shaped from here on; it starts equal to the base.
        if (auto* pyramid = LiveObject<TGeomPyramid>()) pyramid->__SetForceBox(0);
    }
    if (NumClick == 5) FinishObject();
    return NumClick;
}

unsigned int TTool_CreatePyramid::On_Mouse_Move() {
    auto* pyramid = LiveObject<TGeomPyramid>();
    if (pyramid == nullptr) return NumClick;
    if (NumClick == 2) {
        const TGroundRect rect = GroundRect();
        pyramid->__SetWidth1(F32(rect.Width));
        pyramid->__SetLength1(F32(rect.Length));
        // The top follows the base on every move, so it already has the base's size when its own
        // shaping begins.
        pyramid->__SetWidth2(pyramid->__GetWidth1());
        pyramid->__SetLength2(pyramid->__GetLength1());
        const _ZK_VEC3D_F32 centre = ToF32(rect.Center);
        pyramid->SetPos(&centre);
    } else if (NumClick == 3) {
        pyramid->SetHeight(F32(ScreenUp()));
    } else if (NumClick == 4) {
        // The top is worked out from the base, not from its own last value, so moves do not add
        // up. With a base width of 100, k of 0.5 and x going from 300 to 280, Width2 becomes 100 -
        // 20 * 0.5 = 90.
        const double k = WorldPerPixel();
        pyramid->__SetWidth2(F32(pyramid->__GetWidth1() - (ViewXY_Prev.x - ViewXY.x) * k));
        pyramid->__SetLength2(F32(pyramid->__GetLength1() + (ViewXY_Prev.y - ViewXY.y) * k));
    }
    return NumClick;
}

// ---- Circle ----

unsigned int TTool_CreateCircle::On_Mouse_Point() {
    // Creation and shaping share count 2 here, while the plane is created one count before it is
    // shaped.
    if (NumClick == 2) StartObject<TGeomCircle>(kObjName_Circle, 0.0f, kCircleSides);
    if (NumClick == 3) FinishObject();
    return NumClick;
}

unsigned int TTool_CreateCircle::On_Mouse_Move() {
    auto* circle = LiveObject<TGeomCircle>();
    // No SetPos follows, so the circle keeps the ground point it was created at.
    if (circle != nullptr && NumClick == 2) circle->SetRadius(F32(GroundDist()));
    return NumClick;
}

// ---- Cylinder ----

unsigned int TTool_CreateCylinder::On_Mouse_Point() {
    if (NumClick == 2) StartObject<TGeomCylinder>(kObjName_Cylinder, 0.0f, 0.0f, 0.0f, kConeSides);
    if (NumClick == 4) FinishObject();
    return NumClick;
}

unsigned int TTool_CreateCylinder::On_Mouse_Move() {
    auto* cylinder = LiveObject<TGeomCylinder>();
    if (cylinder == nullptr) return NumClick;
    if (NumClick == 2) cylinder->__SetRadius1(F32(GroundDist()));
    if (NumClick == 3) cylinder->SetHeight(F32(ScreenUp()));
    return NumClick;
}

// ---- Cone ----

unsigned int TTool_CreateCone::On_Mouse_Point() {
    if (NumClick == 2) {
        if (auto* cone = StartObject<TGeomCone>(kObjName_Cone, 0.0f, 0.0f, 0.0f, kConeSides)) {
            cone->__SetForceCylinder(1);
        }
    }
    if (NumClick == 4) {
        // The top radius is shaped from here on; it starts equal to the base.
        if (auto* cone = LiveObject<TGeomCone>()) cone->__SetForceCylinder(0);
    }
    if (NumClick == 5) FinishObject();
    return NumClick;
}

unsigned int TTool_CreateCone::On_Mouse_Move() {
    auto* cone = LiveObject<TGeomCone>();
    if (cone == nullptr) return NumClick;
    if (NumClick == 2) {
        cone->__SetRadius1(F32(GroundDist()));
        cone->__SetRadius2(cone->__GetRadius1());
    } else if (NumClick == 3) {
        cone->SetHeight(F32(ScreenUp()));
    } else if (NumClick == 4) {
        // Taken from the base radius: 40 with a ScreenUp() of -15 gives 25, and with -40 gives 0,
        // a pointed tip.
        cone->__SetRadius2(F32(cone->__GetRadius1() + ScreenUp()));
    }
    return NumClick;
}

// ---- Sphere ----

unsigned int TTool_CreateSphere::On_Mouse_Point() {
    if (NumClick == 2) StartObject<TGeomSphere>(kObjName_Sphere, 0.0f, kSphereSegments);
    if (NumClick == 3) FinishObject();
    return NumClick;
}

unsigned int TTool_CreateSphere::On_Mouse_Move() {
    auto* sphere = LiveObject<TGeomSphere>();
    if (sphere != nullptr && NumClick == 2) sphere->SetRadius(F32(GroundDist()));
    return NumClick;
}

// ---- Torus ----

unsigned int TTool_CreateTorus::On_Mouse_Point() {
    if (NumClick == 2) {
        // Only the ring radius starts at 0; the tube keeps its starting radius until count 3.
        StartObject<TGeomTorus>(kObjName_Torus, 0.0f, kTorusTubeRadius, kTorusSegments,
                                kTorusSides);
    }
    if (NumClick == 4) FinishObject();
    return NumClick;
}

unsigned int TTool_CreateTorus::On_Mouse_Move() {
    auto* torus = LiveObject<TGeomTorus>();
    if (torus == nullptr) return NumClick;
    if (NumClick == 2) {
        torus->SetRadius1(F32(GroundDist()));
    } else if (NumClick == 3) {
        _ZK_VEC3D_F32 p;
        torus->GetPos(&p);
        _ZK_VEC3D_F64 pos;
        ZK_Vec3D_F32_to_F64(&pos, &p);
        // The tube radius is the change in distance from the torus centre, whichever way the mouse
        // goes: 50 at WorldPos_Prev and 62 or 38 now both give 12. Circling the centre at a
        // constant distance gives 0.
        const double fromClick = HX3DVec3Distance_f64(&pos, &WorldPos_Prev);
        const double fromMouse = HX3DVec3Distance_f64(&pos, &WorldPos);
        torus->SetRadius2(F32(std::fabs(fromClick - fromMouse)));
    }
    return NumClick;
}

// ---- Light plane ----

unsigned int TTool_CreateLightPlane::On_Mouse_Point() {
    if (NumClick == 1) StartObject<TLightPlane>(kObjName_LightPlane, 0.0f, 0.0f);
    if (NumClick == 3) FinishObject();
    return NumClick;
}

// Sized exactly like the plane; SetRect is a template, so both types need SetWidth, SetLength and
// SetPos.
unsigned int TTool_CreateLightPlane::On_Mouse_Move() {
    auto* light = LiveObject<TLightPlane>();
    if (light != nullptr && NumClick == 2) {
        const TGroundRect rect = GroundRect();
        SetRect(light, rect.Width, rect.Length, ToF32(rect.Center));
    }
    return NumClick;
}
