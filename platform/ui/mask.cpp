/*
 * Parses edit mask strings into slots and keeps a mask edit's shown text laid out over them.
 * EditMask turns "MASK;SAVE;BLANK" into one slot per shown position, either an input class or a
 * literal, and EmptyText, Apply and TextOf work from that list. TMaskEdit keeps the shown text in
 * its caption and overrides the plain edit's typing, erasing and caret steps so positions keep
 * their place. Key handling builds the new text with ClearedSelection and stores it with Commit.
 */
#include "platform/ui/mask.h"

#include <algorithm>
#include <cctype>

namespace vel {

EditMask EditMask::Parse(const std::string& text) {
    EditMask m;
    if (text.empty()) return m;
    m.empty = false;
    // The last two ";" fields are the save flag and the blank character.
    std::string body = text;
    // For "00/00;0;*" the last two semicolons are at 7 and 5, so SAVE is "0", BLANK is "*" and the
    // body is "00/00". With fewer than two unescaped semicolons the whole text stays the body, and
    // any semicolons in it become literals.
    size_t last = body.rfind(';');
    if (last != std::string::npos && last > 0) {
        size_t prev = body.rfind(';', last - 1);
        if (prev != std::string::npos && (prev == 0 || body[prev - 1] != '\\')) {
            std::string save = body.substr(prev + 1, last - prev - 1);
            std::string blank = body.substr(last + 1);
            m.saveLiterals = save != "0";
            // An empty BLANK field keeps '_'; a longer one contributes only its first character.
            if (!blank.empty()) m.blank = blank[0];
            body = body.substr(0, prev);
        }
    }
    size_t i = 0;
    if (!body.empty() && body[0] == '!') i = 1;
    for (; i < body.size(); ++i) {
        char c = body[i];
        // A backslash at the very end has nothing to escape and becomes a literal backslash.
        if (c == '\\' && i + 1 < body.size()) {
            m.slots.push_back(Slot{0, body[++i]});
        } else if (c == '>' || c == '<') {
            continue;  // case switches do not take a position
        } else if (std::string("09#LlAaCc").find(c) != std::string::npos) {
            m.slots.push_back(Slot{c, 0});
        } else {
            m.slots.push_back(Slot{0, c});
        }
    }
    return m;
}

std::string EditMask::EmptyText() const {
    std::string s;
    for (const auto& slot : slots) s += slot.mask ? blank : slot.literal;
    return s;
}

bool EditMask::Accepts(char mask, char c) const {
    unsigned char u = static_cast<unsigned char>(c);
    switch (mask) {
        // Required and optional variants accept the same characters, because only the character
        // class is checked.
        case '0': case '9': return std::isdigit(u);
        case '#': return std::isdigit(u) || c == '+' || c == '-';
        case 'L': case 'l': return std::isalpha(u);
        case 'A': case 'a': return std::isalnum(u);
        case 'C': case 'c': return u >= 0x20;
        default: return false;
    }
}

std::string EditMask::Apply(const std::string& typed) const {
    std::string out = EmptyText();
    size_t pos = 0;
    for (char c : typed) {
        if (pos >= slots.size()) break;
        // Skip literals the person did not type themselves.
        if (!slots[pos].mask && slots[pos].literal != c) {
            while (pos < slots.size() && !slots[pos].mask) ++pos;
            if (pos >= slots.size()) break;
        }
        if (!slots[pos].mask) {
            ++pos;  // the typed literal matches this position
            continue;
        }
        if (Accepts(slots[pos].mask, c)) {
            out[pos++] = c;
            continue;
        }
        // A typed literal ends the current field: jump past the next matching literal.
        size_t next = pos;
        while (next < slots.size() && !(slots[next].mask == 0 && slots[next].literal == c)) ++next;
        // A character that matches neither this slot nor any later literal is dropped, and the
        // position stays.
        if (next < slots.size()) pos = next + 1;
    }
    return out;
}

std::string EditMask::TextOf(const std::string& editText) const {
    if (empty || saveLiterals) return editText;
    std::string s;
    for (size_t i = 0; i < editText.size() && i < slots.size(); ++i)
        if (slots[i].mask) s += editText[i];
    return s;
}

VEL_DEFINE_COMPONENT(TMaskEdit,
    b.Str("EditMask", [](TMaskEdit& e) { return e.EditMaskText(); }, [](TMaskEdit& e, const std::string& v) { e.SetEditMask(v); });
    b.Str("Text", [](TMaskEdit& e) { return e.MaskedText(); }, [](TMaskEdit& e, const std::string& v) { e.SetMaskedText(v); });
    b.Str("EditText", [](TMaskEdit& e) { return e.EditText(); }))

TMaskEdit::TMaskEdit(TComponent* owner) : TCustomEdit(owner) {}

void TMaskEdit::SetEditMask(const std::string& mask) {
    if (mask == maskText_) return;
    // The old text is read through the old mask before mask_ is replaced, and is then retyped into
    // the new one.
    std::string old = MaskedText();
    maskText_ = mask;
    mask_ = EditMask::Parse(mask);
    if (mask_.empty) SetCaption(old);
    else SetCaption(mask_.Apply(old));
}

std::string TMaskEdit::MaskedText() const { return mask_.TextOf(Caption()); }

void TMaskEdit::SetMaskedText(const std::string& text) {
    if (mask_.empty) {
        SetCaption(text);
        return;
    }
    // A text already laid out for the mask is taken as it is.
    if (text.size() == mask_.slots.size()) {
        bool laidOut = true;
        for (size_t i = 0; i < text.size(); ++i)
            if (!mask_.slots[i].mask && text[i] != mask_.slots[i].literal) laidOut = false;
        if (laidOut) {
            SetCaption(text);
            return;
        }
    }
    SetCaption(mask_.Apply(text));
}

void TMaskEdit::TypeText(const std::string& text) {
    if (mask_.empty) {
        TCustomEdit::TypeText(text);
        return;
    }
    if (readOnly_) return;
    // A whole typed text replaces what is shown rather than being inserted at the caret.
    std::string shown = mask_.Apply(text);
    bool changed = caption_ != shown;
    caption_ = shown;
    Select(RestingCaret(), RestingCaret());
    if (changed) TextChanged();
}

void TMaskEdit::PlaceCaret(int start, int length) {
    if (!mask_.empty && length == 0) start = std::min(start, static_cast<int>(RestingCaret()));
    TCustomEdit::PlaceCaret(start, length);
}

// Typing carries on after the last filled position.
size_t TMaskEdit::RestingCaret() const {
    if (mask_.empty) return TCustomEdit::RestingCaret();
    size_t after = 0;
    for (size_t i = 0; i < caption_.size() && i < mask_.slots.size(); ++i)
        if (mask_.slots[i].mask && caption_[i] != mask_.blank) after = i + 1;
    return after;
}

size_t TMaskEdit::StepCaret(size_t from, bool right) const {
    if (mask_.empty) return TCustomEdit::StepCaret(from, right);
    size_t n = caption_.size();
    if (right) {
        size_t at = std::min(n, from + 1);
        while (at < n && IsLiteral(at)) ++at;
        return at;
    }
    size_t at = from > 0 ? from - 1 : 0;
    while (at > 0 && IsLiteral(at)) --at;
    return at;
}

std::string TMaskEdit::ClearedSelection() const {
    std::string out = caption_;
    // Resizing pads or cuts the caption to one byte per slot, and literals are then rewritten from
    // the mask.
    out.resize(mask_.slots.size(), mask_.blank);
    for (size_t i = 0; i < out.size(); ++i)
        if (mask_.slots[i].mask) {
            if (i >= static_cast<size_t>(SelStart()) && i < static_cast<size_t>(SelStart() + SelLength())) out[i] = mask_.blank;
        } else {
            out[i] = mask_.slots[i].literal;
        }
    return out;
}

void TMaskEdit::Commit(const std::string& text, size_t caret) {
    // Compared before storing, so TextChanged fires only on a real change; the caret is placed
    // either way.
    bool changed = caption_ != text;
    caption_ = text;
    Select(caret, caret);
    if (changed) TextChanged();
}

// The rules of EditMask::Apply, one key at a time from the caret.
void TMaskEdit::InsertTyped(const std::string& ch) {
    if (mask_.empty) {
        TCustomEdit::InsertTyped(ch);
        return;
    }
    if (ch.size() != 1) return;  // a position holds one byte
    const char c = ch[0];
    const auto& slots = mask_.slots;
    std::string out = ClearedSelection();
    // The selection is already blanked in out, so typing over a selection starts at its first
    // position.
    size_t pos = static_cast<size_t>(SelStart());
    // Literals the person did not type themselves are stepped over.
    if (IsLiteral(pos) && slots[pos].literal != c)
        while (pos < slots.size() && IsLiteral(pos)) ++pos;
    // Still on a literal here only when the typed key equals that literal.
    if (pos < slots.size() && IsLiteral(pos)) {
        Commit(out, pos + 1);  // the typed literal matches this position
    } else if (pos < slots.size() && mask_.Accepts(slots[pos].mask, c)) {
        out[pos] = c;
        Commit(out, pos + 1);
    } else {
        // A typed literal ends the current field: the caret goes past the next one like it.
        // Any other key the mask refuses changes nothing.
        size_t next = pos;
        while (next < slots.size() && !(IsLiteral(next) && slots[next].literal == c)) ++next;
        // When no later literal matches, Commit is skipped, so even a selection stays as it was.
        if (next < slots.size()) Commit(out, next + 1);
    }
}

void TMaskEdit::EraseBack() {
    if (mask_.empty) {
        TCustomEdit::EraseBack();
        return;
    }
    std::string out = ClearedSelection();
    if (SelLength() > 0) {
        Commit(out, static_cast<size_t>(SelStart()));
        return;
    }
    // Without a selection, the nearest input position before the caret is blanked and the caret
    // moves onto it; with only literals before the caret nothing changes.
    size_t at = caret_;
    while (at > 0) {
        --at;
        if (!IsLiteral(at)) {
            out[at] = mask_.blank;
            Commit(out, at);
            return;
        }
    }
}

void TMaskEdit::EraseForward() {
    if (mask_.empty) {
        TCustomEdit::EraseForward();
        return;
    }
    std::string out = ClearedSelection();
    size_t at = static_cast<size_t>(SelStart());
    // Without a selection, the first input position at or after its start is blanked and the caret
    // stays put; with one, the caret moves to the selection's start.
    if (SelLength() == 0) {
        while (at < out.size() && IsLiteral(at)) ++at;
        if (at < out.size()) out[at] = mask_.blank;
        at = caret_;
    }
    Commit(out, at);
}

}  // namespace vel
