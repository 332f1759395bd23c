// The names the creation tools give new objects, one per kind (names are not
// numbered), as UTF-16 text.
#ifndef TORVANE_SCENE_OBJECT3D_NAMES_H
#define TORVANE_SCENE_OBJECT3D_NAMES_H

inline constexpr char16_t kObjName_Plane[] = u"صفحه";
inline constexpr char16_t kObjName_Box[] = u"مکعب";
inline constexpr char16_t kObjName_Pyramid[] = u"هرم";
inline constexpr char16_t kObjName_Circle[] = u"دایره";
inline constexpr char16_t kObjName_Cylinder[] = u"استوانه";
inline constexpr char16_t kObjName_Cone[] = u"مخروط";
inline constexpr char16_t kObjName_Sphere[] = u"کره";
inline constexpr char16_t kObjName_Torus[] = u"حلقه";
inline constexpr char16_t kObjName_LightPlane[] = u"نور_مستطیلی";

#endif
