/* Orbit camera record and navigation gestures.
 *
 * The viewport camera is kept as orbit parameters rather than as a matrix: a
 * pivot (target), three angles, the eye's offset from the pivot in the
 * camera's own frame, and the horizontal field of view. The camera-to-world
 * matrix is rebuilt from the record after every change:
 *
 *   camera-to-world = T(Offset) * Rz(AngleZ1*pi) * Rx(AngleX*pi) * Rz(AngleZ2*pi) * T(Target)
 *
 * (row vectors: the eye at the camera-space origin is moved by the offset,
 * rolled, tilted, turned, then moved to the pivot). The camera looks down its
 * own -z axis, so with all angles 0 and Offset (0, 0, d) it sits d above the
 * pivot looking straight down. Angles are in units of pi (1.0 = 180 degrees),
 * fields of view as a fraction of pi (0.5 = 90 degrees).
 *
 * Every function has a double-precision form (_f64, used by the viewport) and a
 * single-precision twin (_f32) on C3DTM_TransData_F32 with the same algorithm
 * and constants; the twin evaluates its trigonometry in double precision.
 * Each writes through its first argument and returns it. Pure functions of
 * their arguments: any thread may call them on records it owns. */
#ifndef TORVANE_VIEWPORT_C3DTM_H
#define TORVANE_VIEWPORT_C3DTM_H

#include "foundation/zk_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Ten doubles in this order. Offset.z is the camera distance. */
typedef struct C3DTM_TransData {
    _ZK_VEC3D_F64 Offset; /* eye relative to the pivot, in the camera's frame */
    double AngleZ1;       /* rotation about z applied first: the roll */
    double AngleX;        /* rotation about x: the tilt from looking straight down */
    double AngleZ2;       /* rotation about z applied last: the heading */
    _ZK_VEC3D_F64 Target; /* pivot in world space */
    double FOV01;         /* horizontal field of view in units of pi */
} C3DTM_TransData;

/* The single-precision twin of C3DTM_TransData: ten floats, same order. */
typedef struct C3DTM_TransData_F32 {
    _ZK_VEC3D_F32 Offset;
    float AngleZ1;
    float AngleX;
    float AngleZ2;
    _ZK_VEC3D_F32 Target;
    float FOV01;
} C3DTM_TransData_F32;

/* Gesture bits of C3DTM_ChangeTransData, applied in this order: orbit, roll,
 * pan, then field of view (with dolly: a dolly-zoom) or else dolly. */
#define C3DTM_ORBIT 1u
#define C3DTM_ROLL 2u
#define C3DTM_PAN 4u
#define C3DTM_DOLLY 8u
#define C3DTM_FOV 16u

/* Stores the ten values in record order. */
C3DTM_TransData* C3DTM_SetTransData_f64(C3DTM_TransData* td, double offsetX, double offsetY,
                                        double offsetZ, double angleZ1, double angleX,
                                        double angleZ2, double targetX, double targetY,
                                        double targetZ, double fov01);
C3DTM_TransData_F32* C3DTM_SetTransData_f32(C3DTM_TransData_F32* td, float offsetX, float offsetY,
                                            float offsetZ, float angleZ1, float angleX,
                                            float angleZ2, float targetX, float targetY,
                                            float targetZ, float fov01);

/* Writes the camera-to-world matrix of td into out. */
_ZK_MAT4X4_F64* C3DTM_GetMatrixFromViewTD_f64(_ZK_MAT4X4_F64* out, const C3DTM_TransData* td);
_ZK_MAT4X4_F32* C3DTM_GetMatrixFromViewTD_f32(_ZK_MAT4X4_F32* out, const C3DTM_TransData_F32* td);

/* tan(fovA*pi/2) * dist / tan(fovB*pi/2): the distance that keeps the width
 * of the view at the pivot when the field of view changes from fovA to fovB. */
