/*
 * Standard controls: label, single-line edit, memo, buttons, check and radio buttons, panels and
 * group boxes. Each registers its published properties through VEL_DEFINE_COMPONENT. The edit
 * keeps its text as bytes in a double-byte code page and, using the dbcs helpers, places the caret
 * and selection only on character starts. A typed double-byte character arrives as a lead byte,
 * which is held in pendingLead_ until its trail byte comes. Edit text changes made here go through
 * ReplaceRange, SetCaption or TypeText, and these call TextChanged, which marks the edit modified
 * and fires OnChange. Check and radio buttons fire their click from state changes.
 */
#include "platform/ui/stdctrls.h"

#include "platform/text/dbcs.h"
#include "platform/ui/forms.h"

namespace vel {

VEL_DEFINE_COMPONENT(TLabel,
    b.Str("Caption", [](TLabel& c) { return c.Caption(); }, [](TLabel& c, const std::string& v) { c.SetCaption(v); });
    b.Obj("FocusControl", [](TLabel& c) -> TPersistent* { return c.FocusControl(); },
          [](TLabel& c, TPersistent* v) { c.SetFocusControl(dynamic_cast<TWinControl*>(v)); });
    b.Bool("AutoSize", [](TLabel& c) { return c.AutoSize(); }, [](TLabel& c, bool v) { c.SetAutoSize(v); });
    b.Bool("Transparent", [](TLabel& c) { return c.Transparent(); }, [](TLabel& c, bool v) { c.SetTransparent(v); }))

TLabel::TLabel(TComponent* owner) : TControl(owner) {
    width_ = 65;
    height_ = 13;
}

// The old control is unregistered and the new one registered for free notification, so
// Notification can clear the pointer when that control is destroyed.
void TLabel::SetFocusControl(TWinControl* control) {
    if (focusControl_) RemoveFreeNotification(focusControl_);
    focusControl_ = control;
    if (control) FreeNotification(control);
}

void TLabel::Notification(TComponent* component, bool removing) {
    TControl::Notification(component, removing);
    if (removing && component == focusControl_) focusControl_ = nullptr;
}

void TLabel::SetAutoSize(bool value) {
    autoSize_ = value;
    AdjustSize();
}

// Only when AutoSize is on. The position is kept while width and height follow the caption and
// font.
void TLabel::AdjustSize() {
    if (!autoSize_) return;
    SetBounds(left_, top_, MeasureTextWidth(caption_, font_), MeasureTextHeight(font_));
}

void TLabel::TextChanged() { AdjustSize(); }
void TLabel::FontChanged() { AdjustSize(); }

void TLabel::Paint(TCanvas& canvas) {
    // A transparent label skips the background fill. A disabled label draws its text in
    // clGrayText.
    if (!transparent_) {
        canvas.brushColor = color_;
        canvas.FillRect(ClientRect());
    }
    canvas.font.Assign(font_);
    if (!enabled_) canvas.font.color = clGrayText;
    canvas.TextOut(0, 0, caption_);
}

// ImeName is accepted and ignored, so resources that set it still load.
VEL_DEFINE_COMPONENT(TCustomEdit,
    b.Str("Text", [](TCustomEdit& c) { return c.Caption(); }, [](TCustomEdit& c, const std::string& v) { c.SetCaption(v); });
    b.Bool("ReadOnly", [](TCustomEdit& c) { return c.ReadOnly(); }, [](TCustomEdit& c, bool v) { c.SetReadOnly(v); });
    b.Int("MaxLength", [](TCustomEdit& c) { return c.MaxLength(); }, [](TCustomEdit& c, int v) { c.SetMaxLength(v); });
    b.Int("SelStart", [](TCustomEdit& c) { return c.SelStart(); }, [](TCustomEdit& c, int v) { c.SetSelStart(v); });
    b.Int("SelLength", [](TCustomEdit& c) { return c.SelLength(); }, [](TCustomEdit& c, int v) { c.SetSelLength(v); });
    b.Str("SelText", [](TCustomEdit& c) { return c.SelText(); }, [](TCustomEdit& c, const std::string& v) { c.SetSelText(v); });
    b.Str("ImeName", [](TCustomEdit&) { return std::string(); }, [](TCustomEdit&, const std::string&) {});
    b.Event("OnChange", &TCustomEdit::OnChange))

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
    width_ = 121;
    height_ = 21;
    color_ = clWindow;
    SetTabStop(true);
}

