// Cameras: image position -> primary ray in world space.
//
// TViewport3DRenderCamera is the camera of every offline render: a snapshot
// of one viewport's matrices, immutable after construction. TCamera is a
// free-standing look-at camera with orthographic, perspective and angular
// projections.
//
// Matrices are used with row vectors: rows 0, 1, 2 of a camera-to-world matrix
// are the camera's x, y, z axes, row 3 its position; cameras look down their
// own -z axis.
//
// The ray operations are const and write only the caller's ray: any number of
// threads may call them at once. Everything else: one thread at a time.
#ifndef TORVANE_SCENE_CAMERA_H
#define TORVANE_SCENE_CAMERA_H

#include <cstdint>

#include "foundation/zk_types.h"
#include "render/render_interfaces.h"

class TViewport3D;

enum _CAMERA_VIEW_TYPE : uint32_t {
    CAMERA_VIEW_ORTHOGRAPHIC = 0, // parallel rays along the viewing direction
    CAMERA_VIEW_PERSPECTIVE = 1,  // pin-hole camera
    CAMERA_VIEW_ANGULAR = 2,      // ray angle grows linearly with the distance from the centre
};

// The angular mapping of camera-plane point (in.x, in.y) (in.z is ignored)
// for a full field of view of angle radians: with r = |(x, y)|, the unit
// direction at r * angle / 2 from the -z axis. Returns out.
_ZK_VEC3D_F32* View_PerspectiveCorrectionPoint_f32(_ZK_VEC3D_F32* out, const _ZK_VEC3D_F32* in,
                                                   float angle);
_ZK_VEC3D_F64* View_PerspectiveCorrectionPoint_f64(_ZK_VEC3D_F64* out, const _ZK_VEC3D_F64* in,
                                                   double angle);

// A look-at camera: eye, target (world +z is up) and field of view.
class TCamera : public _I_CAMERA {
public:
    // Angular view from (100, 100, 100) onto the origin, 90 degree field of
    // view along the image width.
    TCamera();

    // Field of view in units of pi (0.5 = 90 degrees). The setter does not
    // rebuild the matrix; it updates the orthographic half extent.
    float Get_FOV01() const;
    float Set_FOV01(float fov01);
    // Non-zero: the field of view spans the image width, else the height.
    unsigned int Get_FOV_By_X() const { return FovByX; }
    void Set_FOV_By_X(unsigned int byX) { FovByX = byX; }
    _CAMERA_VIEW_TYPE Get_ViewType() const { return ViewType; }
    void Set_ViewType(_CAMERA_VIEW_TYPE type) { ViewType = type; }

    // Camera to world: rows x, y, z axis, position.
    _ZK_MAT4X4_F32* Get_TransMatrix(_ZK_MAT4X4_F32* out) const;
    _ZK_VEC3D_F32* Get_CameraPos(_ZK_VEC3D_F32* out) const;
    _ZK_VEC3D_F32* Get_TargetPos(_ZK_VEC3D_F32* out) const;
    // Store the point and rebuild the matrix.
    void Set_CameraPos(const _ZK_VEC3D_F32* pos);
    void Set_TargetPos(const _ZK_VEC3D_F32* pos);
    // A stored roll value; the matrix does not depend on it.
    float Get_Roll01() const { return Roll01; }
    float Set_Roll01(float roll01);

    // Image position -> ray from the eye (orthographic: from the eye's plane
    // at the image position). Thread-safe.
    _ZK_RAY3D_F32* ViewXY_To_WorldRay3D_f32(_ZK_RAY3D_F32* ray, float x, float y, float width,
                                            float height) const override;
    _ZK_RAY3D_F64* ViewXY_To_WorldRay3D_f64(_ZK_RAY3D_F64* ray, double x, double y, double width,
                                            double height) const override;

private:
    void __UpdateTransMatrix();
    // Both ray mappings: R is double or float, Ray the ray record of R.
    template <class Ray, class R>
    Ray* RayAt(Ray* ray, R x, R y, R width, R height) const;

    _CAMERA_VIEW_TYPE ViewType;
    float FovAngle;   // radians
    float TanHalfFov; // tan(FovAngle / 2)
    float HalfExtent; // half the view width at the target distance (orthographic)
    uint32_t FovByX;
    _ZK_VEC3D_F32 CameraPos;
    _ZK_VEC3D_F32 TargetPos;
    _ZK_VEC3D_F32 ViewDir; // unit viewing direction: -row 2 of TransMatrix
    _ZK_MAT4X4_F32 TransMatrix;
    float Roll01;
};

// Snapshot of a viewport's camera and projection, mapping the whole image onto
// the viewport's device square: the image shows what the viewport's client
// rectangle showed when the camera was built (for an image of that aspect).
class TViewport3DRenderCamera : public _I_CAMERA {
public:
    // Copies the viewport's matrices. A null viewport stands for a default
    // viewport in the perspective view.
    explicit TViewport3DRenderCamera(const TViewport3D* viewport);

    // Refreshes the single-precision copy of the unproject matrix.
    void __Update32BitMatrixes();

    // Image position -> ray from the near plane (perspective; all rays pass
    // through the eye) or from the depth-0 plane of the parallel projection.
    // Direction unit length. Thread-safe.
    _ZK_RAY3D_F32* ViewXY_To_WorldRay3D_f32(_ZK_RAY3D_F32* ray, float x, float y, float width,
                                            float height) const override;
    _ZK_RAY3D_F64* ViewXY_To_WorldRay3D_f64(_ZK_RAY3D_F64* ray, double x, double y, double width,
                                            double height) const override;

    // The snapshot: camera to world, world to camera, projection, its inverse,
    // and device (x, y in -1 ... 1, depth 0 ... 1) to world.
    const _ZK_MAT4X4_F64& Get_TM_Cam() const { return TM_Cam; }
    const _ZK_MAT4X4_F64& Get_TM_invCam() const { return TM_invCam; }
    const _ZK_MAT4X4_F64& Get_TM_Proj() const { return TM_Proj; }
    const _ZK_MAT4X4_F64& Get_TM_invProj() const { return TM_invProj; }
    const _ZK_MAT4X4_F64& Get_TM_Unproject() const { return TM_Unproject; }

private:
    _ZK_MAT4X4_F64 TM_Cam, TM_invCam, TM_Proj, TM_invProj, TM_Unproject;
    // TM_Unproject in single precision, for the single-precision rays.
    _ZK_MAT4X4_F32 unprojectF32_;
};

#endif
