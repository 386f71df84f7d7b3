#pragma once
// `velhost session`: the host process of one browser session. The gateway starts it and talks
// to it over its standard input and output:
//   in:  first the user's password (a sign-in's ticket with --ticket-on-input), then script lines, as `velhost run` plays them ("type ed01 2026/12", "click btnOk",
//        "key ed01 F2", "select cb01 #2", "answer ok", "click miOKExit" for a menu item, "dblclick lstCondition"), and
//        "page NAME INDEX" to bring a tab page to the front; while the host's lookup window is
//        up, "pick [0,2]" (candidate numbers) or "pick none"; while its calendar is up,
//        "date 20261231" or "date none"; one a line.
//   out: one JSON object a line: first {"type":"signin","ok":...}, then after every processed
//        line {"type":"state","seq":N,"form":TREE,"dialog":null|{...},"window":null|{...},
//        "popup":null|"MENU","log":[...]}: window is {"type":"lookup","kind","variant","multiple",
//        "typed","columns":[...],"rows":[[...]]} or {"type":"date","start":"yyyymmdd"|""}; popup
//        names one of the form tree's "menus" the module has just opened; open is
//        {"url":"/api/open/TOKEN","name":...} when the module opened a file. Before such a
//        state comes {"type":"open","token":TOKEN,"path":HEX-OF-UTF8-PATH} for the gateway.
// The process ends when its input ends or its form is gone.
//   velhost session --server HOST:PORT --user U [--company C --db D] [--ticket-on-input] PATH/MODULE.so
#include <string>
#include <vector>

namespace velhost {

int RunSession(const std::vector<std::string>& args);

}  // namespace velhost
