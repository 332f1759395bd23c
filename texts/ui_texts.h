// Every text of the user interface, byte for byte (UTF-8): captions the
// displayers draw, the windows' labels, menu items, dialog filters and
// messages. Every text keeps its established spelling exactly, spaces and
// typos included (users and tests match them byte for byte). Grouped by the
// window or drawer that shows them.
#ifndef TORVANE_TEXTS_UI_TEXTS_H
#define TORVANE_TEXTS_UI_TEXTS_H

namespace torvane::texts {} // namespace torvane::texts

#endif
