/*
 * Parses declarative form resource text into live components, and keeps the texts registered for
 * each class. A Reader walks one text once. ReadBody handles each object or inherited block
 * recursively, either creating the component through the class registry or finding an existing one
 * by name. Assign sets each property as soon as it is read. Properties that name components are
 * queued as fixups and resolved only after the whole text is read, so they may name a component
 * declared further down. ReadFormResources applies the texts of a form's class chain, most general
 * class first, and then binds published fields. Every access to the two registries here takes the
 * one mutex.
 */
#include "platform/ui/resource.h"

#include <cctype>
#include <map>
#include <mutex>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/system/inifile.h"
#include "platform/text/codepage.h"
#include "platform/ui/control.h"
#include "platform/ui/forms.h"
#include "platform/ui/strings.h"

namespace vel {
namespace {

// Keyed by the lowercased class name, so registration and lookup ignore case. As a function-local
// static it is built on first use, so static registrations that run before main find it ready.
std::map<std::string, std::string>& Resources() {
    static std::map<std::string, std::string> resources;
    return resources;
}

// Class -> key -> text.
std::map<std::string, std::map<std::string, std::string>>& ResourceParts() {
    // The inner std::map keeps keys sorted, and that sorted order is the order in which
    // ReadFormResources reads a class's parts.
    static std::map<std::string, std::map<std::string, std::string>> parts;
    return parts;
}

// One lock for both maps, held only for each lookup or store and never while a text is being read.
std::mutex& ResourceMutex() {
    static std::mutex m;
    return m;
}

// The cast to unsigned char keeps bytes above 127 valid arguments to std::tolower.
std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One property value as written in the resource.
struct Value {
    // Kind stays Integer unless ReadValue picks another, which is how whole numbers such as -13
    // are typed.
    enum Kind { Integer, Float, String, Ident, Set, List } kind = Integer;
    long long integer = 0;
    double number = 0;
    std::string text;                 // String (936 bytes) or Ident
    std::vector<std::string> items;   // Set elements or List strings
};

// Single-use cursor over one text, tracking the position and a line counter for messages. text_ is
// a reference, so the string must outlive the Reader; ReadComponentResource uses it as a temporary
// within one call.
class Reader {
public:
    Reader(TComponent& root, const std::string& text) : root_(root), text_(text) {}

    // Reads the one top-level block, checks that nothing follows it, and only then resolves the
    // queued component references.
    void Run() {
        SkipSpace();
        std::string word = Word();
        // Whichever keyword starts the text, ReadBody treats this block as the root because isRoot
        // is true.
        if (word != "object" && word != "inherited") Fail("object or inherited expected");
        ReadBody(&root_, word == "inherited", true);
        SkipSpace();
        // Only spaces and // comments may follow the root's end.
        if (pos_ < text_.size()) Fail("text after the final end");
        for (auto& f : fixups_) ApplyFixup(f);
        // A failed read leaves its components marked: the form that holds them is not created.
        for (TComponent* c : loading_) c->EndLoading();
    }

private:
    // Keeps the line of the assignment, so an unresolved name is reported there rather than at the
    // end of the text.
    struct Fixup {
        TPersistent* object;
        std::string property;
        std::string target;
        int line;
    };

    // Every reader error carries the prefix "Form resource error", which Assign uses to tell its
    // own errors from a setter's.
    [[noreturn]] void Fail(const std::string& what) const {
        throw Exception("Form resource error at line " + std::to_string(line_) + ": " + what);
    }

