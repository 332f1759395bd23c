#include "interaction/create_tool_base.h"

#include "scene/scene3d.h"

TTool_Create_Base::TTool_Create_Base(TScene3D* scene) : TMouseTool(scene) {}

TTool_Create_Base::~TTool_Create_Base() = default;

TObject3D* TTool_Create_Base::LiveObj3D() {
    if (Obj3D == nullptr) return nullptr;
    // No selection (-1) turns into an index past the end, whose object is null.
    if (scene != nullptr &&
        scene->GetObject3Ds(static_cast<unsigned int>(scene->_GetSelectedIndex())) == Obj3D)
        return Obj3D;
    // Deleted, or the user selected something else: the sequence is over and
    // the pointer may no longer be followed.
    Obj3D = nullptr;
    NumClick = 0;
    return nullptr;
}

TObject3D* TTool_Create_Base::__GetObj3D() {
    return LiveObj3D();
}

int TTool_Create_Base::__SetObj3D(TObject3D* object) {
    Obj3D = nullptr;
    if (object == nullptr || scene == nullptr) return -1;
    const int index = scene->PushBackObject3D(object);
    if (index < 0) return -1;
    scene->_SetSelectedIndex(index);
    Obj3D = object;
    return index;
}

unsigned int TTool_Create_Base::FinishedCreation() {
    return LiveObj3D() == nullptr ? 1u : 0u;
}

unsigned int TTool_Create_Base::OnSceneChanged() {
    const unsigned int wasRunning = NumClick != 0 ? 1u : 0u;
    Obj3D = nullptr;
    NumClick = 0;
    return wasRunning;
}

unsigned int TTool_Create_Base::On_Finish() {
    // Only the tool's own object goes, and only while it is the selection:
    // the user's selection is never deleted in its place.
    if (LiveObj3D() != nullptr) scene->_DeleteSelection();
    Obj3D = nullptr;
    return NumClick;
}

void TTool_Create_Base::FinishObject() {
    Obj3D = nullptr;
    Finish();
}

void TTool_Create_Base::PlaceNewObject(TObject3D* object, const char16_t* name) const {
    object->SetName(name);
    const _ZK_VEC3D_F32 pos = ToF32(WorldPos);
    object->SetPos(&pos);
}
