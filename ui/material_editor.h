// TForm_Material_Editor: the material editor, a modal window over the
// selected object's material. All edits go into a working copy of the
// material's record (MatStruct), which is written back when the window
// closes, however it is closed (there is no cancel).
//
// Three rollouts: the diffuse colour and texture; the specular colour,
// texture and curve (rising power, level, falling power, with the curve
// drawn beside the level bar); the normal map, loaded directly or computed
// from a grey depth picture with the depth height and pixel radius bars.
// The bars map to the record as
//
//   level   = 2 - 2 p / m            position = m (1 - level / 2)
//   rising  = 2 + 20 p / m           position = m (rising - 2) / 20
//   falling = 0.5 + (20 p / m)^2     position = m sqrt(falling - 0.5) / 20
//
// (p the position, m = 1000), positions rounded to the nearest step and kept
// within the bar. Colours are linear in the record: each channel of a swatch
// is (c / 255)^2.2, and a swatch shows c^(1/2.2). A colour's alpha is 0 when
// its texture is set (the texture alone), else 1.
//
// Above the rollouts a live preview renders the working copy on a sphere in
// the background, anew after every change (ui/material_preview.h).
//
// Textures are counted holders (render/material_working_copy.h): replacing
// or clearing one here never frees a picture the material or a running
// render still holds.
//
// User-interface thread only.
#ifndef TORVANE_UI_MATERIAL_EDITOR_H
#define TORVANE_UI_MATERIAL_EDITOR_H

#include <QColor>
#include <QDialog>
#include <QImage>

#include "render/material_working_copy.h"
#include "ui/tool_dialogs.h"

class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class TMaterial;
class TMaterialPreview;
class TUIRolloutFloaterVCL;
class TUIRolloutVCL;

class TForm_Material_Editor final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 450;
    static constexpr int kDesignHeight = 600;
    // Every bar of the specular curve runs 0 ... kBarMax.
    static constexpr int kBarMax = 1000;
    static constexpr int kDepthHeightMax = 500;
    // The placeholder shown where no texture is set.
    static constexpr int kPlaceholderSize = 100;

    explicit TForm_Material_Editor(QWidget* parent = nullptr);
    ~TForm_Material_Editor() override;

    // Nothing when p is the material being edited; else edits *p (its
    // record is loaded) or, for null, a fresh record; the controls follow.
    void SetCurrentMaterialPtr(TMaterial** p);
    // Controls -> MatStruct (the maps stay).
    void Update_Material_Struct();
    // MatStruct -> controls (bars positioned without writing back), then the
    // curve.
    void Update_UIs_From_MatStruct();
    // The editor's fresh record: diffuse and specular (0.5, 0.5, 0.5, 1),
    // specular on, level 0.75, powers 2 and 1, no textures, all else 0.
    void Reset_MatStruct_To_New();
    static _MATERIAL_STRUCT NewMaterialStruct();
    // Draws the specular curve into Image_Spec_Curve.
    void Update_Specular_Image();
    // The picture dialog, then the file into slot and image: false when the
    // dialog is cancelled or the file is no picture (the user is told).
    bool Load_Image_In_MatStruct(QLabel* image, TMaterialMap slot);
    // The placeholder in image; the slot's texture let go and cleared.
    void Clear_Image_From_MatStruct(QLabel* image, TMaterialMap slot);
    // Shows bitmap in image (the placeholder for null).
    void _Set_Image_Bitm(QLabel* image, HZK_BITMAP__* bitmap);
    // A swatch from a linear colour (channels to the power 1/2.2).
    void _Set_Panel_Color(QPushButton* panel, const _ZK_VEC4D_F32* colour);

    // ---- Handlers ----
    // Either swatch: the colour dialog; a confirmed colour repaints it.
    void Panel_Diffuse_ColorClick(QPushButton* panel);
    // The three specular bars.
    void TrackBar_Spec_LevelChange();
    // A press on a texture image: remembered, and its menu opens there.
    void Image_Spec_TexMouseDown(QLabel* image, const QPoint& globalPos);
    void Load_TextureClick();
    void Clear_TextureClick();
    // A window with PopupImage's picture at its natural size (modal, not
    // waited for; destroyed when closed).
    void Display_TextureClick();
    // A depth picture into a normal map with the two depth bars.
    void Button1Click();

    // The swatch colours (what Update_Material_Struct reads).
    QColor PanelColor(const QPushButton* panel) const;
    // The slot a texture image edits.
    TMaterialMap SlotOf(const QLabel* image) const;

    TMaterialWorkingCopy MatStruct;
    QImage p_BitmTexFree;
    QImage p_BitmSpecular;
    TMaterial** CurrentMaterial = nullptr;
    QLabel* PopupImage = nullptr;

    QPushButton* Panel_Diffuse_Color;
    QLabel* Image_Diffuse_Tex;
    QPushButton* Panel_Specular_Color;
    QLabel* Image_Spec_Tex;
    QSlider* TrackBar_Spec_Pwr_Up;
    QSlider* TrackBar_Spec_Level;
    QLabel* Image_Spec_Curve;
    QSlider* TrackBar_Spec_Pwr_Dn;
    QLabel* Image_Normal_Tex;
    QLabel* Image_Bump_Example;
    QPushButton* Button1;
    QSlider* TrackBar_Depth_Height;
    QSlider* TrackBar_Depth_PixelRadius;
    QMenu* PopupMenu1;
    TUIRolloutFloaterVCL* RolloutFloater;
    TUIRolloutVCL* Rollouts[3];
    QLabel* Image_Preview;
    TMaterialPreview* Preview;
    TToolDialogs Dialogs;

public slots:
    // Closing in any way writes the record back (FormClose), then closes.
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    // When a material is edited: the record written back, the material
    // forgotten, the record reset (the material holds the textures now).
    void FormClose();
    void BuildDiffuseGroup(QWidget* content);
    void BuildSpecularGroup(QWidget* content);
    void BuildBumpGroup(QWidget* content);
    // The preview renders the record the controls give.
    void RefreshPreview();

    QColor diffuseColor_;
    QColor specularColor_;
};

#endif
