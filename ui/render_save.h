// Saving the last render: the raw float bitmap file (RFB), a PNG of the
// display image (gamma 1/2.2, 8 bits), or an OpenEXR file of the float
// render buffer (linear, 32-bit float R, G, B, A). The format follows the
// save dialog's filter; the name is used exactly as chosen. Every save
// writes a temporary file beside the target and renames it when complete,
// so a failure leaves any old file as it was. Failures reach the user
// through the platform's message box: the empty-buffer message with the
// buffer's dimensions, or the failure message with the file name.
//
// User-interface thread only.
#ifndef TORVANE_UI_RENDER_SAVE_H
#define TORVANE_UI_RENDER_SAVE_H

#include <cstdint>

#include <QString>
#include <QStringList>

class TRenderManager;

enum class TRenderFileFormat { Rfb, Png, Exr };

// Status codes (the RFB ones are io/rfb_writer.h's).
#define UI_SAVE_OK 0
#define UI_SAVE_E_NO_IMAGE (-2) // no render yet
#define UI_SAVE_E_FILE (-4)     // the file could not be written or renamed

// The save dialog's filters, the raw float bitmap first.
QStringList UI_RenderSaveFilters();
// The format a filter of UI_RenderSaveFilters names (RFB for any other).
TRenderFileFormat UI_RenderFormatOfFilter(const QString& filter);

// Saves the manager's last image under path in the format. 0, or a
// negative code after the message was shown.
int32_t UI_SaveRender(TRenderManager& manager, const QString& path, TRenderFileFormat format);

#endif
