/*
 * Maps class names to functions that create the objects, through one constant table. Both the
 * lookup and the list of names read that table, so they cannot disagree about which classes exist.
 */
#include "document/object_factory.h"

#include "scene/geom_circle.h"
#include "scene/geom_cone.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/geom_torus.h"
#include "scene/light_plane.h"

namespace {

// Create is a plain function pointer; the lambdas in the table capture nothing, so they convert to
// it and the table can be constexpr.
struct TClassEntry {
    const char16_t* Name;
    TObject3D* (*Create)();
};

// One line per concrete class.
constexpr TClassEntry kClasses[] = {
    {u"TGeomPlane", []() -> TObject3D* { return new TGeomPlane(0, 0); }},
    {u"TGeomBox", []() -> TObject3D* { return new TGeomBox(0, 0, 0, 0, 0); }},
    {u"TGeomPyramid", []() -> TObject3D* { return new TGeomPyramid(0, 0, 0, 0, 0); }},
    {u"TGeomCircle", []() -> TObject3D* { return new TGeomCircle(0, 3); }},
    {u"TGeomSphere", []() -> TObject3D* { return new TGeomSphere(0, 4); }},
    {u"TGeomCone", []() -> TObject3D* { return new TGeomCone(0, 0, 0, 3); }},
    {u"TGeomCylinder", []() -> TObject3D* { return new TGeomCylinder(0, 0, 0, 3); }},
    {u"TGeomTorus", []() -> TObject3D* { return new TGeomTorus(0, 0, 3, 3); }},
    {u"TGeomFixedMesh", []() -> TObject3D* { return new TGeomFixedMesh(); }},
    {u"TLightPlane", []() -> TObject3D* { return new TLightPlane(0, 0); }},
};

} // namespace

// Compares the names exactly, including case, in table order. An unknown name gives null, which
// the caller has to check.
std::unique_ptr<TObject3D> Document_CreateObject(std::u16string_view className) {
    for (const TClassEntry& c : kClasses)
        if (className == c.Name) return std::unique_ptr<TObject3D>(c.Create());
    return nullptr;
}

// Returns copies in the order of the table's lines, so reordering the table changes this list.
std::vector<std::u16string> Document_ObjectClassNames() {
    std::vector<std::u16string> names;
    for (const TClassEntry& c : kClasses) names.emplace_back(c.Name);
    return names;
}
