#pragma once
// The texts of a form as its screen shows them. The module turns its texts into the user
// interface's code page and draws its controls in that character set: a Big5 screen's texts
// are Big5 whatever the machine's code page, every other screen's are drawn in the GB
// character set. Only what the machine draws itself (a form's title bar, message boxes, file
// names) is in the machine's code page.
#include <string>

namespace velhost {

class ScreenText {
public:
    explicit ScreenText(int codePage) : codePage_(codePage) {}
    // The screen of the installed client's configuration, read with the module's reader.
    static ScreenText OfInstalledClient();

    int CodePage() const { return codePage_; }
    std::string ToUtf8(const std::string& text) const;
    std::string FromUtf8(const std::string& utf8) const;
    // A dialog's text, drawn in the character set the dialog asks for (GB or Big5), else as
    // the screen's texts.
    std::string DialogToUtf8(const std::string& text, int fontCharset) const;
    // A report page from the server (UTF-8 markup over the database's simplified texts) as
    // this screen's person reads it: traditional characters on a Big5 screen, else unchanged.
    std::string ReportPage(const std::string& utf8Html) const;

private:
    int codePage_;
};

}  // namespace velhost
