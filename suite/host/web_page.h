#pragma once
// The browser's one page: sign-in, the form drawn from the session's state, its dialogs.
// Every text from the server is set as text (textContent, value), never parsed as markup.
#include <string>

namespace velhost {

const std::string& WebPage();

}  // namespace velhost
