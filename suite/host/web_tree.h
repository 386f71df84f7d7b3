#pragma once
// The form as the browser draws it: one JSON object per control with its class, name, bounds
// relative to its parent, texts (UTF-8), state, font and colour (plain RGB, -1 for none), what
// its class adds (checked, items, columns, activePage, glyph, paint, popupMenu, ...), "own"
// when the form owns it, children in z-order. The root adds "menus" (the form's pop-up menus
// by name), "pictures" (each picture once, "WxH:" and its RGB bytes in base64, named by number from glyphs and
// drawn bitmaps) and "classes" (each class's ancestry, nearest first). The session process
// writes it after every input it has processed.
#include <string>

#include "platform/ui/forms.h"
#include "suite/host/screen_text.h"

namespace velhost {

// A JSON string literal (quotes included) of UTF-8 text.
std::string JsonString(const std::string& utf8);

// The control tree of `form`, its texts read as `screen` shows them; the control holding the
// focus carries "focus": true.
std::string FormTreeJson(vel::TCustomForm& form, const ScreenText& screen);

}  // namespace velhost
