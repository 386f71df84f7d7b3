#pragma once
// The browser's one page: sign-in, the form drawn from the session's state, its dialogs.
// Every text from the server is set as text (textContent, value), never parsed as markup.
// The page is put together from pieces with one job each.
#include <string>

namespace velhost {

const std::string& WebPage();

// The pieces: the page's style sheet, the form renderer (a control tree to elements) and the
// presenter's layers (message dialogs, menus, the lookup table, the calendar).
const char* WebPageStyle();
const char* WebPageRenderer();
const char* WebPagePresenter();

}  // namespace velhost
