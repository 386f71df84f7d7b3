#pragma once
// Standard controls: labels, edits, memos, buttons, check boxes, panels and group boxes.
#include <algorithm>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/ui/control.h"
#include "platform/ui/strings.h"

namespace vel {

class VEL_API TLabel : public TControl {
    VEL_CLASS(TLabel, TControl)
public:
    explicit TLabel(TComponent* owner);
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* control);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value) { transparent_ = value; }
    void Paint(TCanvas& canvas) override;

protected:
    void TextChanged() override;
    void FontChanged() override;
    void Notification(TComponent* component, bool removing) override;
    void AdjustSize();

private:
    TWinControl* focusControl_ = nullptr;
    bool autoSize_ = true;
    bool transparent_ = false;
};

// A single-line edit. Its text is bytes of the screen's code page; the caret and the selection
// are byte offsets that never fall inside a double-byte character, and MaxLength counts bytes.
// The selection runs from an anchor to the caret, as Shift with the arrows makes it.
class VEL_API TCustomEdit : public TWinControl {
    VEL_CLASS(TCustomEdit, TWinControl)
public:
    explicit TCustomEdit(TComponent* owner);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value) { maxLength_ = value; }
    bool Modified() const { return modified_; }
    void SetModified(bool value) { modified_ = value; }

    int SelStart() const { return static_cast<int>(std::min(anchor_, caret_)); }
    void SetSelStart(int value);
    int SelLength() const { return static_cast<int>(anchor_ > caret_ ? anchor_ - caret_ : caret_ - anchor_); }
    void SetSelLength(int value);
    std::string SelText() const { return caption_.substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength())); }
    // Replaces the selection as pasting would; what MaxLength leaves no room for is cut at a
    // whole character.
    void SetSelText(const std::string& text);
    void SelectAll();
    // The caret or the selection as the mouse puts it.
    virtual void PlaceCaret(int start, int length);
    int CaretPos() const { return static_cast<int>(caret_); }

    // The program's own text: a wholly selected text stays wholly selected (a date field's
    // blank mask put in on entering still gives way to the first key); otherwise the caret
    // goes where typing would carry on.
    void SetCaption(const std::string& text) override;
    void TypeText(const std::string& text) override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    // Entering an edit selects its text, so the first key typed replaces it.
    void DoEnter() override;

    TNotifyEvent OnChange;

protected:
    void TextChanged() override;
    // Where the caret rests after the program or a whole typed text replaced the text.
    virtual size_t RestingCaret() const { return caption_.size(); }
    // The caret's next place to the right or the left of `from`.
    virtual size_t StepCaret(size_t from, bool right) const;
    // One typed character (one or two bytes) at the caret, over the selection.
    virtual void InsertTyped(const std::string& ch);
    // Backspace and Delete.
    virtual void EraseBack();
    virtual void EraseForward();
    void MoveCaret(size_t to, bool extend);
    void Select(size_t anchor, size_t caret) { anchor_ = anchor; caret_ = caret; }
    // Replaces bytes [start, start + length) and leaves the caret after the new bytes.
    void ReplaceRange(size_t start, size_t length, const std::string& with);

    bool readOnly_ = false;
    int maxLength_ = 0;
    bool modified_ = false;
    size_t anchor_ = 0;
    size_t caret_ = 0;
    char pendingLead_ = 0;  // the first byte of a double-byte character being typed
};

class VEL_API TEdit : public TCustomEdit {
    VEL_CLASS(TEdit, TCustomEdit)
public:
    using TCustomEdit::TCustomEdit;
};

class VEL_API TMemo : public TCustomEdit {
    VEL_CLASS(TMemo, TCustomEdit)
public:
    explicit TMemo(TComponent* owner);
    TStringList& Lines() { return lines_; }
    std::string Caption() const override { return lines_.Text(); }
    void SetCaption(const std::string& text) override { lines_.SetText(text); TextChanged(); }
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool value) { wantReturns_ = value; }
    // The caret stays at the end of the text: its line is the last line (0-based).
    int CaretLine() const { return lines_.Count() > 0 ? lines_.Count() - 1 : 0; }
    void KeyPress(char& key) override;
    // The single-line caret keys do not apply to lines.
    void KeyDown(uint16_t& key, TShiftState shift) override { TWinControl::KeyDown(key, shift); }
    // Entering a memo selects its lines, so the first key typed replaces them.
    void DoEnter() override;

private:
    bool allSelected_ = false;
    TStringList lines_;
    bool wantReturns_ = true;
};

class VEL_API TButtonControl : public TWinControl {
    VEL_CLASS(TButtonControl, TWinControl)
public:
    explicit TButtonControl(TComponent* owner);
};

class VEL_API TButton : public TButtonControl {
    VEL_CLASS(TButton, TButtonControl)
public:
    explicit TButton(TComponent* owner);
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int value) { modalResult_ = value; }
    bool Default() const { return default_; }
    void SetDefault(bool value) { default_ = value; }
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }
    // Clicking a button with a modal result gives it to its form.
    void Click() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;

private:
    int modalResult_ = 0;
    bool default_ = false;
    bool cancel_ = false;
};

// The three states of a check box.
enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class VEL_API TCheckBox : public TButtonControl {
    VEL_CLASS(TCheckBox, TButtonControl)
public:
    explicit TCheckBox(TComponent* owner);
    bool Checked() const { return checked_; }
    void SetChecked(bool value);
    bool AllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool value) { allowGrayed_ = value; }
    int Alignment() const { return alignment_; }  // 0 = left, 1 = right of the box
    void SetAlignment(int value) { alignment_ = value; }
    void Click() override;  // toggles, then OnClick
    void KeyPress(char& key) override;

private:
    bool checked_ = false;
    bool allowGrayed_ = false;
    int alignment_ = 1;
};

class VEL_API TRadioButton : public TButtonControl {
    VEL_CLASS(TRadioButton, TButtonControl)
public:
    explicit TRadioButton(TComponent* owner);
    bool Checked() const { return checked_; }
    // Checking one radio button unchecks its siblings.
    void SetChecked(bool value);
    void Click() override;

private:
    bool checked_ = false;
};

class VEL_API TCustomPanel : public TWinControl {
    VEL_CLASS(TCustomPanel, TWinControl)
public:
    explicit TCustomPanel(TComponent* owner);
    int BevelOuter() const { return bevelOuter_; }  // 0 none, 1 lowered, 2 raised
    void SetBevelOuter(int value) { bevelOuter_ = value; }

private:
    int bevelOuter_ = 2;
};

class VEL_API TPanel : public TCustomPanel {
    VEL_CLASS(TPanel, TCustomPanel)
public:
    using TCustomPanel::TCustomPanel;
};

class VEL_API TGroupBox : public TWinControl {
    VEL_CLASS(TGroupBox, TWinControl)
public:
    explicit TGroupBox(TComponent* owner);
};

}  // namespace vel
