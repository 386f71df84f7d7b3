#pragma once
// The work center around the form (GET /center.js): the user's programs as buttons that open
// the form, "My jobs" refreshing by itself, a job's report in a sandboxed frame and its CSV
// to download. The page calls velCenter.started(info) after signing in and velCenter.ended()
// when the session ends. Every server text is set as text, never parsed as markup.
#include <string>

namespace velhost {

const std::string& WebCenterScript();

}  // namespace velhost
