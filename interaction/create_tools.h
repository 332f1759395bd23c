// The nine creation tools, one per object kind of the creation palette. Each
// creates its object at its creation click (constructor arguments as listed,
// the kind's fixed name, placed at the ground point under the mouse), shapes
// it on the moves that follow and leaves it in the scene at its finishing
// click.
//
// With c the mouse and p the last click: rect = the ground rectangle between
// their ground points (sizes and centre), dist = the distance between the
// ground points, up = how far the mouse moved up on the screen, in world units
// at the depth of the last click. All sizes go through the objects' setters,
// so their limits apply.
//
// Threads: user-interface thread only.
#ifndef TORVANE_INTERACTION_CREATE_TOOLS_H
#define TORVANE_INTERACTION_CREATE_TOOLS_H

#include "interaction/create_tool_base.h"

// TGeomPlane(0, 0), created at click 1; moves after click 2 set width, length
// and centre from rect; finished at click 3.
class TTool_CreatePlane : public TTool_Create_Geometry_Base {
public:
    using TTool_Create_Geometry_Base::TTool_Create_Geometry_Base;

protected:
    unsigned int On_Mouse_Point() override;
    unsigned int On_Mouse_Move() override;
};

// TGeomBox(0, 0, 0, 0, 0), created at click 1; after click 2 the base follows
// rect, after click 3 the height follows up; finished at click 4.
class TTool_CreateBox : public TTool_Create_Geometry_Base {
public:
    using TTool_Create_Geometry_Base::TTool_Create_Geometry_Base;

protected:
    unsigned int On_Mouse_Point() override;
    unsigned int On_Mouse_Move() override;
};

// TGeomPyramid(0, 0, 0, 0, 0) with ForceBox 1, created at click 2; the base
// (top equal to it) follows rect, after click 3 the height follows up; click 4
// clears ForceBox and the top then grows with the mouse's moves right and up;
// finished at click 5.
class TTool_CreatePyramid : public TTool_Create_Geometry_Base {
public:
    using TTool_Create_Geometry_Base::TTool_Create_Geometry_Base;

protected:
    unsigned int On_Mouse_Point() override;
    unsigned int On_Mouse_Move() override;
};

// TGeomCircle(0, 32), created at click 2; its radius follows dist; finished
// at click 3.
class TTool_CreateCircle : public TTool_Create_Geometry_Base {
public:
    using TTool_Create_Geometry_Base::TTool_Create_Geometry_Base;

protected:
    unsigned int On_Mouse_Point() override;
    unsigned int On_Mouse_Move() override;
};

// TGeomCylinder(0, 0, 0, 32), created at click 2; the radius follows dist,
// after click 3 the height follows up; finished at click 4.
class TTool_CreateCylinder : public TTool_Create_Geometry_Base {
public:
    using TTool_Create_Geometry_Base::TTool_Create_Geometry_Base;

protected:
    unsigned int On_Mouse_Point() override;
    unsigned int On_Mouse_Move() override;
};

// TGeomCone(0, 0, 0, 32) with ForceCylinder 1, created at click 2; both radii
// follow dist, after click 3 the height follows up; click 4 clears
// ForceCylinder and the top radius then grows by up; finished at click 5.
class TTool_CreateCone : public TTool_Create_Geometry_Base {
public:
    using TTool_Create_Geometry_Base::TTool_Create_Geometry_Base;

protected:
    unsigned int On_Mouse_Point() override;
    unsigned int On_Mouse_Move() override;
};

// TGeomSphere(0, 32), created at click 2 (its centre on the ground, so half
// of it lies below z = 0); its radius follows dist; finished at click 3.
class TTool_CreateSphere : public TTool_Create_Geometry_Base {
public:
    using TTool_Create_Geometry_Base::TTool_Create_Geometry_Base;

protected:
    unsigned int On_Mouse_Point() override;
    unsigned int On_Mouse_Move() override;
};

// TGeomTorus(0, 5, 48, 24), created at click 2; the ring radius follows dist,
// after click 3 the tube radius follows how far the mouse moved towards or
// away from the centre on the ground; finished at click 4.
class TTool_CreateTorus : public TTool_Create_Geometry_Base {
public:
    using TTool_Create_Geometry_Base::TTool_Create_Geometry_Base;

protected:
    unsigned int On_Mouse_Point() override;
    unsigned int On_Mouse_Move() override;
};

// TLightPlane(0, 0), created at click 1; moves after click 2 set width,
// length and centre from rect; finished at click 3.
class TTool_CreateLightPlane : public TTool_Create_Light_Base {
public:
    using TTool_Create_Light_Base::TTool_Create_Light_Base;

protected:
    unsigned int On_Mouse_Point() override;
    unsigned int On_Mouse_Move() override;
};

#endif
