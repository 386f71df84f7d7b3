#pragma once
// What the person at the shell has queued for the host's own windows: lookup picks and
// picked dates. The host services take them in order; without one they answer "nothing".
#include <deque>
#include <functional>
#include <ostream>
#include <string>

#include "platform/variant/variant.h"
#include "suite/host/screen_text.h"

namespace velhost {

struct HostAnswers {
    std::deque<vel::Variant> picks;        // answers of the lookup window
    std::deque<std::string> dates;         // answers of the date picker (yyyymmdd)
    std::ostream* out = nullptr;           // where lookups are reported
    ScreenText screen = ScreenText::OfInstalledClient();  // how the form's texts read
    // A host with a person in front of it shows the window (JSON) and returns once the person
    // has answered it (the answer queued) or closed it; without one, queued answers only.
    std::function<void(const std::string& window)> ask;

    // The next queued answer; false (or an empty date) when the person queued none.
    bool TakePick(vel::Variant& pick, const std::string& window = "") {
        if (picks.empty() && ask && !window.empty()) ask(window);
        if (picks.empty()) return false;
        pick = picks.front();
        picks.pop_front();
        return true;
    }
    std::string TakeDate(const std::string& window = "") {
        if (dates.empty() && ask && !window.empty()) ask(window);
        if (dates.empty()) return "";
        std::string date = dates.front();
        dates.pop_front();
        return date;
    }
};

}  // namespace velhost
