// TTool_Create_Base: a mouse tool that creates one object per click sequence.
// At its creation click a tool appends a new object to the scene, selects it
// and shapes it at later moves; at its finishing click the object stays in
// the scene and the tool is ready for the next one. Finish() from outside
// cancels: the object under construction is removed from the scene.
//
// The scene owns the object. Before every use the tool checks that the
// scene's selected object is still its object: an object deleted meanwhile is
// never touched, and a selection changed by the user ends the sequence (the
// object keeps the shape it reached). The main window also calls
// OnSceneChanged() before it deletes the selection or after it changes the
// scene in any other way, so that the tool lets go of its object first.
//
// TTool_Create_Geometry_Base is the base of the tools that create geometry,
// TTool_Create_Light_Base of the light-plane tool.
//
// Threads: user-interface thread only.
#ifndef TORVANE_INTERACTION_CREATE_TOOL_BASE_H
#define TORVANE_INTERACTION_CREATE_TOOL_BASE_H

#include <memory>
#include <new>

#include "foundation/zk_core.h"
#include "interaction/mouse_tool.h"
#include "scene/object3d.h"

class TTool_Create_Base : public TMouseTool {
public:
    explicit TTool_Create_Base(TScene3D* scene);
    // Releases nothing but the tool: an object under construction stays in
    // the scene with the shape it has reached.
    virtual ~TTool_Create_Base();
    // The class type of the objects the tool creates (OBJ3D_CLASS_GEOMETRY or
    // OBJ3D_CLASS_LIGHT).
    virtual unsigned int GetObject3DClassType() const = 0;

    // The object under construction, or null (none, or no longer in the
    // scene and selected: the sequence has then ended).
    TObject3D* __GetObj3D();
    // Stores object as the object under construction; a non-null object is
    // appended to the scene (which takes it) and selected. Returns its index,
    // or -1 for null or when the scene refuses it (the tool then holds no
    // object and the caller keeps object).
    int __SetObj3D(TObject3D* object);
    // 1 when no object is under construction, else 0.
    unsigned int FinishedCreation();
    // The scene was changed outside the tool: call before deleting the
    // selection, and after a selection change or any other edit of the
    // scene's object list. A running sequence ends and its object stays in
    // the scene as shaped. Returns 1 when a sequence was running, else 0.
    unsigned int OnSceneChanged();

protected:
    // The cancel path: when the object under construction is still in the
    // scene and selected, removes and destroys it (nothing else); the tool
    // then holds no object. Returns NumClick.
    unsigned int On_Finish() override;

    // The object under construction when it is still in the scene and
    // selected, cast to the tool's class. Otherwise the sequence ends (the
    // tool lets go of it, NumClick 0) and the result is null; also null, with
    // the sequence left running, when no object has been created yet.
    template <class T>
    T* LiveObject() {
        return dynamic_cast<T*>(LiveObj3D());
    }
    // The creation click: a new T(args...) named name, placed at the ground
    // point under the mouse, appended to the scene and selected. Null when
    // memory runs out or the scene refuses it; the sequence then ends.
    template <class T, class... Args>
    T* StartObject(const char16_t* name, Args... args) {
        std::unique_ptr<T> object;
        try {
            object = std::make_unique<T>(args...);
            PlaceNewObject(object.get(), name);
        } catch (const std::bad_alloc&) {
            NumClick = 0;
            return nullptr;
        }
        if (__SetObj3D(object.get()) < 0) {
            NumClick = 0;
            return nullptr;
        }
        return object.release();
    }
    // The finishing click: the object stays in the scene as shaped and the
    // sequence ends.
    void FinishObject();

    // Ground points and positions in the objects' single precision.
    static _ZK_VEC3D_F32 ToF32(const _ZK_VEC3D_F64& v) {
        _ZK_VEC3D_F32 out;
        return *ZK_Vec3D_F64_to_F32(&out, &v);
    }

private:
    TObject3D* LiveObj3D();
    // Names the object and moves it to the ground point under the mouse.
    void PlaceNewObject(TObject3D* object, const char16_t* name) const;

    TObject3D* Obj3D = nullptr;
};

// Base of the tools that create geometry objects.
class TTool_Create_Geometry_Base : public TTool_Create_Base {
public:
    using TTool_Create_Base::TTool_Create_Base;
    unsigned int GetObject3DClassType() const override { return OBJ3D_CLASS_GEOMETRY; }
};

// Base of the tools that create lights.
class TTool_Create_Light_Base : public TTool_Create_Base {
public:
    using TTool_Create_Base::TTool_Create_Base;
    unsigned int GetObject3DClassType() const override { return OBJ3D_CLASS_LIGHT; }
};

#endif
