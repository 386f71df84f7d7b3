/*
 * Plays a line-based test script against the module's forms. Step reads one command line at a time
 * and Execute turns it into posted keys, clicks, focus changes, or values written to out_. A
 * failing line is reported with its number and counted, and play goes on. Dialogs the module
 * raises come back through MessageDialog and MessageBox, which use queued "answer" results or the
 * default; picks and dates are queued into HostAnswers for the lookup and date code. A modal form
 * calls WaitForInput, which makes it the form names resolve on while one line plays.
 */
#include "suite/host/script_player.h"

#include "platform/ui/comctrls.h"

#include <map>
#include <sstream>

#include "platform/system/inifile.h"
#include "platform/text/codepage.h"
#include "platform/text/dbcs.h"
#include "platform/text/json.h"
#include "platform/ui/listview.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"

namespace velhost {
namespace {

// Strips blanks, tabs and line ends from both ends; an all-blank string becomes "".
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Splits "cmd NAME rest of line" into the command, the name and the rest.
void SplitCommand(const std::string& line, std::string& cmd, std::string& name, std::string& rest) {
    // Command and name are whitespace-separated words; the rest loses only the one space after the
    // name, so "type ed01  ab " gives rest " ab ".
    std::istringstream in(line);
    in >> cmd;
    in >> name;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
}

// Script button words as modal results: "answer" queues them, ResultName prints a default back.
const std::map<std::string, int>& ButtonResults() {
    static const std::map<std::string, int> results = {
        {"ok", vel::mrOk}, {"cancel", vel::mrCancel}, {"yes", vel::mrYes}, {"no", vel::mrNo},
        {"abort", vel::mrAbort}, {"retry", vel::mrRetry}, {"ignore", vel::mrIgnore}};
    return results;
}

// A result with no word prints "none".
const char* ResultName(int result) {
    for (const auto& [name, value] : ButtonResults())
        if (value == result) return name.c_str();
    return "none";
}

}  // namespace

ScriptPlayer::ScriptPlayer(std::istream& script, std::ostream& out, HostAnswers& answers)
    : script_(script), out_(out), answers_(answers) {}

// Parses keys such as "ctrl+shift+f5", ignoring case: each part before the last must be ctrl,
// shift or alt, and the last a named key or one letter or digit ("ctrl+s" is 'S' with ssCtrl). An
// unknown modifier, an unknown key or an empty last part ("ctrl+") returns false.
bool ScriptPlayer::ParseKey(const std::string& text, uint16_t& key, vel::TShiftState& shift) {
    static const std::map<std::string, uint16_t> keys = {
        {"tab", vel::VK_TAB}, {"enter", vel::VK_RETURN}, {"return", vel::VK_RETURN}, {"esc", vel::VK_ESCAPE},
        {"escape", vel::VK_ESCAPE}, {"space", vel::VK_SPACE}, {"pageup", vel::VK_PRIOR}, {"pagedown", vel::VK_NEXT},
        {"home", vel::VK_HOME}, {"end", vel::VK_END}, {"left", vel::VK_LEFT}, {"right", vel::VK_RIGHT},
        {"up", vel::VK_UP}, {"down", vel::VK_DOWN}, {"delete", vel::VK_DELETE}, {"backspace", vel::VK_BACK},
        {"f1", vel::VK_F1}, {"f2", vel::VK_F2}, {"f3", vel::VK_F3}, {"f4", vel::VK_F4}, {"f5", vel::VK_F5},
        {"f6", vel::VK_F6}, {"f7", vel::VK_F7}, {"f8", vel::VK_F8}, {"f9", vel::VK_F9}, {"f10", vel::VK_F10},
        {"f11", vel::VK_F11}, {"f12", vel::VK_F12}};
    shift = 0;
    key = 0;
    std::string lower;
    for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t start = 0;
    while (true) {
        size_t plus = lower.find('+', start);
        std::string part = lower.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (plus == std::string::npos) {
            if (auto it = keys.find(part); it != keys.end()) key = it->second;
            else if (part.size() == 1 && std::isalnum(static_cast<unsigned char>(part[0])))
                key = static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(part[0])));
            return key != 0;
        }
        if (part == "ctrl") shift |= vel::ssCtrl;
        else if (part == "shift") shift |= vel::ssShift;
        else if (part == "alt") shift |= vel::ssAlt;
        else return false;
        start = plus + 1;
    }
}

