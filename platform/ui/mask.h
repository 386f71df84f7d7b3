#pragma once
// The mask edit: an edit whose text follows an edit mask "MASK;SAVE;BLANK".
//   MASK   characters: 0 required digit, 9 optional digit, # digit or sign, L/l letter,
//          A/a letter or digit, C/c any character; "\" makes the next character a literal;
//          everything else is a literal; a leading "!" keeps blanks at the end of the text.
//   SAVE   "1" (default) keeps the literals in Text, "0" drops them.
//   BLANK  the character shown in unfilled positions (default "_").
#include <string>

#include "platform/ui/stdctrls.h"

namespace vel {

struct EditMask {
    struct Slot {
        char mask = 0;      // mask character, or 0 for a literal
        char literal = 0;
    };
    std::vector<Slot> slots;
    bool saveLiterals = true;
    char blank = '_';
    bool empty = true;

    static EditMask Parse(const std::string& text);
    // The text an empty control shows: literals in place, blanks elsewhere.
    std::string EmptyText() const;
    bool Accepts(char mask, char c) const;
    // Places typed characters into the mask as a person typing them would: a literal typed
    // where the mask expects input jumps to just past that literal.
    std::string Apply(const std::string& typed) const;
    // Text as read through Text: literals dropped when they are not saved.
    std::string TextOf(const std::string& editText) const;
};

class VEL_API TMaskEdit : public TCustomEdit {
    VEL_CLASS(TMaskEdit, TCustomEdit)
public:
    explicit TMaskEdit(TComponent* owner);

    const std::string& EditMaskText() const { return maskText_; }
    void SetEditMask(const std::string& mask);
    bool IsMasked() const { return !mask_.empty; }
    const EditMask& Mask() const { return mask_; }
    // The text with literals and blanks, as shown.
    std::string EditText() const { return Caption(); }
    // The text as the program reads it.
    std::string MaskedText() const;
    void SetMaskedText(const std::string& text);

    void TypeText(const std::string& text) override;
    // A click past what was typed lands right after it, as past the end of a plain edit's text.
    void PlaceCaret(int start, int length) override;

protected:
    // With a mask every position keeps its place: typing overwrites at the caret, erasing
    // puts the blank back, and the caret steps over the literals.
    size_t RestingCaret() const override;
    size_t StepCaret(size_t from, bool right) const override;
    void InsertTyped(const std::string& ch) override;
    void EraseBack() override;
    void EraseForward() override;

private:
    bool IsLiteral(size_t at) const { return at < mask_.slots.size() && !mask_.slots[at].mask; }
    // The shown text laid out over the mask, with the selected input positions blank.
    std::string ClearedSelection() const;
    void Commit(const std::string& text, size_t caret);

    std::string maskText_;
    EditMask mask_;
};

}  // namespace vel
