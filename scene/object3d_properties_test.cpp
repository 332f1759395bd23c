// The property protocol of every class: tables, out-of-range answers, values
// through the void* buffer, limits, and when MeshID is renewed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "scene/geom_circle.h"
#include "scene/geom_cone.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/geom_torus.h"
#include "scene/light_plane.h"

namespace torvane::scene::test {

namespace {

// One expected table row. Its place in ClassSpec::props is the property index that the tests
// demand, so the order of rows matters as much as their content.
struct PropSpec {
    std::u16string name;
    unsigned int type;
};

// What the tests expect of one class. The table-driven tests call make for a fresh object, so
// values stored by one test can't leak into the next.
struct ClassSpec {
    const char* what;
    std::function<std::unique_ptr<TObject3D>()> make;
    std::u16string className;
    unsigned int classType;
    // Expected properties in index order. An empty list, as for the fixed mesh, means the class
    // must report zero properties, which also makes index 0 an invalid index.
    std::vector<PropSpec> props;
};

// Short names that keep the rows below readable. They are the same codes that MakeProperty stores
// in a table entry, so a row can be compared directly with Property_GetType.
constexpr unsigned int kBool = PROP_TYPE_BOOL, kUint = PROP_TYPE_UINT, kFloat = PROP_TYPE_FLOAT,
                       kDouble = PROP_TYPE_DOUBLE, kVec = PROP_TYPE_VEC3D_F64;

// The list is built on the first call and shared by the tests that loop over the classes. A class
// added here goes through the table, invalid index, round trip and non-finite tests without
// further code, but SampleValue and RenewsMeshID must also fit its properties.
const std::vector<ClassSpec>& Classes() {
    static const std::vector<ClassSpec> classes = {
        {"plane",
         [] { return std::make_unique<TGeomPlane>(1, 2); },
         u"TGeomPlane",
         1,
         {{u"Width", kFloat}, {u"Length", kFloat}}},
        {"box",
         [] { return std::make_unique<TGeomBox>(1, 2, 0, 0, 3); },
         u"TGeomBox",
         1,
         {{u"Width", kFloat}, {u"Length", kFloat}, {u"Height", kFloat}}},
        {"pyramid",
         [] { return std::make_unique<TGeomPyramid>(1, 2, 0.5f, 0.5f, 3); },
         u"TGeomPyramid",
         1,
         {{u"Width1", kFloat},
          {u"Length1", kFloat},
          {u"Width2", kFloat},
          {u"Length2", kFloat},
          {u"Height", kFloat},
          {u"ForceBox", kBool}}},
        {"circle",
         [] { return std::make_unique<TGeomCircle>(1, 8); },
         u"TGeomCircle",
         1,
         {{u"Radius", kFloat}, {u"Sides", kUint}}},
        {"sphere",
         [] { return std::make_unique<TGeomSphere>(1, 8); },
         u"TGeomSphere",
         1,
         {{u"Radius", kFloat}, {u"Segments", kUint}}},
        {"cone",
         [] { return std::make_unique<TGeomCone>(1, 0.5f, 2, 8); },
         u"TGeomCone",
         1,
         {{u"Radius1", kFloat},
          {u"Radius2", kFloat},
          {u"Height", kFloat},
          {u"Sides", kUint},
          {u"ForceCylinder", kBool}}},
        {"cylinder",
         [] { return std::make_unique<TGeomCylinder>(1, 0, 2, 8); },
         u"TGeomCylinder",
         1,
         {{u"Radius", kFloat}, {u"Height", kFloat}, {u"Sides", kUint}}},
        {"torus",
         [] { return std::make_unique<TGeomTorus>(2, 0.5f, 8, 6); },
         u"TGeomTorus",
         1,
         {{u"Radius1", kFloat}, {u"Radius2", kFloat}, {u"Segments", kUint}, {u"Sides", kUint}}},
        {"fixed mesh", [] { return std::make_unique<TGeomFixedMesh>(); }, u"TGeomFixedMesh", 1, {}},
        {"light plane",
         [] { return std::make_unique<TLightPlane>(2, 3); },
         u"TLightPlane",
         2,
         {{u"Enabled", kBool},
          {u"Multiplier", kDouble},
          {u"Color", kVec},
          {u"Width", kFloat},
          {u"Length", kFloat},
          {u"Width_Samples", kUint},
          {u"Length_Samples", kUint},
          {u"NumPatterns", kUint}}},
    };
    return classes;
}

// A value of the given type, distinct for each seed, in a buffer.
std::vector<unsigned char> SampleValue(unsigned int type, int seed) {
    std::vector<unsigned char> buf;
    // Sizes the buffer to exactly the bytes of the value, for example 4 for a float, because the
    // round trip test takes value.size() as the number of bytes to copy and compare.
    auto put = [&buf](const auto& v) {
        buf.resize(sizeof v);
        std::memcpy(buf.data(), &v, sizeof v);
    };
    switch (type) {
    // Seeds 0 and 1 give 0 and 1. Bool values differ only between an even and an odd seed, which
    // is enough for the two seeds the round trip uses.
    case PROP_TYPE_BOOL: put(uint32_t(seed % 2)); break;
    // Seeds 0 and 1 give 5 and 6. Both lie above the highest lower limit tested here, 4 for sphere
    // segments, so the setter stores them unchanged and the bytes read back can be compared
    // exactly.
    case PROP_TYPE_UINT: put(uint32_t(5 + seed)); break;
    // 1.5 and 2.5 are positive, so radii aren't raised to 0, and both are exact in binary.
    case PROP_TYPE_FLOAT: put(1.5f + static_cast<float>(seed)); break;
    case PROP_TYPE_DOUBLE: put(2.25 + seed); break;
    case PROP_TYPE_VEC3D_F64: put(_ZK_VEC3D_F64{0.25, 0.5 + seed, 0.75}); break;
    }
    // A type code without a case above leaves the buffer empty, so a new code needs its own line
    // in the switch before its properties can be tested.
    return buf;
}

// Light-plane parameters that leave the shape alone.
bool RenewsMeshID(const ClassSpec& c, unsigned int index) {
    // A geometry renews its MeshID on any property. For the light plane, indices 0 to 2 are
    // Enabled, Multiplier and Color, which don't renew, while Width at index 3 and everything
    // after it do. The rule depends on the row order in Classes(), so moving a light property
    // means changing this number.
    return c.classType == OBJ3D_CLASS_GEOMETRY || index > 2;
}

TEST(Properties, TablesNamesTypesAndClassIdentity) {
    for (const ClassSpec& c : Classes()) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<TObject3D> obj = c.make();
        EXPECT_EQ(obj->_GetClassName(), c.className);
        EXPECT_EQ(obj->GetObject3DClassType(), c.classType);
        // A wrong count ends the whole test here, since the loop below takes its indices from the
        // expected list and would otherwise report one mismatch after another.
        ASSERT_EQ(obj->Property_GetNumProperties(), c.props.size());
        for (unsigned int i = 0; i < c.props.size(); ++i) {
            EXPECT_EQ(obj->Property_GetName(i), c.props[i].name) << i;
            EXPECT_EQ(obj->Property_GetType(i), c.props[i].type) << i;
            // Looking up the name must lead back to the same index, which would also fail for a
            // later property if two in one table shared a name.
            EXPECT_EQ(obj->Property_GetIndexByName(c.props[i].name.c_str()), i) << i;
        }
    }
}

TEST(Properties, InvalidIndicesAndUnknownNames) {
    for (const ClassSpec& c : Classes()) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<TObject3D> obj = c.make();
        const auto n = static_cast<unsigned int>(c.props.size());
        // The first index past the end, the one after it and the largest unsigned value. The fixed
        // mesh has n equal to 0, so there the first of them is index 0.
        for (unsigned int i : {n, n + 1, 0xFFFFFFFFu}) {
            EXPECT_EQ(obj->Property_GetType(i), PROP_TYPE_NONE);
            EXPECT_TRUE(obj->Property_GetName(i).empty());
            // 32 bytes hold the largest property value, a vector of three doubles. The 0xAB fill
            // makes a write visible in the first byte, and the same bytes then serve as input for
            // the refused Property_SetValue.
            unsigned char buf[32];
            std::memset(buf, 0xAB, sizeof buf);
            EXPECT_EQ(obj->Property_GetValue(i, buf), nullptr);
            EXPECT_EQ(buf[0], 0xAB) << "wrote through an invalid index";
            // Taken just before the refused write: an invalid index must return 0 and must not
            // reach a setter, which could renew the ID.
            const uint64_t id = obj->GetMeshID();
            EXPECT_EQ(obj->Property_SetValue(i, buf), 0u);
            EXPECT_EQ(obj->GetMeshID(), id);
        }
        EXPECT_EQ(obj->Property_GetIndexByName(u"NoSuchName"), PROP_INDEX_NONE);
        EXPECT_EQ(obj->Property_GetIndexByName(u""), PROP_INDEX_NONE);
        EXPECT_EQ(obj->Property_GetIndexByName(nullptr), PROP_INDEX_NONE);
        if (!c.props.empty()) {
            // Whole-string, case-sensitive matching.
            std::u16string lower = c.props[0].name;
            // Adding 32 turns an upper-case ASCII letter into its lower-case form, so "Width"
            // becomes "width". This works because the first property of each class listed above
            // starts with such a capital.
            lower[0] = static_cast<char16_t>(lower[0] + (u'a' - u'A'));
            EXPECT_EQ(obj->Property_GetIndexByName(lower.c_str()), PROP_INDEX_NONE);
            const std::u16string longer = c.props[0].name + u"X";
            EXPECT_EQ(obj->Property_GetIndexByName(longer.c_str()), PROP_INDEX_NONE);
            // Two characters, such as "Wi" or "Ra", are not the full name of any property in the
            // list, so a lookup that accepted a prefix would be caught.
            const std::u16string prefix = c.props[0].name.substr(0, 2);
            EXPECT_EQ(obj->Property_GetIndexByName(prefix.c_str()), PROP_INDEX_NONE);
            // A null buffer with a valid index writes nothing and stores nothing.
            EXPECT_EQ(obj->Property_GetValue(0, nullptr), nullptr);
            // Property_SetValue checks the pointer before it calls the table's Write function, so
            // a null buffer is answered with 0 and no setter runs.
            EXPECT_EQ(obj->Property_SetValue(0, nullptr), 0u);
        }
    }
}

