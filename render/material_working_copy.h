// TMaterialWorkingCopy: the record a material editor edits before it writes
// it back to a material.
//
// The copy is one holder of each map it names (foundation/zk_bitmap.h), like
// the material itself and a running render's frozen copy: replacing or
// clearing a map here drops only this copy's hold, so a map the material or
// a render still names stays alive, and a map nobody names any more is
// freed at once. Writing back makes the material a holder too; resetting
// afterwards drops this copy's hold, which leaves the material the only one.
//
// Threads: one thread at a time (the user-interface thread).
#ifndef TORVANE_RENDER_MATERIAL_WORKING_COPY_H
#define TORVANE_RENDER_MATERIAL_WORKING_COPY_H

#include "render/material.h"

// The three map slots of a material record.
enum class TMaterialMap { Diffuse, Specular, Normal };

class TMaterialWorkingCopy {
public:
    // Starts from defaults (holding any maps it names).
    explicit TMaterialWorkingCopy(const _MATERIAL_STRUCT& defaults);
    // Drops the copy's hold on its maps.
    ~TMaterialWorkingCopy();
    TMaterialWorkingCopy(const TMaterialWorkingCopy&) = delete;
    TMaterialWorkingCopy& operator=(const TMaterialWorkingCopy&) = delete;

    // The record as edited so far. Its maps are lent.
    const _MATERIAL_STRUCT& Get() const { return record_; }
    // Replaces the whole record (holding the new maps, dropping the old).
    void Reset(const _MATERIAL_STRUCT& record);
    // Loads the record of material.
    void Load(const TMaterial& material);
    // Replaces every field except the three maps, which stay as they are.
    void SetFields(const _MATERIAL_STRUCT& fields);

    // The map in a slot, or null.
    HZK_BITMAP__* GetMap(TMaterialMap slot) const;
    // Puts bitmap (or null) into a slot and drops the copy's hold on the map
    // it replaces. The caller's holder of bitmap passes to the copy.
    void SetMap(TMaterialMap slot, HZK_BITMAP__* bitmap);

    // Writes the record to material (which then holds the maps as well).
    // Not while a render reads material; renders started by the render
    // manager work on their own copy.
    void WriteTo(TMaterial& material) const;

private:
    HZK_BITMAP__*& Slot(TMaterialMap slot);
    _MATERIAL_STRUCT record_;
};

#endif
