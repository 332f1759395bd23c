/*
 * Keeps one hold on each map record_ names, through every change. Reset, which Load also uses,
 * exchanges holds along with the record. SetMap takes over the caller's hold instead of adding
 * one, and SetFields leaves holds alone.
 */
#include "render/material_working_copy.h"

TMaterialWorkingCopy::TMaterialWorkingCopy(const _MATERIAL_STRUCT& defaults) : record_(defaults) {
    MaterialStruct_HoldMaps(record_);
}

TMaterialWorkingCopy::~TMaterialWorkingCopy() {
    MaterialStruct_DropMaps(record_);
}

void TMaterialWorkingCopy::Reset(const _MATERIAL_STRUCT& record) {
    // Hold first: the new record may name the maps of the old one.
    MaterialStruct_HoldMaps(record);
    MaterialStruct_DropMaps(record_);
    record_ = record;
}

void TMaterialWorkingCopy::Load(const TMaterial& material) {
    _MATERIAL_STRUCT record;
    Reset(*material.GetMaterialStruct(&record));
}

void TMaterialWorkingCopy::SetFields(const _MATERIAL_STRUCT& fields) {
    // Saved because the whole-record assignment below overwrites them; maps named in fields are
    // ignored and no hold changes.
    HZK_BITMAP__* const diffuse = record_.DiffuseMap;
    HZK_BITMAP__* const specular = record_.SpecularMap;
    HZK_BITMAP__* const normal = record_.NormalMap;
    record_ = fields;
    record_.DiffuseMap = diffuse;
    record_.SpecularMap = specular;
    record_.NormalMap = normal;
}

HZK_BITMAP__*& TMaterialWorkingCopy::Slot(TMaterialMap slot) {
    switch (slot) {
    case TMaterialMap::Specular: return record_.SpecularMap;
    case TMaterialMap::Normal: return record_.NormalMap;
    // Leaves the switch for the return below, which also catches values outside the enum.
    case TMaterialMap::Diffuse: break;
    }
    return record_.DiffuseMap;
}

HZK_BITMAP__* TMaterialWorkingCopy::GetMap(TMaterialMap slot) const {
    return const_cast<TMaterialWorkingCopy*>(this)->Slot(slot);
}

void TMaterialWorkingCopy::SetMap(TMaterialMap slot, HZK_BITMAP__* bitmap) {
    HZK_BITMAP__*& map = Slot(slot);
    HZK_BITMAP__* const old = map;
    map = bitmap;
    // If bitmap was already in the slot, its two holds, the caller's and the copy's, become one.
    if (old != nullptr) ZK_Bitmap_Release(old);
}

void TMaterialWorkingCopy::WriteTo(TMaterial& material) const {
    material.SetMaterialStruct(&record_);
}