// One object goes through all its properties and both seeds in turn, so each write also lands on a
// state that earlier writes have changed.
TEST(Properties, ValuesRoundTripThroughUnalignedBuffersAndRenewMeshID) {
    for (const ClassSpec& c : Classes()) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<TObject3D> obj = c.make();
        for (unsigned int i = 0; i < c.props.size(); ++i) {
            for (int seed = 0; seed < 2; ++seed) {
                const std::vector<unsigned char> value = SampleValue(c.props[i].type, seed);
                // One extra byte lets the value start at offset 1, where a float or double is
                // normally misaligned. The output is filled with 0xCD so that stale content isn't
                // mistaken for a value that was read.
                std::vector<unsigned char> in(value.size() + 1), out(value.size() + 1, 0xCD);
                std::memcpy(in.data() + 1, value.data(), value.size());
                const uint64_t id = obj->GetMeshID();
                EXPECT_EQ(obj->Property_SetValue(i, in.data() + 1), 1u) << i;
                // Compares two booleans, so it fails both when a shape parameter keeps the old ID
                // and when a light parameter such as Color renews it.
                EXPECT_EQ(obj->GetMeshID() != id, RenewsMeshID(c, i)) << i;
                EXPECT_EQ(obj->Property_GetValue(i, out.data() + 1), out.data() + 1) << i;
                // A byte comparison is possible because the samples lie within the limits and no
                // setter has to adjust them.
                EXPECT_EQ(0, std::memcmp(out.data() + 1, value.data(), value.size())) << i;
                // The same value again still renews.
                const uint64_t id2 = obj->GetMeshID();
                obj->Property_SetValue(i, in.data() + 1);
                EXPECT_EQ(obj->GetMeshID() != id2, RenewsMeshID(c, i)) << i;
            }
        }
    }
}