// Typed text, SetCaption and SetSelText all end here, so each one both marks the edit modified and
// fires OnChange.
void TCustomEdit::TextChanged() {
    modified_ = true;
    OnChange(this);
}

void TCustomEdit::SetSelStart(int value) {
    // Negative values count as 0, and the offset is snapped to a character start, so the caret
    // never lands between a lead byte and its trail byte.
    size_t at = CharStartAt(caption_, static_cast<size_t>(std::max(0, value)));
    Select(at, at);
}

void TCustomEdit::SetSelLength(int value) {
    size_t start = static_cast<size_t>(SelStart());
    size_t end = start + static_cast<size_t>(std::max(0, value));
    // A selection ending inside a character takes the whole character.
    size_t charStart = CharStartAt(caption_, end);
    if (charStart < end) end = charStart + CharLengthAt(caption_, charStart);
    Select(start, std::min(end, caption_.size()));
}

void TCustomEdit::SetSelText(const std::string& text) {
    if (readOnly_) return;
    size_t start = static_cast<size_t>(SelStart()), length = static_cast<size_t>(SelLength());
    std::string t = text;
    if (maxLength_ > 0) {
        // The room is measured against the text kept outside the selection. With MaxLength 10, an
        // 8-byte caption and a 2-byte selection, 6 bytes are kept and 4 bytes are free.
        size_t kept = caption_.size() - length;
        size_t room = kept < static_cast<size_t>(maxLength_) ? static_cast<size_t>(maxLength_) - kept : 0;
        t.resize(FitBytes(t, room));
    }
    ReplaceRange(start, length, t);
}

void TCustomEdit::SelectAll() { Select(0, caption_.size()); }

void TCustomEdit::PlaceCaret(int start, int length) {
    SetSelStart(start);
    SetSelLength(length);
}

void TCustomEdit::SetCaption(const std::string& text) {
    if (caption_ == text) return;
    // If all the text was selected, the new text is selected whole. Empty text with no selection
    // counts as whole too.
    bool whole = SelLength() == static_cast<int>(caption_.size());
    caption_ = text;
    // Drops any half-typed lead byte, so it cannot join the new text.
    pendingLead_ = 0;
    if (whole) SelectAll();
    else Select(RestingCaret(), RestingCaret());
    TextChanged();
}

void TCustomEdit::TypeText(const std::string& text) {
    if (readOnly_) return;
    std::string t = text;
    // Replaces the whole text, cut to fit MaxLength. OnChange fires only if the result differs.
    if (maxLength_ > 0) t.resize(FitBytes(t, static_cast<size_t>(maxLength_)));
    pendingLead_ = 0;
    bool changed = caption_ != t;
    caption_ = t;
    Select(RestingCaret(), RestingCaret());
    if (changed) TextChanged();
}

void TCustomEdit::DoEnter() {
    // Entering the edit selects all its text before the base class handles the focus.
    SelectAll();
    TWinControl::DoEnter();
}

size_t TCustomEdit::StepCaret(size_t from, bool right) const {
    // Right moves past the whole character at from, capped at the end of the text. Left moves to
    // the start of the previous character.
    return right ? std::min(caption_.size(), from + CharLengthAt(caption_, from)) : PrevCharStart(caption_, from);
}

void TCustomEdit::MoveCaret(size_t to, bool extend) {
    caret_ = CharStartAt(caption_, to);
    // While extending, the anchor stays, so the selection grows or shrinks from where it began.
    if (!extend) anchor_ = caret_;
}

void TCustomEdit::ReplaceRange(size_t start, size_t length, const std::string& with) {
    caption_.replace(start, length, with);
    // Leaves the caret just after the inserted text, with nothing selected.
    Select(start + with.size(), start + with.size());
    TextChanged();
}

void TCustomEdit::KeyDown(uint16_t& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    if (!key) return;
    const bool extend = (shift & ssShift) != 0;
    const size_t start = static_cast<size_t>(SelStart()), end = start + static_cast<size_t>(SelLength());
    switch (key) {
        // Ctrl+A selects all only when Ctrl is the sole modifier.
        case 'A': if (shift == ssCtrl) SelectAll(); break;
        case VK_HOME: MoveCaret(0, extend); break;
        case VK_END: MoveCaret(caption_.size(), extend); break;
        case VK_LEFT:
        case VK_RIGHT: {
            const bool right = key == VK_RIGHT;
            // Without Shift an arrow first drops the selection at the side it points to.
            if (!extend && start != end) MoveCaret(right ? end : start, false);
            else MoveCaret(StepCaret(caret_, right), extend);
            break;
        }
        // Delete works only without modifiers and not in a read-only edit.
        case VK_DELETE: if (shift == 0 && !readOnly_) EraseForward(); break;
        default: break;
    }
}

