#pragma once
// `velhost session`: the host process of one browser session. The gateway starts it and talks
// to it over its standard input and output:
//   in:  first the user's password, then script lines, as `velhost run` plays them ("type ed01 2026/12", "click btnOk",
//        "key ed01 F2", "select cb01 #2", "answer ok"), and "page NAME INDEX" to bring a tab
//        page to the front; one a line.
//   out: one JSON object a line: first {"type":"signin","ok":...}, then after every processed
//        line {"type":"state","seq":N,"form":TREE,"dialog":null|{...},"log":[...]}.
// The process ends when its input ends or its form is gone.
//   velhost session --server HOST:PORT --user U [--company C --db D] PATH/MODULE.so
#include <string>
#include <vector>

namespace velhost {

int RunSession(const std::vector<std::string>& args);

}  // namespace velhost