// The innermost modal form that still exists wins; vanished handles are skipped, then the main
// form is used, else null.
vel::TCustomForm* ScriptPlayer::ActiveForm() const {
    for (auto it = modalStack_.rbegin(); it != modalStack_.rend(); ++it)
        if (auto* form = dynamic_cast<vel::TCustomForm*>(vel::FindControl(*it))) return form;
    return dynamic_cast<vel::TCustomForm*>(vel::FindControl(mainForm_));
}

// The first part of a dotted name is the active form itself (case-insensitive) or a component it
// owns; each further part is a component owned by the previous one, else a child control of that
// name. A missing part, or no open form, throws.
vel::TComponent* ScriptPlayer::Resolve(const std::string& name) const {
    vel::TCustomForm* form = ActiveForm();
    if (!form) throw vel::Exception("no form is open");
    std::string first = name.substr(0, name.find('.'));
    vel::TComponent* c = vel::SameText(first, form->Name()) ? form : form->FindComponent(first);
    if (!c) throw vel::Exception("no component " + first + " on " + form->Name());
    // Inner controls: "sp02.edBegin".
    size_t start = first.size();
    // start marks the dot before the next part: in "sp02.edBegin" start is 4 and part is
    // "edBegin".
    while (start < name.size()) {
        size_t dot = name.find('.', start + 1);
        std::string part = name.substr(start + 1, dot == std::string::npos ? std::string::npos : dot - start - 1);
        vel::TComponent* inner = c->FindComponent(part);
        if (!inner)
            if (auto* win = dynamic_cast<vel::TWinControl*>(c))
                for (vel::TControl* child : win->ControlList())
                    if (vel::SameText(child->Name(), part)) inner = child;
        if (!inner) throw vel::Exception("no component " + part + " in " + c->Name());
        c = inner;
        start = dot == std::string::npos ? name.size() : dot;
    }
    return c;
}

vel::TWinControl* ScriptPlayer::Focus(const std::string& name) {
    auto* control = dynamic_cast<vel::TWinControl*>(Resolve(name));
    if (!control) throw vel::Exception(name + " cannot take the focus");
    // As a person would, bring the control's pages to the front first (outermost first),
    // through the tabs, so the page-change checks run.
    std::vector<vel::TTabSheet*> sheets;
    // Inserting at the front puts the outermost sheet first.
    for (vel::TControl* c = control; c; c = c->Parent())
        if (auto* sheet = dynamic_cast<vel::TTabSheet*>(c)) sheets.insert(sheets.begin(), sheet);
    for (vel::TTabSheet* sheet : sheets)
        vel::Application().PostCallback([sheet] {
            vel::TPageControl* pages = sheet->PageControl();
            if (pages && pages->ActivePage() != sheet && sheet->TabIndex() >= 0) pages->ClickTab(sheet->TabIndex());
        });
    vel::Application().PostFocus(*control);
    // The pages and the focus have changed before the next command runs.
    vel::Application().ProcessMessages();
    return control;
}

// What the control puts into the parameters: its element of the form's packed set when the
// form packs one and names the control there, else its panel value or its text.
vel::Variant ScriptPlayer::PackedValue(const std::string& name) {
    vel::TComponent* c = Resolve(name);
    vel::TComponent* form = c;
    while (form && !dynamic_cast<vel::TCustomForm*>(form)) form = form->Owner();
    if (form && vel::IsPublishedProp(*form, "PackedParameters")) {
        vel::Variant packed = vel::GetPropValue(*form, "PackedParameters");
        // Element 1 of the packed set lists entries whose second element is a control name;
        // element 2 holds the values at the same indexes. The first entry naming c,
        // case-insensitively, gives its value.
        if (packed.IsArray() && packed.HighBound() >= 2 && packed[1].IsArray() && packed[2].IsArray()) {
            const vel::Variant& texts = packed[1];
            for (int64_t i = texts.LowBound(); i <= texts.HighBound(); ++i) {
                const vel::Variant& t = texts[i];
                if (t.IsArray() && t.HighBound() >= t.LowBound() + 1 && vel::SameText(t[t.LowBound() + 1].ToString(), c->Name()) &&
                    i <= packed[2].HighBound())
                    return packed[2][i];
            }
        }
    }
    // Otherwise PanelValue, then Text, else empty.
    if (vel::IsPublishedProp(*c, "PanelValue")) return vel::GetPropValue(*c, "PanelValue");
    return vel::IsPublishedProp(*c, "Text") ? vel::GetPropValue(*c, "Text") : vel::Variant();
}

