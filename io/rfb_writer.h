// The raw float bitmap file (RFB): the last render at full floating-point
// precision, as the render manager's float render buffer holds it.
//
// Layout, little-endian, no signature or padding: width W (uint32), height H
// (uint32), then H rows from the top, each W pixels of four float32 (red,
// green, blue, alpha; linear and unclamped). The size is 8 + 16 W H bytes.
#ifndef TORVANE_IO_RFB_WRITER_H
#define TORVANE_IO_RFB_WRITER_H

#include <cstdint>

class TRenderManager;

// Status codes of RFB_SaveRenderBuffer.
#define RFB_OK 0
#define RFB_E_ARGUMENT (-1) // null file name
#define RFB_E_NO_IMAGE (-2) // no render buffer yet (W or H is 0)
#define RFB_E_MEMORY (-3)   // the file's bytes could not be held in memory
#define RFB_E_FILE (-4)     // the file could not be written or renamed into place
#define RFB_E_CHANGED (-5)  // the render buffer changed size while it was read

// Saves the manager's float render buffer to fileName (UTF-8, used exactly
// as given: no extension is added). The bytes go to a temporary file beside
// it, which is renamed over fileName only when complete, so a failure leaves
// any old file as it was and no partial file behind. Every failure is also
// shown to the user through the platform's message box; with no image yet
// the message gives its dimensions ("... ابعاد:\n0 x 0"). The memory
// stream's own texts ("File error!", "Writing error!") still go to standard
// error. Call on the user-interface thread.
int32_t RFB_SaveRenderBuffer(TRenderManager& manager, const char* fileName);

#endif
