// TEditMaterialCommand: a material before and after an edit.
#include "ui/command_edit_material.h"

#include <cstring>

#include "scene/scene3d.h"
#include "ui/undo_context.h"

namespace {

// Restores a material by copying a kept TMaterial over the scene's one at index_. undo and redo
// both go through Apply, and applied_, true from the start, turns the redo that the push runs into
// a no-op. SameMaterial stands apart from this: it reads two materials into records and compares
// those.
template <class V>
bool SameBits(const V& a, const V& b) {
    // Compares bytes, not values: 0.0f and -0.0f differ here though == calls them equal, and a NaN
    // matches an identical NaN.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEditMaterialCommand::TEditMaterialCommand(TUndoContext& context, unsigned int index,
                                           const TMaterial& before, const TMaterial& after,
                                           const QString& text)
    : QUndoCommand(text), context_(context), index_(index), before_(before), after_(after) {}

bool TEditMaterialCommand::SameMaterial(const TMaterial& a, const TMaterial& b) {
    _MATERIAL_STRUCT x, y;
    a.GetMaterialStruct(&x);
    b.GetMaterialStruct(&y);
    // Field by field: the record has padding, whose bytes mean nothing.
    return SameBits(x.DiffuseColor, y.DiffuseColor) && x.DiffuseMap == y.DiffuseMap &&
           x.SpecularEnable == y.SpecularEnable && SameBits(x.Specular_Level, y.Specular_Level) &&
           SameBits(x.Specular_PwrUp, y.Specular_PwrUp) &&
           SameBits(x.Specular_PwrDn, y.Specular_PwrDn) &&
           SameBits(x.SpecularColor, y.SpecularColor) && x.SpecularMap == y.SpecularMap &&
           x.NormalMap == y.NormalMap && x.ReflectionEnable == y.ReflectionEnable;
}

void TEditMaterialCommand::Apply(const TMaterial& material) {
    TMaterial* target = context_.UndoScene().GetMaterials(index_);
    // An index without a material sends no notice; undo and redo still flip applied_.
    if (target == nullptr) return;
    *target = material;
    context_.ObjectChanged();
}

void TEditMaterialCommand::undo() {
    Apply(before_);
    applied_ = false;
}

void TEditMaterialCommand::redo() {
    if (applied_) return; // the first redo: the editor has set it already
    Apply(after_);
    applied_ = true;
}
