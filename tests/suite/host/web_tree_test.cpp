// The form tree the browser draws from, for the QMLK07 form: every control finds a class the
// page draws in its ancestry or brings its own painting, glyphs and painted bitmaps name
// pictures the root carries, and sheets, menus and the selection panels' parts are there.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include "platform/ui/application.h"
#include "suite/host/web_tree.h"
#include "tests/suite/host/played_form.h"

namespace {

// The classes the page's renderer draws as elements.
const std::set<std::string> kDrawn = {"TLabel", "TMemo", "TSpinEdit", "TCustomEdit", "TBitBtn", "TButton", "TSpeedButton",
                                      "TToolButton", "TCheckBox", "TRadioButton", "TCustomComboBox", "TListBox", "TListView",
                                      "TPageControl", "TTabSheet", "TGroupBox", "TToolBar", "TCustomPanel", "TSplitter"};

}  // namespace

TEST(WebTree, EveryControlOfTheFormCanBeDrawnAndItsPicturesTravelWithIt) {
    veltest::PlayedForm f("");
    ASSERT_TRUE(f.initialized);
    vel::Application().ProcessMessages();
    auto* form = dynamic_cast<vel::TCustomForm*>(vel::FindControl(f.controller->GetHandle()));
    ASSERT_NE(form, nullptr);
    std::string tree = velhost::FormTreeJson(*form, f.answers.screen);

    // The root's classes: each class with its ancestry.
    size_t at = tree.rfind(",\"classes\":{");
    ASSERT_NE(at, std::string::npos);
    std::map<std::string, std::string> classes;
    std::string tail = tree.substr(at);
    static const std::regex entry("\"(\\w+)\":\\[([^\\]]*)\\]");
    for (std::sregex_iterator it(tail.begin(), tail.end(), entry), end; it != end; ++it)
        classes[(*it)[1].str()] = (*it)[2].str();
    int controls = 0;
    std::regex node("\\{\"class\":\"(\\w+)\",\"name\":\"(\\w*)\"");
    for (std::sregex_iterator it(tree.begin(), tree.end(), node), end; it != end; ++it, ++controls) {
        std::string cls = (*it)[1].str(), name = (*it)[2].str();
        ASSERT_TRUE(classes.count(cls)) << cls;
        bool drawn = false;
        for (const std::string& k : kDrawn) drawn = drawn || classes[cls].find("\"" + k + "\"") != std::string::npos;
        // Otherwise the control paints itself: its painting comes with it.
        size_t self = static_cast<size_t>(it->position()), children = tree.find("\"children\":", self);
        bool painted = tree.substr(self, children - self).find("\"paint\":[") != std::string::npos;
        EXPECT_TRUE(drawn || painted || cls.rfind("Tfrm", 0) == 0) << name << " (" << cls << ")";
    }
    EXPECT_GT(controls, 100);

    // Pictures are named by number and carried once.
    std::smatch pictures;
    ASSERT_TRUE(std::regex_search(tree, pictures, std::regex("\"pictures\":\\[([^\\]]*)\\]")));
    std::string list = pictures[1].str();
    static const std::regex size("\"\\d+x\\d+:");
    int carried = static_cast<int>(std::distance(std::sregex_iterator(list.begin(), list.end(), size), std::sregex_iterator()));
    int named = 0, highest = -1;
    static const std::regex picture("\"picture\":(\\d+)");
    for (std::sregex_iterator it(tree.begin(), tree.end(), picture), end; it != end; ++it, ++named)
        highest = std::max(highest, std::stoi((*it)[1].str()));
    EXPECT_GT(named, carried);  // the lookup buttons share their glyphs
    EXPECT_LT(highest, carried);

    EXPECT_NE(tree.find("\"name\":\"tsOption2\""), std::string::npos);
    EXPECT_TRUE(std::regex_search(tree, std::regex("\"name\":\"tsOption2\"[^{]*\"pageIndex\":1")));
    EXPECT_NE(tree.find("\"pmOKExit\":[{\"name\":\"miOKExit\",\"caption\":\"处理后直接退出作业(&C)\""), std::string::npos);
    EXPECT_TRUE(std::regex_search(tree, std::regex("\"class\":\"TTarnCheckBox\",\"name\":\"chkUserChoice\",[^{]*\"caption\":\"区间选择\"")));
    f.controller->FreeForm();
    vel::Application().ProcessMessages();
}