double C3DTM_GetDistanceFromFOV_f64(double fovA, double dist, double fovB);
float C3DTM_GetDistanceFromFOV_f32(float fovA, float dist, float fovB);

/* Frames the sphere (x, y, z = centre, w = radius): no roll, Offset x and y
 * 0, Target = centre, Offset.z = 1.25 * radius / sin(FOV01*pi/2). AngleX and
 * AngleZ2 stay. */
C3DTM_TransData* C3DTM_SetFocus_f64(C3DTM_TransData* td, const _ZK_VEC4D_F64* sphere);
C3DTM_TransData_F32* C3DTM_SetFocus_f32(C3DTM_TransData_F32* td, const _ZK_VEC4D_F32* sphere);

/* Moves the pivot to p without moving the camera: the angles stay, the
 * offset is recomputed so the camera-to-world matrix is unchanged. */
C3DTM_TransData* C3DTM_SwitchTarget_f64(C3DTM_TransData* td, const _ZK_VEC3D_F64* p);
C3DTM_TransData_F32* C3DTM_SwitchTarget_f32(C3DTM_TransData_F32* td, const _ZK_VEC3D_F32* p);

/* AngleZ2 += a; AngleX += b; AngleZ1 += c. */
C3DTM_TransData* C3DTM_Rotate_f64(C3DTM_TransData* td, double a, double b, double c);
C3DTM_TransData_F32* C3DTM_Rotate_f32(C3DTM_TransData_F32* td, float a, float b, float c);

/* Offset += (dx, dy, dz). */
C3DTM_TransData* C3DTM_Pan_f64(C3DTM_TransData* td, double dx, double dy, double dz);
C3DTM_TransData_F32* C3DTM_Pan_f32(C3DTM_TransData_F32* td, float dx, float dy, float dz);

/* FOV01 = clamp(FOV01 + sin(FOV01*pi) * amount) into the interval between lo
 * and hi (either order). */
C3DTM_TransData* C3DTM_Dolly_f64(C3DTM_TransData* td, double amount, double lo, double hi);
C3DTM_TransData_F32* C3DTM_Dolly_f32(C3DTM_TransData_F32* td, float amount, float lo, float hi);

/* Applies one mouse gesture. flags: C3DTM_* bits; dx, dy: mouse deltas in
 * pixels; width, height: the client size in pixels (useHeight non-zero: the
 * field of view refers to the height); fovLo, fovHi: the field-of-view limits
 * (either order); perspective non-zero for a perspective view. x and y are
 * accepted and not used.
 *   orbit: AngleX -= 0.005*dy, AngleZ2 -= 0.005*dx
 *   roll:  AngleZ1 += 0.01*dy
 *   pan:   the content at the pivot's depth follows the mouse pixel for pixel
 *   fov:   FOV01 += sin(FOV01*pi) * 0.005*dy within the limits; with dolly as
 *          well, the distance changes so the view width at the pivot stays
 *   dolly: the distance shrinks for positive dy (by 10*dy/size of the view).
 * A dolly step that would leave a zero or non-finite distance (a degenerate
 * view from which no later gesture could return) keeps the old distance; a
 * negative distance, which turns the view around the pivot, is allowed. With
 * a zero reference size (width, or height when useHeight is set) pan and dolly
 * leave the record unchanged. */
C3DTM_TransData* C3DTM_ChangeTransData_f64(C3DTM_TransData* td, unsigned int flags, double x,
                                           double y, double dx, double dy, double width,
                                           double height, unsigned int useHeight, double fovLo,
                                           double fovHi, unsigned int perspective);
C3DTM_TransData_F32* C3DTM_ChangeTransData_f32(C3DTM_TransData_F32* td, unsigned int flags, float x,
                                               float y, float dx, float dy, float width,
                                               float height, unsigned int useHeight, float fovLo,
                                               float fovHi, unsigned int perspective);

#ifdef __cplusplus
}
#endif

#endif
