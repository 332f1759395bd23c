// TEditMaterialCommand: one object's material before and after the
// material editor closed on it, recorded afterwards (the first redo does
// nothing). Undo and redo copy the kept material over the scene's, so its
// colours, curve and maps come back as they were. A render running
// meanwhile is not disturbed: it shades with its own copies.
//
// User-interface thread only.
#ifndef TORVANE_UI_COMMAND_EDIT_MATERIAL_H
#define TORVANE_UI_COMMAND_EDIT_MATERIAL_H

#include <QUndoCommand>

#include "render/material.h"

class TUndoContext;

class TEditMaterialCommand final : public QUndoCommand {
public:
    TEditMaterialCommand(TUndoContext& context, unsigned int index, const TMaterial& before,
                         const TMaterial& after, const QString& text);

    void undo() override;
    void redo() override;

    // The two materials' records are equal: colours and curve bit for bit,
    // the same maps.
    static bool SameMaterial(const TMaterial& a, const TMaterial& b);

private:
    void Apply(const TMaterial& material);

    TUndoContext& context_;
    unsigned int index_;
    TMaterial before_;
    TMaterial after_;
    bool applied_ = true;
};

#endif
