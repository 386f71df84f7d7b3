/*
 * Keeps the process-wide registry of class descriptions and reads and writes published properties
 * by name. Classes register into a lowercase-keyed map guarded by a mutex, so name lookups ignore
 * case, and ClassInfo lookups walk from a class up its parent chain. Every property function
 * resolves a dotted path with FindPropertyPath and then uses the PropInfo's kind to choose a
 * conversion: enumerations and sets by name or number, events as typed handlers, objects by
 * pointer.
 */
#include "platform/ui/object.h"

#include <mutex>
#include <strings.h>

#include "platform/system/inifile.h"

namespace vel {
namespace {

struct ClassTable {
    std::mutex mutex;
    std::map<std::string, const ClassInfo*> byLowerName;
};

ClassTable& Table() {
    // A function-local static is built on its first call, so classes that register during static
    // initialisation find the table ready.
    static ClassTable table;
    return table;
}

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int OrdinalOf(const PropInfo& info, const std::string& name) {
    for (size_t i = 0; i < info.valueNames.size(); ++i)
        if (SameText(info.valueNames[i], name)) return static_cast<int>(i);
    return -1;
}

int ParseSet(const PropInfo& info, const std::string& text) {
    // Accepts "[fsBold, fsItalic]" or "fsBold,fsItalic"; with Font's Style names either gives 1 |
    // 2 = 3. Empty items are skipped, so "[]" gives 0.
    std::string t = TrimText(text);
    if (!t.empty() && t.front() == '[') t.erase(0, 1);
    if (!t.empty() && t.back() == ']') t.pop_back();
    int mask = 0;
    size_t start = 0;
    while (start <= t.size()) {
        size_t comma = t.find(',', start);
        std::string item = TrimText(t.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!item.empty()) {
            int ord = OrdinalOf(info, item);
            // One unknown name fails the whole set rather than being skipped.
            if (ord < 0) throw Exception("Invalid property element: " + item);
            mask |= 1 << ord;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return mask;
}

}  // namespace

bool ClassInfo::InheritsFrom(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c; c = c->parent)
        if (c == &other) return true;
    return false;
}

bool ClassInfo::InheritsFrom(const std::string& className) const {
    for (const ClassInfo* c = this; c; c = c->parent)
        if (SameText(c->name, className)) return true;
    return false;
}

const PropInfo* ClassInfo::FindProperty(const std::string& propName) const {
    // A class's own properties are searched before its parents', so a redeclared name resolves to
    // the nearest declaration.
    for (const ClassInfo* c = this; c; c = c->parent)
        for (const auto& p : c->properties)
            if (SameText(p.name, propName)) return &p;
    return nullptr;
}

const MethodInfo* ClassInfo::FindMethod(const std::string& methodName) const {
    for (const ClassInfo* c = this; c; c = c->parent)
        for (const auto& m : c->methods)
            if (SameText(m.name, methodName)) return &m;
    return nullptr;
}

void RegisterClass(const ClassInfo& info) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    // A later class with the same name, in any letter case, replaces the earlier entry.
    t.byLowerName[Lower(info.name)] = &info;
}

const ClassInfo* FindClass(const std::string& name) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.byLowerName.find(Lower(name));
    return it == t.byLowerName.end() ? nullptr : it->second;
}

ClassInfo& TPersistent::StaticClass() {
    // Built and registered on the first call only; later calls return the same object.
    static ClassInfo* info = [] {
        auto* ci = new ClassInfo;
        ci->name = "TPersistent";
        RegisterClass(*ci);
        return ci;
    }();
    return *info;
}

PropertyRef FindPropertyPath(TPersistent& object, const std::string& path) {
    TPersistent* current = &object;
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        // For "Font.Size", the first pass finds Font in this object's class and fetches the font;
        // the second pass finds Size in the font's class. An empty reference comes back as soon as
        // a name or an object is missing.
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const PropInfo* info = current->Class().FindProperty(part);
        if (!info) return {};
        if (dot == std::string::npos) return PropertyRef{current, info};
        // A string list is walked into too ("Items.Text"), as any object property.
        if ((info->kind != PropKind::Object && info->kind != PropKind::StringList) || !info->getObject) return {};
        current = info->getObject(*current);
        if (!current) return {};
        start = dot + 1;
    }
}

bool IsPublishedProp(TPersistent& object, const std::string& path) {
    return static_cast<bool>(FindPropertyPath(object, path));
}

static PropertyRef Require(TPersistent& object, const std::string& path) {
    PropertyRef ref = FindPropertyPath(object, path);
    if (!ref) throw Exception("Property " + path + " does not exist");
    return ref;
}