void ScriptPlayer::Execute(const std::string& line) {
    std::string cmd, name, rest;
    SplitCommand(line, cmd, name, rest);
    auto& app = vel::Application();
    if (cmd == "type") {
        vel::TWinControl* control = Focus(name);
        // Each byte of the screen-code-page text is posted as a character, so a double-byte
        // character goes as its two bytes; set hands the whole text to PostTypeText at once.
        for (char c : answers_.screen.FromUtf8(rest)) app.PostChar(*control, c);
    } else if (cmd == "set") {
        app.PostTypeText(*Focus(name), answers_.screen.FromUtf8(rest));
    } else if (cmd == "key") {
        vel::TWinControl* control = Focus(name);
        std::istringstream keys(rest);
        std::string one;
        while (keys >> one) {
            uint16_t key;
            vel::TShiftState shift;
            if (!ParseKey(one, key, shift)) throw vel::Exception("unknown key " + one);
            app.PostKey(*control, key, shift);
            // Enter and Esc also post their characters, as the keyboard sends them.
            if (key == vel::VK_RETURN) app.PostChar(*control, '\r');
            if (key == vel::VK_ESCAPE) app.PostChar(*control, 27);
            // Backspace erases through its character, as the keyboard sends it after the key.
            if (key == vel::VK_BACK && shift == 0) app.PostChar(*control, '\b');
            // So does Space, which ticks check boxes and presses buttons.
            if (key == vel::VK_SPACE && shift == 0) app.PostChar(*control, ' ');
        }
    } else if (cmd == "caret") {
        // A click or a drag of the mouse inside an edit: the caret, or the selection, in
        // characters as the screen shows them (a double-byte character counts one).
        auto* edit = dynamic_cast<vel::TCustomEdit*>(Resolve(name));
        if (!edit) throw vel::Exception(name + " holds no caret");
        std::istringstream numbers(rest);
        long start = -1, length = 0;
        // START is required; LENGTH is optional, 0 meaning a caret without selection. Both must
        // lie between 0 and 2^20, and anything but a number after START is rejected.
        if (!(numbers >> start) || start < 0 || (!(numbers >> length) && !numbers.eof()) || length < 0 ||
            start > (1 << 20) || length > (1 << 20))
            throw vel::Exception("caret needs NAME START [LENGTH]");
        Focus(name);
        // The conversion to bytes runs in the callback, after Focus, on the text then shown: over
        // "中a" in GB, start 1 length 1 gives PlaceCaret(2, 1).
        app.PostCallback([edit, start, length] {
            const std::string& text = edit->Caption();
            size_t from = vel::ByteOffsetOfChar(text, static_cast<size_t>(start));
            size_t to = vel::ByteOffsetOfChar(text, static_cast<size_t>(start + length));
            edit->PlaceCaret(static_cast<int>(from), static_cast<int>(to - from));
        });
    } else if (cmd == "click") {
        vel::TComponent* target = Resolve(name);
        // A menu item is clicked as a person picks it from its open menu.
        if (auto* item = dynamic_cast<vel::TMenuItem*>(target)) {
            // A disabled or hidden item cannot be picked, as a person could not pick it.
            if (!item->Enabled() || !item->Visible()) throw vel::Exception(name + " cannot be picked");
            app.PostCallback([item] { item->Click(); });
            app.ProcessMessages();
            // Its messages are already processed, so the common ending is skipped.
            return;
        }
        auto* control = dynamic_cast<vel::TControl*>(target);
        if (!control) throw vel::Exception(name + " cannot be clicked");
        app.PostClick(*control);
    } else if (cmd == "dblclick") {
        auto* control = dynamic_cast<vel::TControl*>(Resolve(name));
        if (!control) throw vel::Exception(name + " cannot be clicked");
        // The second click of a double click comes after the first has done its work, which
        // may have closed the control's form.
        app.PostClick(*control);
        app.ProcessMessages();
        // The name is resolved again after the first click. The second click is posted only when
        // it still finds the same control, so a form the first click closed gets no OnDblClick.
        vel::TComponent* still = nullptr;
        try {
            still = Resolve(name);
        } catch (const std::exception&) {
        }
        if (still == control) app.PostCallback([control] { control->OnDblClick(control); });
    } else if (cmd == "close") {
        // With no form open, close does nothing.
        if (vel::TCustomForm* form = ActiveForm()) app.PostMessage(form->Handle(), vel::WM_CLOSE);
    } else if (cmd == "answer") {
        std::string lower;
        for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto it = ButtonResults().find(lower);
        if (it == ButtonResults().end()) throw vel::Exception("unknown button " + name);
        // Answers are queued in order, one used per later dialog.
        dialogAnswers_.push_back(it->second);
    } else if (cmd == "pick") {
        // The name and rest joined back make the JSON; "none" queues an empty pick.
        std::string json = Trim(name + (rest.empty() ? "" : " " + rest));
        answers_.picks.push_back(json == "none" ? vel::Variant() : vel::ParseJson(json));
    } else if (cmd == "date") {
        answers_.dates.push_back(name);
    } else if (cmd == "select") {
        vel::TComponent* c = Resolve(name);
        std::string item = answers_.screen.FromUtf8(rest);
        if (auto* list = dynamic_cast<vel::TListView*>(c)) {
            vel::TListItem* found = nullptr;
            // "#N" picks by zero-based index, anything else by caption; a non-number after "#"
            // throws and the line reports an error.
            if (!item.empty() && item[0] == '#') {
                int index = std::stoi(item.substr(1));
                if (index >= 0 && index < list->ItemCount()) found = list->Item(index);
            } else {
                found = list->FindCaption(item);
            }
            if (!found) throw vel::Exception("no item " + rest + " in " + name);
            list->SetSelected(found);
        } else if (vel::IsPublishedProp(*c, "ItemIndex")) {
            // Only "#N" sets an index; any other text sets 0.
            vel::SetPropValue(*c, "ItemIndex", vel::Variant(item[0] == '#' ? std::stoi(item.substr(1)) : 0));
        } else {
            throw vel::Exception(name + " holds no items");
        }
    } else if (cmd == "show") {
        size_t dot = name.rfind('.');
        if (dot == std::string::npos) throw vel::Exception("show needs NAME.PROPERTY");
        // The property may be a path too ("sp02.ChildHints.CommaText"): the longest component
        // name that has the rest as a property wins.
        auto splits = [&](size_t d) {
            try {
                return static_cast<bool>(vel::FindPropertyPath(*Resolve(name.substr(0, d)), name.substr(d + 1)));
            } catch (const std::exception&) {
                return false;
            }
        };
        // Dots are tried from the last back, so the longest component name wins:
        // "sp02.ChildHints.CommaText" tries "sp02.ChildHints" first, then "sp02". If none splits,
        // the last dot stays and Resolve below reports the error.
        for (size_t d = dot; d != std::string::npos && d > 0; d = name.rfind('.', d - 1))
            if (splits(d)) {
                dot = d;
                break;
            }
        vel::TComponent* c = Resolve(name.substr(0, dot));
        std::string property = name.substr(dot + 1);
        vel::PropertyRef ref = vel::FindPropertyPath(*c, property);
        std::string text;
        if (ref && ref.info->kind == vel::PropKind::Object && ref.info->getObject) {
            // A reference (ActiveControl, FocusControl) shows the name of what it refers to.
            auto* target = dynamic_cast<vel::TComponent*>(ref.info->getObject(*ref.object));
            text = target ? target->Name() : "";
        } else {
            // A form's caption is its title bar, which the machine draws.
            std::string bytes = vel::GetPropText(*c, property);
            bool titleBar = property == "Caption" && dynamic_cast<vel::TCustomForm*>(c);
            // A form's title bar text is read in the machine's code page; every other property in
            // the screen's.
            text = titleBar ? vel::AnsiToUtf8(bytes) : answers_.screen.ToUtf8(bytes);
        }
        out_ << name << '=' << text << std::endl;
    } else if (cmd == "params") {
        // The whole parameter set the form would send, as OK would pack it.
        vel::TCustomForm* form = ActiveForm();
        if (!form || !vel::IsPublishedProp(*form, "PackedParameters")) throw vel::Exception("the form packs no parameters");
        vel::Variant packed = vel::GetPropValue(*form, "PackedParameters");
        out_ << "params=" << vel::ToJson(packed) << std::endl;
    } else if (cmd == "push") {
        if (!push_) throw vel::Exception("no controller to push through");
        std::string json = Trim(name + (rest.empty() ? "" : " " + rest));
        vel::Variant payload = vel::ParseJson(json);
        // The result the controller returns is printed as a number.
        int result = push_(payload);  // the push may show dialogs of its own first
        out_ << "push " << result << std::endl;
    } else if (cmd == "value") {
        vel::Variant value = PackedValue(name);  // packing may show dialogs of its own first
        out_ << name << '=' << vel::ToJson(value) << std::endl;
    } else {
        throw vel::Exception("unknown command " + cmd);
    }
    // Each command ends with its posted input handled before the next line.
    app.ProcessMessages();
}

