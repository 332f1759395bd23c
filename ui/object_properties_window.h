// TForm_Object3D_Properties: the object properties window. It shows one
// rollout for the selected object with a spinner per shape parameter (and,
// where the class has them, a check box or the light's colour swatch), and
// writes every change into the object through the typed setters of its
// class, then redraws. The parameters, captions and ranges are fixed per
// class here:
//
//   length  0 ... 1 000 000, step 0.1      signed  -1 000 000 ... 1 000 000
//   count   the class's minimum ... 100, whole numbers
//   light count  1 ... 1 000 000, whole numbers
//
// UpdateUIs rebuilds the controls for the selected object (also for another
// object of the same class). With nothing selected the last controls stay
// and editing them changes nothing; a fixed mesh leaves the window empty.
// A value typed that is not a finite number keeps the previous one (the
// spinner's rule); the object's setters apply their own limits.
//
// User-interface thread only.
#ifndef TORVANE_UI_OBJECT_PROPERTIES_WINDOW_H
#define TORVANE_UI_OBJECT_PROPERTIES_WINDOW_H

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>
#include <QWidget>

#include "ui/tool_dialogs.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TGeomBox;
class TGeomCircle;
class TGeomCone;
class TGeomCylinder;
class TGeomPlane;
class TGeomPyramid;
class TGeomSphere;
class TGeomTorus;
class TLightPlane;
class TObject3D;
class TScene3D;
class TUIRolloutFloaterVCL;
class TUIRolloutVCL;
class TUISpinnerVCL;

class TForm_Object3D_Properties final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 382;
    static constexpr int kClientHeight = 410;

    // A tool window of parent, hidden until shown.
    explicit TForm_Object3D_Properties(QWidget* parent = nullptr);
    ~TForm_Object3D_Properties() override;

    // Rebuilds the controls for the selected object (see the header comment).
    void UpdateUIs();
    // Frees every control made for the shown object and the container;
    // empties the vectors. Handlers do nothing from here until the next
    // build has ended.
    void Release_All_UIs();
    // A caption label in rollout's content panel at (left, top).
    QLabel* __Create_New_Label(TUIRolloutVCL* rollout, int left, int top, const QString& caption);
    // A check box in rollout's content panel at (left, top); its state is
    // set before onClick is attached, so building fires nothing.
    QCheckBox* __Create_New_CheckBox(TUIRolloutVCL* rollout, bool state,
                                     std::function<void(QObject*)> onClick, int left, int top,
                                     const QString& caption);

    // The rollout of one class, built into the emptied container; UpdateUIs
    // calls them and then sets UIsReady to 1.
    void Create_UIs_TGeomPlane(TGeomPlane* object);
    void Create_UIs_TGeomCircle(TGeomCircle* object);
    void Create_UIs_TGeomSphere(TGeomSphere* object);
    void Create_UIs_TGeomCone(TGeomCone* object);
    void Create_UIs_TGeomCylinder(TGeomCylinder* object);
    void Create_UIs_TGeomTorus(TGeomTorus* object);
    void Create_UIs_TGeomBox(TGeomBox* object);
    void Create_UIs_TGeomPyramid(TGeomPyramid* object);
    void Create_UIs_TLightPlane(TLightPlane* object);

    // The spinners' and check boxes' handlers, one per class: nothing unless
    // the controls are ready and the selected object is of the class; the
    // sender's row setter with its value; then a redraw.
    void UIEvent_TGeomPlane_Width(QObject* sender);
    void UIEvent_TGeomBox_Width(QObject* sender);
    void UIEvent_TGeomPyramid_Width1(QObject* sender);
    void UIEvent_TGeomCircle_Radius(QObject* sender);
    void UIEvent_TGeomSphere_Radius(QObject* sender);
    void UIEvent_TGeomCone_Radius1(QObject* sender);
    void UIEvent_TGeomCone_ForceCylinder(QObject* sender);
    void UIEvent_TGeomCylinder_Radius(QObject* sender);
    void UIEvent_TGeomTorus_Radius1(QObject* sender);
    void UIEvent_TLightPlane_Width(QObject* sender);
    void UIEvent_TLightPlane_Enabled(QObject* sender);
    // The light's colour swatch: the colour dialog (a confirmed colour
    // repaints the swatch), then the swatch's colour goes to the light,
    // confirmed or not.
    void UIEvent_TLightPlane_Color(QObject* sender);

    // The light's colour swatch as 0x00BBGGRR, and the swatch itself (null
    // unless a light plane is shown).
    uint32_t LightSwatchColor() const { return swatchColor_; }
    QPushButton* LightSwatch() const { return swatch_; }

    int UIsReady = 0;
    TUIRolloutFloaterVCL* RolloutFloater = nullptr;
    std::vector<TUIRolloutVCL*> UI_Rollouts;
    std::vector<TUISpinnerVCL*> UI_Spinners;
    std::vector<QLabel*> UI_Labels;
    std::vector<QCheckBox*> UI_CheckBoxes;
    TScene3D* Scene = nullptr;
    std::function<void()> OnRedraw;
    TToolDialogs Dialogs;

    // How a row's spinner is limited.
    enum class TRowKind { Length, Signed, Count, LightCount };
    // One spinner row: its top in the rollout, caption, range, the object's
    // current value and the setter that takes the spinner's value.
    struct TRow {
        int Top;
        const char* Caption;
        TRowKind Kind;
        double Value;
        std::function<void(TObject3D&, double)> Set;
        unsigned int CountMin = 1; // for count rows
    };

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Step 2 to 4 of building: the rollout, its rows and their labels.
    TUIRolloutVCL* BuildRollout(const char* title, int openHeight, std::vector<TRow> rows,
                                void (TForm_Object3D_Properties::*handler)(QObject*));
    // The selected object when it is a T and the controls are ready.
    template <class T>
    T* SelectedAs() const;
    // A spinner's row: calls its setter on the selected T, then redraws.
    template <class T>
    void ApplyRow(QObject* sender);
    void ShowSwatchColor(uint32_t colorRef);

    std::vector<std::function<void(TObject3D&, double)>> rowSetters_;
    QPushButton* swatch_ = nullptr;
    uint32_t swatchColor_ = 0;
};

#endif