TEST(Properties, LimitsApplyThroughTheProtocol) {
    // Input and expected result are doubles so that one table serves both unsigned and float
    // properties. A double holds every 32-bit unsigned value exactly, including the 4294967295
    // used for the circle's sides.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<TObject3D>()> make;
        std::u16string name;
        double in;
        double stored;
    };
    auto circle = [] { return std::make_unique<TGeomCircle>(1, 8); };
    auto sphere = [] { return std::make_unique<TGeomSphere>(1, 8); };
    auto cone = [] { return std::make_unique<TGeomCone>(1, 1, 1, 8); };
    auto torus = [] { return std::make_unique<TGeomTorus>(1, 1, 8, 8); };
    auto pyramid = [] { return std::make_unique<TGeomPyramid>(1, 1, 1, 1, 1); };
    auto plane = [] { return std::make_unique<TGeomPlane>(1, 1); };
    auto light = [] { return std::make_unique<TLightPlane>(1, 1); };
    // Rows come in two sorts: values below a lower limit, which must be raised to it (sphere
    // segments 3 becomes 4, a radius of -1 becomes 0), and values that must pass unchanged, such
    // as a negative cone height or a very large number of sides.
    const Case cases[] = {
        {"circle sides", circle, u"Sides", 2, 3},
        {"circle sides 0", circle, u"Sides", 0, 3},
        {"circle sides huge", circle, u"Sides", 4294967295.0, 4294967295.0},
        {"circle radius", circle, u"Radius", -1, 0},
        {"sphere segments", sphere, u"Segments", 3, 4},
        {"sphere radius", sphere, u"Radius", -2, 0},
        {"cone sides", cone, u"Sides", 2, 3},
        {"cone radius1", cone, u"Radius1", -1, 0},
        {"cone radius2", cone, u"Radius2", -1, 0},
        {"cone height is free", cone, u"Height", -3, -3},
        {"torus segments", torus, u"Segments", 2, 3},
        {"torus sides", torus, u"Sides", 1, 3},
        {"torus radius2", torus, u"Radius2", -1, 0},
        {"pyramid width2", pyramid, u"Width2", -1, 0},
        {"pyramid length1", pyramid, u"Length1", -0.5, 0},
        {"pyramid height is free", pyramid, u"Height", -2, -2},
        {"plane width is free", plane, u"Width", -2, -2},
        {"light x samples", light, u"Width_Samples", 0, 1},
        {"light y samples", light, u"Length_Samples", 0, 1},
        {"light patterns", light, u"NumPatterns", 0, 1},
        {"light width is free", light, u"Width", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<TObject3D> obj = c.make();
        const unsigned int i = obj->Property_GetIndexByName(c.name.c_str());
        // Stops on a misspelt name in a row, because the calls below need a valid index.
        ASSERT_NE(i, PROP_INDEX_NONE);
        double got = 0;
        if (obj->Property_GetType(i) == PROP_TYPE_UINT) {
            const auto v = static_cast<uint32_t>(c.in);
            obj->Property_SetValue(i, &v);
            uint32_t r = 0;
            obj->Property_GetValue(i, &r);
            got = r;
        } else {
            // Whatever isn't unsigned is passed as a 4-byte float, so a row may name only unsigned
            // or float properties. The table's Write function copies the full size of the
            // property's type, and a double would need 8 bytes.
            const auto v = static_cast<float>(c.in);
            obj->Property_SetValue(i, &v);
            float r = 0;
            obj->Property_GetValue(i, &r);
            got = r;
        }
        EXPECT_EQ(got, c.stored);
    }
}