Variant GetPropValue(TPersistent& object, const std::string& path) {
    PropertyRef ref = Require(object, path);
    const PropInfo& p = *ref.info;
    switch (p.kind) {
        case PropKind::Object: case PropKind::StringList: case PropKind::Event:
            throw Exception("Property " + path + " has no simple value");
        default: return p.get(*ref.object);
    }
}

void SetPropValue(TPersistent& object, const std::string& path, const Variant& value) {
    PropertyRef ref = Require(object, path);
    const PropInfo& p = *ref.info;
    // A string list property without a setter gets past this check and is refused below as having
    // no simple value.
    if (p.readOnly || (!p.set && p.kind != PropKind::StringList)) throw Exception("Property " + path + " is read-only");
    switch (p.kind) {
        case PropKind::Enumeration: {
            // Text is tried first as a value name, ignoring case, and then as a number, so "2"
            // selects ordinal 2.
            if (value.IsText()) {
                int ord = OrdinalOf(p, value.ToString());
                if (ord < 0) {
                    double d;
                    try { d = value.ToDouble(); } catch (const Exception&) {
                        throw Exception("Invalid property value " + value.ToString() + " for " + path);
                    }
                    // An ordinal outside the integers is no value of the enumeration.
                    if (!(d >= -2147483648.0 && d <= 2147483647.0))
                        throw Exception("Invalid property value " + value.ToString() + " for " + path);
                    ord = static_cast<int>(d);
                }
                p.set(*ref.object, Variant(ord));
            } else {
                // A non-text value is taken as the ordinal, except that -1 on a two-name
                // enumeration becomes 1.
                p.set(*ref.object, Variant(value.ToInt() == -1 && p.valueNames.size() == 2 ? 1 : value.ToInt()));
            }
            return;
        }
        case PropKind::Set:
            p.set(*ref.object, Variant(value.IsText() ? ParseSet(p, value.ToString()) : value.ToInt()));
            return;
        case PropKind::Object: case PropKind::StringList: case PropKind::Event:
            throw Exception("Property " + path + " has no simple value");
        default: p.set(*ref.object, value);
    }
}

std::string GetPropText(TPersistent& object, const std::string& path) {
    PropertyRef ref = Require(object, path);
    const PropInfo& p = *ref.info;
    if (p.kind == PropKind::Enumeration) {
        int ord = p.get(*ref.object).ToInt();
        // An ordinal with no name, such as 7 on a three-name enumeration, is shown as its number.
        return ord >= 0 && ord < static_cast<int>(p.valueNames.size()) ? p.valueNames[ord] : std::to_string(ord);
    }
    if (p.kind == PropKind::Set) {
        // Bits are listed in name order: a Style of 5 gives "[fsBold,fsUnderline]", and 0 gives
        // "[]".
        int mask = p.get(*ref.object).ToInt();
        std::string s = "[";
        for (size_t i = 0; i < p.valueNames.size(); ++i)
            if (mask & (1 << i)) {
                if (s.size() > 1) s += ",";
                s += p.valueNames[i];
            }
        return s + "]";
    }
    return GetPropValue(object, path).ToString();
}

TPersistent* GetObjectProp(TPersistent& object, const std::string& path) {
    PropertyRef ref = Require(object, path);
    // This check uses getObject alone, so a string list property returns its object here too.
    if (!ref.info->getObject) throw Exception("Property " + path + " is not an object");
    return ref.info->getObject(*ref.object);
}

std::any GetEventProp(TPersistent& object, const std::string& path) {
    PropertyRef ref = Require(object, path);
    if (ref.info->kind != PropKind::Event) throw Exception("Property " + path + " is not an event");
    return ref.info->getEvent(*ref.object);
}

void SetEventProp(TPersistent& object, const std::string& path, const std::any& handler) {
    PropertyRef ref = Require(object, path);
    if (ref.info->kind != PropKind::Event) throw Exception("Property " + path + " is not an event");
    if (!ref.info->setEvent) throw Exception("Property " + path + " is read-only");
    // An empty handler skips the type check and is passed on as it is.
    if (handler.has_value() && std::type_index(handler.type()) != ref.info->eventType)
        throw Exception("Handler type does not match event " + path);
    ref.info->setEvent(*ref.object, handler);
}

std::any MethodAddress(TPersistent& object, const std::string& methodName) {
    const MethodInfo* m = object.Class().FindMethod(methodName);
    // A missing method yields an empty std::any instead of an exception.
    return m ? m->bind(object) : std::any();
}

}  // namespace vel