// Plays at most one command line and returns true, or returns false and sets finished_ once the
// script is used up; blank and comment lines are passed over in the same call.
bool ScriptPlayer::Step() {
    std::string line;
    while (std::getline(script_, line)) {
        ++lineNumber_;
        // Only a whole line can be a comment: a "#" further on is part of what is typed
        // ("type ed01 a#b") or an item index ("select cb01 #2").
        std::string text = Trim(line);
        if (text.empty() || text[0] == '#') continue;
        // What is typed keeps its blanks, a trailing one too ("type ed01 a "); only the line
        // end of a file written elsewhere goes.
        if (text.rfind("type ", 0) == 0 || text.rfind("set ", 0) == 0) {
            // type and set keep the raw line from its first non-blank, so the trailing blanks Trim
            // removed come back.
            text = line.substr(line.find_first_not_of(" \t"));
            while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        }
        try {
            Execute(text);
        } catch (const std::exception& e) {
            out_ << "error line " << lineNumber_ << ": " << e.what() << std::endl;
            // failedLines_ counts every failing line; only the first one's number is kept.
            if (failedLines_++ == 0) firstFailedLine_ = lineNumber_;
        }
        return true;
    }
    finished_ = true;
    return false;
}

void ScriptPlayer::Run() {
    while (Step()) {
    }
    // Messages posted by the last line are handled before Run returns.
    vel::Application().ProcessMessages();
}