TEST(Properties, ConstructorsApplyTheLimits) {
    // Radius -1 becomes 0 and 2 sides become 3, the same results that the protocol gives.
    TGeomCircle circle(-1, 2);
    EXPECT_EQ(circle.GetRadius(), 0);
    EXPECT_EQ(circle.GetSides(), 3u);
    TGeomSphere sphere(-1, 0);
    EXPECT_EQ(sphere.GetRadius(), 0);
    EXPECT_EQ(sphere.GetSegments(), 4u);
    // Both radii are raised to 0 and the single side to 3, while the height keeps its sign: -3
    // stays -3.
    TGeomCone cone(-1, -2, -3, 1);
    EXPECT_EQ(cone.__GetRadius1(), 0);
    EXPECT_EQ(cone.__GetRadius2(), 0);
    EXPECT_EQ(cone.GetHeight(), -3);
    EXPECT_EQ(cone.GetSides(), 3u);
    EXPECT_EQ(cone.__GetForceCylinder(), 0u);
    // The cylinder differs from the cone above in having ForceCylinder set from construction, just
    // as the box further down has ForceBox set and the pyramid doesn't.
    TGeomCylinder cylinder(1, 2, 3, 4);
    EXPECT_EQ(cylinder.__GetForceCylinder(), 1u);
    TGeomTorus torus(-1, -1, 0, 2);
    EXPECT_EQ(torus.GetRadius1(), 0);
    EXPECT_EQ(torus.GetSegments(), 3u);
    EXPECT_EQ(torus.GetSides(), 3u);
    TGeomPyramid pyramid(-1, -1, -1, -1, -1);
    EXPECT_EQ(pyramid.__GetWidth2(), 0);
    EXPECT_EQ(pyramid.GetHeight(), -1);
    EXPECT_EQ(pyramid.__GetForceBox(), 0u);
    TGeomBox box(1, 2, 0, 0, 3);
    EXPECT_EQ(box.__GetForceBox(), 1u);
    // Plane sizes have no lower limit, so a negative width is kept as given.
    TGeomPlane plane(-1, -2);
    EXPECT_EQ(plane.GetWidth(), -1);
}

