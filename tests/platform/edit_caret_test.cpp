// Edits as a person works them: the caret and the selection moved by keys, typing and erasing
// at the caret, and byte limits that keep double-byte characters whole (GB and Big5 alike).
#include <gtest/gtest.h>

#include <sstream>

#include "platform/text/codepage.h"
#include "platform/ui/mask.h"

using namespace vel;

namespace {

// Plays steps on an edit: key names ("Home", "S+Left", "C+A", "BS", "Del"), "Enter" for
// entering it, "t:TEXT" typing key by key, "set:TEXT" a whole typed text, "sel:S,L" a
// selection in bytes and "seltext:TEXT" a paste over the selection.
void Play(TCustomEdit& edit, const std::string& steps, int codePage) {
    std::istringstream in(steps);
    std::string step;
    auto bytes = [&](const std::string& utf8) { return Utf8ToCodePage(utf8, codePage); };
    while (in >> step) {
        TShiftState shift = 0;
        if (step.rfind("S+", 0) == 0) shift = ssShift, step = step.substr(2);
        if (step.rfind("C+", 0) == 0) shift = ssCtrl, step = step.substr(2);
        uint16_t key = step == "Home" ? VK_HOME : step == "End" ? VK_END : step == "Left" ? VK_LEFT : step == "Right" ? VK_RIGHT
                       : step == "Del" ? VK_DELETE : step == "A" ? 'A' : 0;
        if (key) {
            edit.KeyDown(key, shift);
        } else if (step == "BS") {
            char c = '\b';
            edit.KeyPress(c);
        } else if (step == "Enter") {
            edit.DoEnter();
        } else if (step.rfind("t:", 0) == 0) {
            for (char c : bytes(step.substr(2))) edit.KeyPress(c);
        } else if (step.rfind("set:", 0) == 0) {
            edit.TypeText(bytes(step.substr(4)));
        } else if (step.rfind("seltext:", 0) == 0) {
            edit.SetSelText(bytes(step.substr(8)));
        } else if (step.rfind("sel:", 0) == 0) {
            edit.SetSelStart(std::stoi(step.substr(4)));
            edit.SetSelLength(std::stoi(step.substr(step.find(',') + 1)));
        } else {
            FAIL() << "unknown step " << step;
        }
    }
}

struct Case {
    const char* text;   // UTF-8, put in by the program
    const char* steps;
    const char* shown;  // UTF-8
    int selStart, selLength;  // bytes
};

void Check(TCustomEdit& edit, const Case& c, int codePage) {
    edit.SetText(Utf8ToCodePage(c.text, codePage));
    Play(edit, c.steps, codePage);
    EXPECT_EQ(CodePageToUtf8(edit.Text(), codePage), c.shown) << c.text << " / " << c.steps;
    EXPECT_EQ(edit.SelStart(), c.selStart) << c.text << " / " << c.steps;
    EXPECT_EQ(edit.SelLength(), c.selLength) << c.text << " / " << c.steps;
}

}  // namespace

TEST(EditCaret, KeysMoveTheCaretAndTypingMendsTheTextWhereItIs) {
    const Case cases[] = {
        {"本表只供公司使用", "Enter End t:(草稿)", "本表只供公司使用(草稿)", 22, 0},
        {"本表只供公司使用", "Enter t:x", "x", 1, 0},  // entering by Tab selects all
        {"本表只供公司使用", "Enter Home Right Right t:X", "本表X只供公司使用", 5, 0},
        {"本表只供公司使用", "End BS BS", "本表只供公司", 12, 0},
        {"本表只供公司使用", "Home Right Del", "本只供公司使用", 2, 0},
        {"本表只供公司使用", "Home S+Right S+Right t:Y", "Y只供公司使用", 1, 0},
        {"本表只供公司使用", "End S+Home", "本表只供公司使用", 0, 16},
        {"本表只供公司使用", "Home Right S+End BS", "本", 2, 0},
        {"本表只供公司使用", "Home S+Right S+Right Left t:Q", "Q本表只供公司使用", 1, 0},
        {"本表只供公司使用", "Home S+Right S+Right Right", "本表只供公司使用", 4, 0},
        {"本表只供公司使用", "C+A t:Z", "Z", 1, 0},
        {"本表只供公司使用", "sel:3,1", "本表只供公司使用", 2, 2},  // inside a character: the whole one
        {"ab12", "Home Right S+Right S+Right seltext:中", "a中2", 3, 0},
    };
    for (int codePage : {936, 950}) {
        for (const Case& c : cases) {
            TEdit edit(nullptr);
            Check(edit, c, codePage);
        }
    }
}

TEST(EditCaret, MaxLengthCountsBytesAndNeverCutsACharacter) {
    const Case cases[] = {
        {"ab", "End t:中文字", "ab中", 4, 0},
        {"ab", "End seltext:中文字", "ab中", 4, 0},
        {"", "set:中文字", "中文", 4, 0},
        {"中文", "Home t:x", "x中文", 1, 0},
        {"中文", "Home t:字", "中文", 0, 0},  // no room: the key is refused
    };
    for (int codePage : {936, 950}) {
        for (const Case& c : cases) {
            TEdit edit(nullptr);
            edit.SetMaxLength(5);
            Check(edit, c, codePage);
        }
    }
}

TEST(EditCaret, AMaskedEditOverwritesAtTheCaretAndKeepsItsLiterals) {
    const Case cases[] = {
        {"2026/13", "End BS t:2", "2026/12", 7, 0},
        {"2026/13", "Enter BS t:2", "2   /  ", 1, 0},  // entered: the whole value gives way
        {"2026/13", "Home Right Right Right Right t:7", "2026/73", 6, 0},
        {"2026/13", "End Left Left Left t:5", "2025/13", 4, 0},
        {"2026/13", "End Left Left BS", "202 /13", 3, 0},
        {"2026/13", "Home Del", " 026/13", 0, 0},
        {"2026/13", "Home S+End t:1", "1   /  ", 1, 0},
        {"2026/13", "Home S+Right S+Right Del", "  26/13", 0, 0},
        {"2026/13", "Home t:x", "2026/13", 0, 0},  // refused by the mask
        {"", "t:2026/1", "2026/1 ", 6, 0},
        {"", "t:202601", "2026/01", 7, 0},
    };
    for (const Case& c : cases) {
        TMaskEdit edit(nullptr);
        edit.SetEditMask("9999/99;1; ");
        Check(edit, c, 936);
    }
}