// The oldest queued answer is returned as it is, whatever the buttons; with none queued, the
// dialog's default is logged and returned.
int ScriptPlayer::Answer(int defaultResult, vel::TMsgDlgButtons buttons) {
    if (!dialogAnswers_.empty()) {
        int a = dialogAnswers_.front();
        dialogAnswers_.pop_front();
        return a;
    }
    out_ << "answer default " << ResultName(defaultResult) << std::endl;
    return defaultResult;
}

// A dialog's text on one line, without its trailing blanks.
static std::string OneLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && (t.back() == ' ')) t.pop_back();
    for (auto& c : t)
        if (c == '\r' || c == '\n') c = ' ';
    return t;
}

int ScriptPlayer::MessageDialog(const vel::DialogRequest& request) {
    // The text is converted by the dialog's font character set, else as the screen's.
    out_ << "dialog " << vel::DialogTypeName(request.type) << ' ' << answers_.screen.DialogToUtf8(OneLine(request.text), request.fontCharset) << std::endl;
    return Answer(vel::DefaultModalResult(request.buttons), request.buttons);
}

int ScriptPlayer::MessageBox(const std::string& text, const std::string& caption, int flags) {
    // The icon bits name the kind; the button bits choose the default: Yes for Yes/No and
    // Yes/No/Cancel boxes, else OK.
    int icon = flags & 0xF0;
    const char* kind = icon == vel::MB_ICONERROR ? "error" : icon == vel::MB_ICONWARNING ? "warning"
                       : icon == vel::MB_ICONQUESTION ? "confirmation" : icon == vel::MB_ICONINFORMATION ? "information" : "custom";
    // A message box is the machine's own window.
    out_ << "dialog " << kind << ' ' << vel::AnsiToUtf8(OneLine(text)) << std::endl;
    int kindButtons = flags & 0x0F;
    int result = Answer(kindButtons == vel::MB_YESNO || kindButtons == vel::MB_YESNOCANCEL ? vel::mrYes : vel::mrOk, 0);
    return result;  // modal results and box answers share their numbers
}

bool ScriptPlayer::WaitForInput(vel::TCustomForm& form) {
    vel::HWND handle = form.Handle();
    // While the modal form waits, its handle tops the stack so names resolve on it; it is popped
    // after one line, and false tells the caller the script has ended.
    modalStack_.push_back(handle);
    bool more = Step();
    modalStack_.pop_back();
    return more;
}

void ScriptPlayer::ShellOpen(const std::string& target, const std::string& parameters) {
    // Only the target is written, converted from the machine's code page; parameters are not
    // printed.
    out_ << "open " << vel::AnsiToUtf8(target) << std::endl;
}

}  // namespace velhost
