#pragma once
// The browser's one page: sign-in, the form drawn from the session's state, its dialogs.
// Every text from the server is set as text (textContent, value), never parsed as markup.
// The page is put together from pieces with one job each.
//
// What tests and the work center's own script rely on:
//   render(state), input({op, name, text, index}), started(info), ended(why): page functions;
//   #stage holds the form: a .title and a .form whose controls carry data-name (the control's
//     name), data-path (names from the form down, dot-separated) and data-kind; tabs carry
//     data-tab (page index), list view rows and menu items data-item;
//   #modal (#mcap, #mtext, #mbtns button[data-answer]) the message dialog; #lookup (#lfilter,
//     #ltable tr[data-row] with .lpick boxes when several rows may be picked, #lok, #lcancel);
//     #calendar (#cprev, #cnext, #cmonth, #cdays button[data-day=yyyymmdd], #ccancel); #menu
//     the open menu; #opened the link to the file the module opened last. A layer is up while
//     its style.display is "flex" (the menu: "block").
#include <string>

namespace velhost {

const std::string& WebPage();

// The pieces: the page's style sheet, the form renderer (a control tree to elements) and the
// presenter's layers (message dialogs, menus, the lookup table, the calendar).
const char* WebPageStyle();
const char* WebPageRenderer();
const char* WebPagePresenter();

}  // namespace velhost