    // Counts each newline into line_. A // comment is skipped up to, but not past, its newline, so
    // the next pass still counts it.
    void SkipSpace() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') ++line_;
            if (std::isspace(static_cast<unsigned char>(c))) { ++pos_; continue; }
            if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
                continue;
            }
            break;
        }
    }

    // The dot lets a dotted path such as Font.Height read as one word.
    bool IsIdentChar(char c) const { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

    // Fails rather than returning an empty name, so every header, property and identifier has at
    // least one character.
    std::string Word() {
        SkipSpace();
        size_t start = pos_;
        while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
        if (start == pos_) Fail("name expected");
        return text_.substr(start, pos_ - start);
    }

    void Expect(char c) {
        SkipSpace();
        if (pos_ >= text_.size() || text_[pos_] != c) Fail(std::string("'") + c + "' expected");
        ++pos_;
    }

    // Skips space but consumes nothing. Callers advance pos_ themselves when the character
    // matches.
    bool Peek(char c) {
        SkipSpace();
        return pos_ < text_.size() && text_[pos_] == c;
    }

    // 'text' pieces and #nn character codes written together ('a'#13'b'), or joined with
    // "+" across spaces and lines. Pieces apart without "+" are separate texts, as the items
    // of a list are.
    std::string StringLiteral() {
        // Inside quotes, '' gives one quote, and a piece may not run past its line. For example,
        // 'it''s'#13'x' gives it's, a carriage-return byte, then x.
        std::string out;
        SkipSpace();
        while (pos_ < text_.size()) {
            if (text_[pos_] == '\'') {
                ++pos_;
                while (true) {
                    if (pos_ >= text_.size() || text_[pos_] == '\n') Fail("unterminated text");
                    if (text_[pos_] == '\'') {
                        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') { out += '\''; pos_ += 2; continue; }
                        ++pos_;
                        break;
                    }
                    out += text_[pos_++];
                }
            } else if (text_[pos_] == '#') {
                ++pos_;
                size_t start = pos_;
                while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
                // A bare # with no digits is an error, not an empty code.
                if (start == pos_) Fail("character code expected");
                int code = std::stoi(text_.substr(start, pos_ - start));
                // Codes must fit one byte, because each is appended as a single char before the
                // conversion below.
                if (code < 0 || code > 255) Fail("character code out of range");
                out += static_cast<char>(code);
            } else {
                break;
            }
            // Pieces written touching each other continue the same text without looking for "+".
            if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#')) continue;
            // Looks past space for "+". If there is none, the position and line are rewound, so a
            // following list item or property starts where it was.
            size_t save = pos_;
            int saveLine = line_;
            SkipSpace();
            if (pos_ < text_.size() && text_[pos_] == '+') {
                ++pos_;
                SkipSpace();
                continue;
            }
            pos_ = save;
            line_ = saveLine;
            break;
        }
        // Codes from #nn are already in out, so they go through this conversion along with the
        // quoted text.
        return Utf8ToCodePage(out, kCodePageGB);
    }

    // The first non-space character decides the kind of value: quote or # for text, [ for a set, (
    // for a list, a digit or minus for a number, $ for hex, anything else for an identifier.
    Value ReadValue() {
        SkipSpace();
        if (pos_ >= text_.size()) Fail("value expected");
        char c = text_[pos_];
        Value v;
        if (c == '\'' || c == '#') {
            v.kind = Value::String;
            v.text = StringLiteral();
        } else if (c == '[') {
            ++pos_;
            v.kind = Value::Set;
            // [akLeft, akBottom] gives the items akLeft and akBottom, and [] gives no items. A
            // missing comma between names is an error.
            while (!Peek(']')) {
                v.items.push_back(Word());
                if (Peek(',')) ++pos_;
                else if (!Peek(']')) Fail("',' or ']' expected");
            }
            ++pos_;
        } else if (c == '(') {
            ++pos_;
            v.kind = Value::List;
            while (!Peek(')')) {
                // Each item is one StringLiteral, so ('a' 'b') gives two items while ('a' + 'b')
                // gives one.
                if (!Peek('\'') && !Peek('#')) Fail("text expected in list");
                v.items.push_back(StringLiteral());
            }
            ++pos_;
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            size_t start = pos_;
            ++pos_;
            // The scan takes digits, dots and E or e after the first character. For example, -13
            // stays Integer and 1.5E3 becomes Float.
            while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.' ||
                                           text_[pos_] == 'E' || text_[pos_] == 'e'))
                ++pos_;
            std::string num = text_.substr(start, pos_ - start);
            try {
                if (num.find_first_of(".Ee") != std::string::npos) {
                    v.kind = Value::Float;
                    v.number = std::stod(num);
                } else {
                    v.integer = std::stoll(num);
                }
            } catch (const std::exception&) {
                Fail("bad number " + num);
            }
        } else if (c == '$') {
            // The whole token, with its $, is handed to StringToColor. The result goes through
            // uint32_t, so it is stored as a non-negative value.
            size_t start = pos_++;
            while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
            v.kind = Value::Integer;
            v.integer = static_cast<long long>(static_cast<uint32_t>(StringToColor(text_.substr(start, pos_ - start).c_str())));
        } else {
            // Identifiers such as FormCreate, clWindow or True are kept as text and interpreted by
            // Assign according to the property kind.
            v.kind = Value::Ident;
            v.text = Word();
        }
        return v;
    }

    // Reads a block after its keyword: the header, then property lines and nested blocks until
    // end. current is the component the block's children are attached to.
    void ReadBody(TComponent* current, bool inherited, bool isRoot) {
        // Header: NAME: TClass (the name may be absent for the root).
        std::string name = Word();
        std::string className;
        if (Peek(':')) {
            ++pos_;
            className = Word();
        } else {
            // With no colon, as in "object TfrmSample", the single word is the class, and the name
            // is left empty.
            className = name;
            name.clear();
        }
        TComponent* target = current;
        if (isRoot) {
            // The root is never created or looked up. Only its name is taken from the header, and
            // its class word is not checked.
            if (!name.empty()) root_.SetName(name);
        } else if (inherited) {
            // Inherited components are looked up among those owned by the root, by name.
            target = root_.FindComponent(name);
            if (!target) Fail("inherited component " + name + " not found");
            MarkLoading(target);
        } else {
            const ClassInfo* info = FindClass(className);
            if (!info || !info->create) Fail("class " + className + " not found");
            // The root owns every created component, however deeply it is nested. The nesting
            // itself is expressed by ReadChild on the enclosing component.
            target = info->create(&root_);
            MarkLoading(target);
            if (!name.empty()) target->SetName(name);
            current->ReadChild(target);
        }
        while (true) {
            SkipSpace();
            if (pos_ >= text_.size()) Fail("end expected");
            // Saves the position so that a word that turns out not to be a keyword is rewound and
            // read again as the property name.
            size_t save = pos_;
            int saveLine = line_;
            std::string word = Word();
            if (word == "end") return;
            if (word == "object" || word == "inherited") {
                ReadBody(target, word == "inherited", false);
                continue;
            }
            pos_ = save;
            line_ = saveLine;
            std::string prop = Word();
            Expect('=');
            Value value = ReadValue();
            Assign(*target, prop, value);
        }
    }

    // A component reached twice, for example by two inherited blocks, is marked and listed only
    // once, so EndLoading runs once for it.
    void MarkLoading(TComponent* component) {
        if (component->Loading()) return;
        component->BeginLoading();
        loading_.push_back(component);
    }

    // A List value goes to a string-list property, with a trailing ".Strings" dropped. Every other
    // value is handled first by the property's kind and then by the value's kind.
    void Assign(TComponent& component, const std::string& path, const Value& value) {
        // "Items.Strings = (...)" fills a string list.
        std::string propPath = path;
        if (value.kind == Value::List) {
            // The size must be greater than 8, so a path that is just ".Strings" is left as it is.
            // For example, "Items.Strings" becomes "Items".
            if (propPath.size() > 8 && SameText(propPath.substr(propPath.size() - 8), ".Strings"))
                propPath.resize(propPath.size() - 8);
            PropertyRef ref = FindPropertyPath(component, propPath);
            if (!ref || ref.info->kind != PropKind::StringList) Fail("string list property " + path + " not found");
            auto* list = dynamic_cast<TStringList*>(ref.info->getObject(*ref.object));
            if (!list) Fail("string list property " + path + " not found");
            // Clearing first means a derived form's resource replaces an inherited list instead of
            // appending to it.
            list->Clear();
            for (const auto& item : value.items) list->Add(item);
            return;
        }
        PropertyRef ref = FindPropertyPath(component, propPath);
        if (!ref) Fail("property " + component.ClassName() + "." + path + " not found");
        const PropInfo& info = *ref.info;
        try {
            switch (info.kind) {
                case PropKind::Event: {
                    if (value.kind != Value::Ident) Fail("method name expected for " + path);
                    // Handler names are resolved on the root, so they must be methods of the form
                    // being read.
                    std::any handler = MethodAddress(root_, value.text);
                    if (!handler.has_value()) Fail("method " + value.text + " not found");
                    SetEventProp(*ref.object, info.name, handler);
                    return;
                }
                case PropKind::Object:
                    if (value.kind != Value::Ident || !info.setObject) Fail("component name expected for " + path);
                    // Deferred until Run finishes, so the named component may be declared later in
                    // the text.
                    fixups_.push_back(Fixup{ref.object, info.name, value.text, line_});
                    return;
                case PropKind::Set: {
                    if (value.kind != Value::Set) Fail("set expected for " + path);
                    // Rebuilds the set as a single text, e.g. "[akLeft,akBottom]", and hands it to
                    // the property as a string variant.
                    std::string s = "[";
                    for (size_t i = 0; i < value.items.size(); ++i) s += (i ? "," : "") + value.items[i];
                    SetPropValue(*ref.object, info.name, Variant(s + "]"));
                    return;
                }
                case PropKind::Integer:
                    // An identifier given to an integer property goes through StringToColor, as in
                    // Color = clWindow.
                    if (value.kind == Value::Ident) {
                        SetPropValue(*ref.object, info.name, Variant(static_cast<int>(StringToColor(value.text.c_str()))));
                        return;
                    }
                    break;
                default: break;
            }
            switch (value.kind) {
                case Value::Integer:
                    // The value read as long long is narrowed to int here.
                    SetPropValue(*ref.object, info.name, Variant(static_cast<int>(value.integer)));
                    break;
                case Value::Float: SetPropValue(*ref.object, info.name, Variant(value.number)); break;
                case Value::String: case Value::Ident:
                    SetPropValue(*ref.object, info.name, Variant(value.text));
                    break;
                default: Fail("unexpected value for " + path);
            }
        } catch (const Exception& e) {
            std::string msg = e.what();
            if (msg.rfind("Form resource error", 0) == 0) throw;
            Fail(msg);
        }
    }

    void ApplyFixup(const Fixup& f) {
        // The root can be named by its own name, compared without regard to case. Any other name
        // is looked up among the root's components.
        TComponent* target = SameText(f.target, root_.Name()) ? &root_ : root_.FindComponent(f.target);
        if (!target) {
            // Restores the line recorded with the fixup, so the message points at the assignment.
            line_ = f.line;
            Fail("component " + f.target + " not found");
        }
        const PropInfo* info = f.object->Class().FindProperty(f.property);
        info->setObject(*f.object, target);
    }

    TComponent& root_;
    const std::string& text_;
    size_t pos_ = 0;
    int line_ = 1;
    std::vector<Fixup> fixups_;
    std::vector<TComponent*> loading_;  // in creation order; Loaded() runs in that order
};

}  // namespace