// A value that is not a finite number keeps the parameter as it was, for
// every size, intensity and colour of every class, whether it comes through
// the protocol or the typed setter; the shapes stay finite.
TEST(Properties, NonFiniteValuesKeepThePreviousValue) {
    // NaN needs its own entry: it compares false with any number, so a plain test against a lower
    // limit would not catch it.
    const float badF[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
    for (const ClassSpec& c : Classes()) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<TObject3D> obj = c.make();
        for (unsigned int i = 0; i < c.props.size(); ++i) {
            const unsigned int type = c.props[i].type;
            // Bool and unsigned properties are skipped, as their types can't express NaN or
            // infinity.
            if (type != PROP_TYPE_FLOAT && type != PROP_TYPE_DOUBLE && type != PROP_TYPE_VEC3D_F64)
                continue;
            // A vector gets the bad value in each of its three components in turn; the other types
            // take a single pass.
            for (int component = 0; component < (type == PROP_TYPE_VEC3D_F64 ? 3 : 1);
                 ++component) {
                for (const float bad : badF) {
                    unsigned char before[24], after[24], in[24];
                    ASSERT_NE(obj->Property_GetValue(i, before), nullptr);
                    // Starts from the stored value so that just one component is bad. The
                    // comparison afterwards covers the whole vector, so the neighbouring
                    // components must be intact as well.
                    std::memcpy(in, before, sizeof in);
                    if (type == PROP_TYPE_FLOAT) {
                        std::memcpy(in, &bad, sizeof bad);
                    } else {
                        // Widening from float to double keeps NaN and both infinities, so one
                        // array of bad values serves both precisions. The component offset is in
                        // doubles: component 2 starts at byte 16.
                        const double d = bad;
                        std::memcpy(in + component * sizeof d, &d, sizeof d);
                    }
                    // The result is 1 even though the value isn't kept. It says that the index and
                    // the buffer were usable, not that the parameter changed.
                    EXPECT_EQ(obj->Property_SetValue(i, in), 1u);
                    obj->Property_GetValue(i, after);
                    // Compares just the bytes the property owns. For a float, the other 20 bytes
                    // of both buffers were not written by the getter.
                    const size_t size = type == PROP_TYPE_FLOAT    ? sizeof(float)
                                        : type == PROP_TYPE_DOUBLE ? sizeof(double)
                                                                   : sizeof(_ZK_VEC3D_F64);
                    EXPECT_EQ(0, std::memcmp(before, after, size))
                        << "property " << i << ", component " << component << ", value " << bad;
                }
            }
        }
        // Builds the shape after all the bad writes, so that a non-finite number that got past the
        // property checks would show up in the vertex positions.
        HZK_MESH__* mesh = obj->CreateRenderMesh(nullptr);
        if (mesh == nullptr) continue; // the fixed mesh without a mesh
        const HZK_MESH_VF pos = ZK_Mesh_GetSubMeshPos(mesh);
        std::vector<_ZK_VEC3D_F32> verts(ZK_Mesh_VF_GetNumVerts(pos));
        // The positions are copied into the vector first, which allows the mesh to be released
        // before the checks run.
        ZK_Mesh_VF_GetVerts(pos, verts.data(), 0, static_cast<uint32_t>(verts.size()));
        ZK_Mesh_Release(mesh);
        for (const _ZK_VEC3D_F32& v : verts)
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }

    // The typed setters answer with the value they kept.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TGeomSphere sphere(2, 8);
    EXPECT_EQ(sphere.SetRadius(nan), 2);
    TGeomCone cone(1, 0.5f, 3, 8);
    EXPECT_EQ(cone.SetHeight(-std::numeric_limits<float>::infinity()), 3);
    TLightPlane light(1, 1);
    // Sets a known value first, so that the 4 returned below must be the one kept from this call.
    light.SetMultiplier(4);
    EXPECT_EQ(light.SetMultiplier(std::numeric_limits<double>::infinity()), 4);

    // Constructors, which have no previous value, store 0.
    EXPECT_EQ(TGeomPlane(nan, 1).GetWidth(), 0);
    EXPECT_EQ(TGeomPyramid(1, 1, 1, 1, nan).GetHeight(), 0);
    EXPECT_EQ(TGeomCircle(nan, 8).GetRadius(), 0);
    EXPECT_EQ(TGeomSphere(nan, 8).GetRadius(), 0);
    EXPECT_EQ(TGeomCone(1, nan, 1, 8).__GetRadius2(), 0);
    EXPECT_EQ(TGeomTorus(std::numeric_limits<float>::infinity(), 1, 8, 8).GetRadius1(), 0);
    EXPECT_EQ(TLightPlane(1, nan).GetLength(), 0);
}

