// Every text of the user interface, byte for byte (UTF-8): captions the
// displayers draw, the windows' labels, menu items, dialog filters and
// messages. Texts the design gives keep its spelling exactly, spaces and
// typos included; texts the project adds are marked as such where they are
// defined. Grouped by the window or drawer that shows them.
#ifndef TORVANE_TEXTS_UI_TEXTS_H
#define TORVANE_TEXTS_UI_TEXTS_H

namespace torvane::texts {} // namespace torvane::texts

#endif
