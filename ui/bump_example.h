// The small example beside the material editor's bump controls: a grey depth
// picture (bright is high) and, beside it, the normal map the editor makes
// from it, so the user sees what kind of picture the depth button expects.
// Drawn by the program itself at first use.
//
// User-interface thread only.
#ifndef TORVANE_UI_BUMP_EXAMPLE_H
#define TORVANE_UI_BUMP_EXAMPLE_H

#include <QImage>

// The depth picture's side; the example is two of them side by side with a
// gap between.
inline constexpr int kBumpExampleSide = 48;
inline constexpr int kBumpExampleGap = 6;

// The example picture: the depth on the right (where a right-to-left reader
// starts), its normal map on the left.
QImage BumpExamplePicture();

// The depth picture alone: three round studs and a groove, grey levels as
// heights (kBumpExampleSide square, RGBA_U8 bitmap, owned by the caller).
struct HZK_BITMAP__* BumpExampleDepth();

#endif