// Radius2 is set to 5, a value that neither the constructor nor the property write uses. Reading 5
// afterwards shows that "Radius" went to Radius1 alone.
TEST(Properties, CylinderRadiusIsRadius1Only) {
    TGeomCylinder cyl(1, 0, 2, 8);
    cyl.__SetRadius2(5);
    const float r = 2;
    ASSERT_EQ(cyl.Property_SetValue(cyl.Property_GetIndexByName(u"Radius"), &r), 1u);
    EXPECT_EQ(cyl.__GetRadius1(), 2);
    EXPECT_EQ(cyl.__GetRadius2(), 5);
}

// Placement, name and colour never renew MeshID; every typed shape setter
// does, also with the value the parameter already has.
TEST(MeshID, RenewedExactlyByShapeSetters) {
    TGeomBox box(1, 1, 0, 0, 1);
    TGeomPyramid pyramid(1, 1, 1, 1, 1);
    TGeomPlane plane(1, 1);
    TGeomCircle circle(1, 8);
    TGeomSphere sphere(1, 8);
    TGeomCone cone(1, 1, 1, 8);
    TGeomTorus torus(1, 1, 8, 8);
    TLightPlane light(1, 1);
    const _ZK_VEC3D_F32 v{1, 2, 3};
    const _ZK_VEC3D_F64 red{1, 0, 0};
    _ZK_MAT4X4_F32 m;
    // The actions capture the objects above by reference and share the matrix m as scratch space,
    // so the table must not outlive them.
    struct Case {
        const char* what;
        TObject3D* obj;
        std::function<void()> act;
        bool renews;
    };
    const Case cases[] = {
        {"SetPos", &box, [&] { box.SetPos(&v); }, false},
        {"SetRot", &box, [&] { box.SetRot(&v); }, false},
        {"SetScl", &box, [&] { box.SetScl(&v); }, false},
        {"SetTransform", &box, [&] { box.SetTransform(box.GetTransform(&m)); }, false},
        {"SetName", &box, [&] { box.SetName(u"b"); }, false},
        {"SetWireColorL", &box, [&] { box.SetWireColorL(1); }, false},
        {"box width", &box, [&] { box.__SetWidth1(box.__GetWidth1()); }, true},
        {"box height", &box, [&] { box.SetHeight(box.GetHeight()); }, true},
        {"pyramid top", &pyramid, [&] { pyramid.__SetLength2(0.5f); }, true},
        {"pyramid force box", &pyramid, [&] { pyramid.__SetForceBox(1); }, true},
        {"plane length", &plane, [&] { plane.SetLength(plane.GetLength()); }, true},
        {"circle sides", &circle, [&] { circle.SetSides(circle.GetSides()); }, true},
        {"sphere radius", &sphere, [&] { sphere.SetRadius(2); }, true},
        {"cone force cylinder", &cone, [&] { cone.__SetForceCylinder(0); }, true},
        {"torus sides", &torus, [&] { torus.SetSides(9); }, true},
        {"light enabled", &light, [&] { light.SetEnabled(0); }, false},
        {"light multiplier", &light, [&] { light.SetMultiplier(3); }, false},
        {"light colour", &light, [&] { light.SetColor(&red); }, false},
        {"light width", &light, [&] { light.SetWidth(2); }, true},
        {"light patterns", &light, [&] { light.SetNumPatterns(8); }, true},
        {"light x samples", &light, [&] { light.SetNumXSamples(2); }, true},
    };
    for (const Case& c : cases) {
        // Read right before the action. Rows share objects and earlier rows may have renewed the
        // ID, so only the change made by this one call counts.
        const uint64_t id = c.obj->GetMeshID();
        c.act();
        EXPECT_EQ(c.obj->GetMeshID() != id, c.renews) << c.what;
    }
    // Two objects never start with the same MeshID.
    EXPECT_NE(box.GetMeshID(), pyramid.GetMeshID());
}

} // namespace

} // namespace torvane::scene::test