// Registering again under the same name, in any case, replaces the earlier text.
void RegisterFormResource(const std::string& className, std::string text) {
    std::lock_guard lock(ResourceMutex());
    Resources()[Lower(className)] = std::move(text);
}

// Returns a pointer into the map. The text is read after the lock is released.
const std::string* FindFormResource(const std::string& className) {
    std::lock_guard lock(ResourceMutex());
    auto it = Resources().find(Lower(className));
    return it == Resources().end() ? nullptr : &it->second;
}

// A repeated key for the same class replaces that part.
void RegisterFormResourcePart(const std::string& className, const std::string& key, std::string text) {
    std::lock_guard lock(ResourceMutex());
    ResourceParts()[Lower(className)][key] = std::move(text);
}

void ReadComponentResource(TComponent& root, const std::string& text) { Reader(root, text).Run(); }

// Walks up from the form's class and stops before TForm or TCustomForm. Inserting at the front
// puts the most general class first: for TfrmB derived from TfrmA, the chain is TfrmA then TfrmB.
void ReadFormResources(TCustomForm& form) {
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* c = &form.Class(); c && c->name != "TForm" && c->name != "TCustomForm"; c = c->parent)
        chain.insert(chain.begin(), c);
    for (const ClassInfo* c : chain) {
        if (const std::string* text = FindFormResource(c->name)) ReadComponentResource(form, *text);
        // Part pointers are collected under the lock and read after it is released, so no text is
        // read while the mutex is held.
        std::vector<const std::string*> parts;
        {
            std::lock_guard lock(ResourceMutex());
            auto it = ResourceParts().find(Lower(c->name));
            if (it != ResourceParts().end())
                for (const auto& [key, text] : it->second) parts.push_back(&text);
        }
        for (const std::string* text : parts) ReadComponentResource(form, *text);
    }
    // Binding runs only after every level is read, so fields see components created by any class
    // in the chain. A name that is not found is passed to bind as a null pointer.
    for (const ClassInfo* c : chain)
        for (const auto& field : c->fields) field.bind(form, form.FindComponent(field.name));
}

}  // namespace vel