void TCustomEdit::KeyPress(char& key) {
    TWinControl::KeyPress(key);
    if (!key || readOnly_) return;
    // A double-byte character arrives as its two bytes one after the other and goes in whole.
    if (pendingLead_) {
        char lead = pendingLead_;
        pendingLead_ = 0;
        // A following byte of 0x40 or above is taken as the trail and inserted with the lead.
        // Otherwise the lead is dropped and the key is handled on its own.
        if (static_cast<unsigned char>(key) >= 0x40) {
            InsertTyped(std::string{lead, key});
            return;
        }
    }
    if (key == '\b') EraseBack();
    else if (IsLeadByte(key)) pendingLead_ = key;
    else if (static_cast<unsigned char>(key) >= 0x20) InsertTyped(std::string(1, key));
}

void TCustomEdit::InsertTyped(const std::string& ch) {
    size_t start = static_cast<size_t>(SelStart()), length = static_cast<size_t>(SelLength());
    // A character that does not fit is refused whole, never cut to its first byte.
    if (maxLength_ > 0 && caption_.size() - length + ch.size() > static_cast<size_t>(maxLength_)) return;
    ReplaceRange(start, length, ch);
}

// With a selection, removes it. Otherwise removes the whole character before the caret.
void TCustomEdit::EraseBack() {
    if (SelLength() > 0) ReplaceRange(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength()), "");
    else if (caret_ > 0) ReplaceRange(PrevCharStart(caption_, caret_), caret_ - PrevCharStart(caption_, caret_), "");
}

void TCustomEdit::EraseForward() {
    if (SelLength() > 0) ReplaceRange(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength()), "");
    else if (caret_ < caption_.size()) ReplaceRange(caret_, CharLengthAt(caption_, caret_), "");
}

VEL_DEFINE_COMPONENT(TEdit, (void)b)

VEL_DEFINE_COMPONENT(TMemo,
    b.Strings("Lines", [](TMemo& m) -> TPersistent* { return &m.Lines(); });
    b.Bool("WantReturns", [](TMemo& m) { return m.WantReturns(); }, [](TMemo& m, bool v) { m.SetWantReturns(v); }))

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner) {
    width_ = 185;
    height_ = 89;
}

// This skips the edit's select-all. Instead the memo flags its lines, so the first key typed
// replaces them all.
void TMemo::DoEnter() {
    allSelected_ = true;
    TWinControl::DoEnter();
}

void TMemo::KeyPress(char& key) {
    // Typing edits only the last line. Enter starts a new line, adding an empty first line when
    // there is none. Backspace drops one byte, or drops the last line when it is empty. Bytes with
    // the high bit set, which are negative as char, are accepted.
    TWinControl::KeyPress(key);
    if (!key || readOnly_) return;
    if (allSelected_) {
        allSelected_ = false;
        lines_.Clear();
    }
    if (key == '\r') {
        if (!wantReturns_) return;
        if (lines_.Count() == 0) lines_.Add("");
        lines_.Add("");
    } else if (key == '\b') {
        if (lines_.Count() == 0) return;
        std::string last = lines_[lines_.Count() - 1];
        if (last.empty()) lines_.Delete(lines_.Count() - 1);
        else lines_.Put(lines_.Count() - 1, last.substr(0, last.size() - 1));
    } else if (static_cast<unsigned char>(key) >= 0x20 || key < 0) {
        if (lines_.Count() == 0) lines_.Add("");
        lines_.Put(lines_.Count() - 1, lines_[lines_.Count() - 1] + key);
    } else {
        return;
    }
    TextChanged();
}

VEL_DEFINE_COMPONENT(TButtonControl, (void)b)

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }

VEL_DEFINE_COMPONENT(TButton,
    b.Str("Caption", [](TButton& c) { return c.Caption(); }, [](TButton& c, const std::string& v) { c.SetCaption(v); });
    b.Int("ModalResult", [](TButton& c) { return c.ModalResult(); }, [](TButton& c, int v) { c.SetModalResult(v); });
    b.Bool("Default", [](TButton& c) { return c.Default(); }, [](TButton& c, bool v) { c.SetDefault(v); });
    b.Bool("Cancel", [](TButton& c) { return c.Cancel(); }, [](TButton& c, bool v) { c.SetCancel(v); }))

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
    width_ = 75;
    height_ = 25;
}

void TButton::Click() {
    // The form's modal result is set before the click handlers run.
    if (TCustomForm* form = ParentForm(); form && modalResult_ != 0) form->SetModalResult(modalResult_);
    TButtonControl::Click();
}

void TButton::KeyDown(uint16_t& key, TShiftState shift) {
    TButtonControl::KeyDown(key, shift);
    // Space and Enter press the button and are consumed.
    if (key == VK_SPACE || key == VK_RETURN) {
        key = 0;
        Click();
    }
}

VEL_DEFINE_COMPONENT(TCheckBox,
    b.Str("Caption", [](TCheckBox& c) { return c.Caption(); }, [](TCheckBox& c, const std::string& v) { c.SetCaption(v); });
    b.Bool("Checked", [](TCheckBox& c) { return c.Checked(); }, [](TCheckBox& c, bool v) { c.SetChecked(v); });
    b.Bool("AllowGrayed", [](TCheckBox& c) { return c.AllowGrayed(); }, [](TCheckBox& c, bool v) { c.SetAllowGrayed(v); });
    b.Enum("Alignment", {"taLeftJustify", "taRightJustify"}, [](TCheckBox& c) { return c.Alignment(); },
           [](TCheckBox& c, int v) { c.SetAlignment(v); }))

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) {
    width_ = 97;
    height_ = 17;
}

void TCheckBox::SetChecked(bool value) {
    if (checked_ == value) return;
    checked_ = value;
    // Calls the base Click directly, because this class's Click toggles the state again. A click
    // therefore fires only on a real change.
    TButtonControl::Click();  // changing the state clicks, as the toolkit does
}

// A click toggles the state through SetChecked, which fires the click.
void TCheckBox::Click() { SetChecked(!checked_); }

void TCheckBox::KeyPress(char& key) {
    TButtonControl::KeyPress(key);
    if (key == ' ') {
        key = 0;
        Click();
    }
}

VEL_DEFINE_COMPONENT(TRadioButton,
    b.Str("Caption", [](TRadioButton& c) { return c.Caption(); }, [](TRadioButton& c, const std::string& v) { c.SetCaption(v); });
    b.Bool("Checked", [](TRadioButton& c) { return c.Checked(); }, [](TRadioButton& c, bool v) { c.SetChecked(v); }))

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    width_ = 113;
    height_ = 17;
}

void TRadioButton::SetChecked(bool value) {
    if (checked_ == value) return;
    checked_ = value;
    if (value) {
        // Checking clears every other radio button among the same parent's controls. Clearing one
        // fires no click.
        if (parent_)
            for (TControl* c : parent_->ControlList())
                if (auto* r = dynamic_cast<TRadioButton*>(c); r && r != this) r->SetChecked(false);
        TButtonControl::Click();
    }
}

// Clicking only checks, so clicking a radio button that is already checked changes nothing and
// fires no click.
void TRadioButton::Click() { SetChecked(true); }

VEL_DEFINE_COMPONENT(TCustomPanel,
    b.Str("Caption", [](TCustomPanel& c) { return c.Caption(); }, [](TCustomPanel& c, const std::string& v) { c.SetCaption(v); });
    b.Enum("BevelOuter", {"bvNone", "bvLowered", "bvRaised"}, [](TCustomPanel& c) { return c.BevelOuter(); },
           [](TCustomPanel& c, int v) { c.SetBevelOuter(v); }))

TCustomPanel::TCustomPanel(TComponent* owner) : TWinControl(owner) {
    width_ = 185;
    height_ = 41;
}

VEL_DEFINE_COMPONENT(TPanel, (void)b)

VEL_DEFINE_COMPONENT(TGroupBox,
    b.Str("Caption", [](TGroupBox& c) { return c.Caption(); }, [](TGroupBox& c, const std::string& v) { c.SetCaption(v); }))

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
    width_ = 185;
    height_ = 105;
}

}  // namespace vel
