#include "platform/variant/variant.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "platform/automation/dispatch.h"
#include "platform/text/codepage.h"

namespace vel {
namespace {

// NaN and the infinities get fixed words. Other values print with %.15G and then have their
// exponent trimmed: 1e20 prints as 1E+20 and becomes 1E20, and 1e-5 prints as 1E-05 and becomes
// 1E-5.
std::string FormatDouble(double value) {
    // Fifteen significant digits, general format, as the system's float-to-text does.
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string s(buf);
    // "1E+20" style: drop the plus sign and leading exponent zeros.
    auto e = s.find('E');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        // The sign is noted before it is stripped, so only a minus is put back. The zero-stripping
        // loop keeps at least one digit, so an exponent of 00 becomes 0.
        bool neg = !exp.empty() && exp[0] == '-';
        if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
        while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
        s = mant + "E" + (neg ? "-" : "") + exp;
    }
    return s;
}

// Civil date from days since 30 Dec 1899.
void DaysToCivil(long long days, int& y, unsigned& m, unsigned& d) {
    long long z = days - 25569 + 719468;  // 25569 = days from 1899-12-30 to 1970-01-01
    // Worked example: days 0 gives z 693899, era 4, doe 109511, yoe 299, doy 304 and mp 9. That
    // yields d 30, m 12 and y 1899, which is 30 Dec 1899. For negative z the era division rounds
    // down, not toward zero.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long yy = static_cast<long long>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so mp 10 and 11 are January and February. Those belong to the
    // following year, which is why y gains one when m is 1 or 2.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2));
}

std::string FormatDate(double value) {
    double whole = std::floor(value);
    int y; unsigned m, d;
    DaysToCivil(static_cast<long long>(whole), y, m, d);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d/%u/%u", y, m, d);
    std::string s(buf);
    double frac = value - whole;
    if (frac > 0) {
        long secs = std::lround(frac * 86400.0);
        std::snprintf(buf, sizeof buf, " %ld:%02ld:%02ld", secs / 3600, (secs / 60) % 60, secs % 60);
        s += buf;
    }
    return s;
}

// Returns an empty string when every character is a space, tab or line break. Otherwise it returns
// the span from the first to the last other character.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Succeeds only when strtod consumes the whole trimmed text: " 12.5 " parses, while "12abc" and ""
// fail. out is written even when the parse fails.
bool ParseNumber(const std::string& text, double& out) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(t.c_str(), &end);
    return end && *end == '\0';
}

// NaN and values beyond the 32-bit range raise. In range, 2.5 rounds to 2 and 3.5 rounds to 4.
int32_t RoundToInt(double value) {
    if (std::isnan(value) || value > 2147483647.0 || value < -2147483648.0)
        throw Exception("Invalid variant type conversion");
    return static_cast<int32_t>(std::nearbyint(value));  // round half to even
}

bool EqualsIgnoreCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

}  // namespace

Variant::Variant() : i32_(0) {}
Variant::~Variant() = default;

Variant::Variant(const Variant& other) : i32_(0) { CopyFrom(other); }
// The texts, the object and the array are moved out, and the source is left tagged Empty, so a
// moved-from variant reads as Empty.
Variant::Variant(Variant&& other) noexcept
    : type_(other.type_), dbl_(other.dbl_), bytes_(std::move(other.bytes_)), wide_(std::move(other.wide_)),
      object_(std::move(other.object_)), array_(std::move(other.array_)) {
    other.type_ = VarType::Empty;
}
// The copy is built in a temporary first, so if copying the array throws, this variant keeps its
// old value. The temporary is then moved in.
Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        Variant copy(other);
        *this = std::move(copy);
    }
    return *this;
}
Variant& Variant::operator=(Variant&& other) noexcept {
    if (this != &other) {
        type_ = other.type_;
        dbl_ = other.dbl_;
        bytes_ = std::move(other.bytes_);
        wide_ = std::move(other.wide_);
        object_ = std::move(other.object_);
        array_ = std::move(other.array_);
        other.type_ = VarType::Empty;
    }
    return *this;
}

// Every field is reset, and the object reference and the array are released, so no old payload
// remains under the Empty tag.
void Variant::Clear() {
    type_ = VarType::Empty;
    dbl_ = 0;
    bytes_.clear();
    wide_.clear();
    object_.reset();
    array_.reset();
}

// Texts are copied and the shared_ptr to the object is copied, so both variants refer to one
// automation object. The array is copied element by element, so changing one copy's items never
// shows in the other.
void Variant::CopyFrom(const Variant& other) {
    type_ = other.type_;
    dbl_ = other.dbl_;
    bytes_ = other.bytes_;
    wide_ = other.wide_;
    object_ = other.object_;
    array_ = other.array_ ? std::make_unique<VarArrayData>(*other.array_) : nullptr;
}

Variant::Variant(int value) : type_(VarType::Integer), dbl_(0) { i32_ = value; }
Variant::Variant(int16_t value) : type_(VarType::SmallInt), dbl_(0) { i16_ = value; }
Variant::Variant(uint8_t value) : type_(VarType::Byte), dbl_(0) { byte_ = value; }
Variant::Variant(bool value) : type_(VarType::Boolean), dbl_(0) { bool_ = value; }
Variant::Variant(double value) : type_(VarType::Double), dbl_(value) {}
// A null pointer gives an empty byte text instead of failing; the char16_t constructor does the
// same for wide text.
Variant::Variant(const char* text) : type_(VarType::String), dbl_(0), bytes_(text ? text : "") {}
Variant::Variant(const std::string& text) : type_(VarType::String), dbl_(0), bytes_(text) {}
Variant::Variant(std::string&& text) : type_(VarType::String), dbl_(0), bytes_(std::move(text)) {}
Variant::Variant(const std::u16string& text) : type_(VarType::OleStr), dbl_(0), wide_(text) {}
Variant::Variant(const char16_t* text) : type_(VarType::OleStr), dbl_(0), wide_(text ? text : u"") {}
// A null object gives Empty, so a variant built here with the Dispatch tag always holds an object.
Variant::Variant(DispatchPtr object) : type_(object ? VarType::Dispatch : VarType::Empty), dbl_(0), object_(std::move(object)) {}

Variant Variant::Null() {
    Variant v;
    v.type_ = VarType::Null;
    return v;
}

Variant Variant::FromDate(double days) {
    Variant v(days);
    v.type_ = VarType::Date;
    return v;
}

// Bounds are compared and counted in 64 bits: any pair of 32-bit bounds, -2^31 included, is
// either a valid array or refused, never an overflow.
static size_t ElementCount(int low, int high) {
    // Example: low 0 and high -1 count zero items, which is a valid empty array, while low 5 and
    // high 3 raise.
    if (int64_t(high) < int64_t(low) - 1) throw Exception("Variant array bounds error");
    return static_cast<size_t>(int64_t(high) - int64_t(low) + 1);
}

// Every element starts as a default Variant, that is Empty.
Variant Variant::Array(int low, int high) {
    size_t count = ElementCount(low, high);
    Variant v;
    v.type_ = VarType::Array;
    v.array_ = std::make_unique<VarArrayData>();
    v.array_->bounds = {ArrayBound{low, high}};
    v.array_->items.resize(count);
    return v;
}

Variant Variant::Array2(int low1, int high1, int low2, int high2) {
    size_t rows = ElementCount(low1, high1), columns = ElementCount(low2, high2);
    Variant v;
    v.type_ = VarType::Array;
    v.array_ = std::make_unique<VarArrayData>();
    v.array_->bounds = {ArrayBound{low1, high1}, ArrayBound{low2, high2}};
    // One flat store of rows × columns items; At maps a pair of indexes onto it.
    v.array_->items.resize(rows * columns);
    return v;
}

Variant Variant::Of(std::initializer_list<Variant> values) {
    // An empty list gives bounds 0..-1 and no items.
    Variant v = Array(0, static_cast<int>(values.size()) - 1);
    size_t i = 0;
    for (const auto& value : values) v.array_->items[i++] = value;
    return v;
}

// Boolean counts as numeric here, but Date does not, and neither does text that looks like a
// number.
bool Variant::IsNumeric() const {
    switch (type_) {
        case VarType::SmallInt: case VarType::Integer: case VarType::Double:
        case VarType::Byte: case VarType::Boolean: return true;
        default: return false;
    }
}

// Empty and Null give the empty text, wide text is converted to the system code page, and arrays
// and objects raise.
std::string Variant::ToString() const {
    switch (type_) {
        case VarType::Empty: case VarType::Null: return "";
        case VarType::SmallInt: return std::to_string(i16_);
        case VarType::Integer: return std::to_string(i32_);
        case VarType::Byte: return std::to_string(byte_);
        case VarType::Boolean: return bool_ ? "True" : "False";
        case VarType::Double: return FormatDouble(dbl_);
        case VarType::Date: return FormatDate(dbl_);
        case VarType::String: return bytes_;
        case VarType::OleStr: return WideToCodePage(wide_, SystemCodePage());
        default: throw Exception("Invalid variant type conversion");
    }
}

// Only OleStr is returned as stored. Every other kind goes through ToString and back from the
// system code page, so arrays and objects raise here too.
std::u16string Variant::ToWide() const {
    if (type_ == VarType::OleStr) return wide_;
    return CodePageToWide(ToString(), SystemCodePage());
}

int32_t Variant::ToInt() const {
    switch (type_) {
        case VarType::Empty: return 0;
        case VarType::SmallInt: return i16_;
        case VarType::Integer: return i32_;
        case VarType::Byte: return byte_;
        case VarType::Boolean: return bool_ ? -1 : 0;
        case VarType::Double: case VarType::Date: return RoundToInt(dbl_);
        case VarType::String: case VarType::OleStr: {
            double d;
            if (!ParseNumber(ToString(), d))
                throw Exception("Could not convert variant of type (String) into type (Integer)");
            return RoundToInt(d);
        }
        default: throw Exception("Could not convert variant of type (" + VarTypeName(type_) + ") into type (Integer)");
    }
}

// Follows ToInt case by case, except that doubles, dates and parsed texts are returned without
// rounding.
double Variant::ToDouble() const {
    switch (type_) {
        case VarType::Empty: return 0;
        case VarType::SmallInt: return i16_;
        case VarType::Integer: return i32_;
        case VarType::Byte: return byte_;
        case VarType::Boolean: return bool_ ? -1 : 0;
        case VarType::Double: case VarType::Date: return dbl_;
        case VarType::String: case VarType::OleStr: {
            double d;
            if (!ParseNumber(ToString(), d))
                throw Exception("Could not convert variant of type (String) into type (Double)");
            return d;
        }
        default: throw Exception("Could not convert variant of type (" + VarTypeName(type_) + ") into type (Double)");
    }
}

bool Variant::ToBool() const {
    switch (type_) {
        case VarType::Empty: return false;
        case VarType::Boolean: return bool_;
        case VarType::String: case VarType::OleStr: {
            std::string t = Trim(ToString());
            if (EqualsIgnoreCase(t, "true")) return true;
            if (EqualsIgnoreCase(t, "false")) return false;
            double d;
            if (ParseNumber(t, d)) return d != 0;
            throw Exception("Could not convert variant of type (String) into type (Boolean)");
        }
        default: return ToDouble() != 0;
    }
}

double Variant::ToDate() const {
    if (type_ == VarType::Date) return dbl_;
    return ToDouble();
}

// Only the Dispatch tag passes; a variant built from a null object is Empty, so it raises here.
DispatchPtr Variant::ToDispatch() const {
    if (type_ == VarType::Dispatch) return object_;
    throw Exception("Variant does not reference an automation object");
}

// Returns the stored bytes without conversion; an OleStr raises here rather than being converted.
const std::string& Variant::Bytes() const {
    if (type_ != VarType::String) throw Exception("Variant is not a byte text");
    return bytes_;
}

const std::u16string& Variant::Wide() const {
    if (type_ != VarType::OleStr) throw Exception("Variant is not a wide text");
    return wide_;
}

int Variant::DimCount() const { return array_ ? static_cast<int>(array_->bounds.size()) : 0; }

// Dimensions are numbered from 1. A dim of 0 or past DimCount raises, and so does a variant with
// no array.
int Variant::LowBound(int dim) const {
    if (!array_ || dim < 1 || dim > DimCount()) throw Exception("Variant array bounds error");
    return array_->bounds[dim - 1].low;
}

int Variant::HighBound(int dim) const {
    if (!array_ || dim < 1 || dim > DimCount()) throw Exception("Variant array bounds error");
    return array_->bounds[dim - 1].high;
}

// Casting away const on the const overload's result gives both overloads one bounds check. The
// cast only removes the const that the call itself added.
Variant& Variant::operator[](int index) {
    return const_cast<Variant&>(static_cast<const Variant&>(*this)[index]);
}

// Example: with bounds -5..5, index 3 maps to item 8.
const Variant& Variant::operator[](int index) const {
    if (!array_) throw Exception("Variant is not an array");
    if (array_->bounds.size() != 1) throw Exception("Variant array has more than one dimension");
    const auto& b = array_->bounds[0];
    if (index < b.low || index > b.high) throw Exception("Variant array index out of bounds");
    return array_->items[static_cast<size_t>(index - b.low)];
}

Variant& Variant::At(int i, int j) { return const_cast<Variant&>(static_cast<const Variant&>(*this).At(i, j)); }

// The storage is column-major, so the first index moves fastest. For Array2(1, 2, 1, 3), At(2, 3)
// is item 1 + 2 × 2 = 5, the last of six.
const Variant& Variant::At(int i, int j) const {
    if (!array_ || array_->bounds.size() != 2) throw Exception("Variant is not a two-dimensional array");
    const auto& b1 = array_->bounds[0];
    const auto& b2 = array_->bounds[1];
    if (i < b1.low || i > b1.high || j < b2.low || j > b2.high) throw Exception("Variant array index out of bounds");
    size_t index = static_cast<size_t>(i - b1.low) + static_cast<size_t>(j - b2.low) * static_cast<size_t>(b1.Count());
    return array_->items[index];
}

VarArrayData& Variant::ArrayData() {
    if (!array_) throw Exception("Variant is not an array");
    return *array_;
}

const VarArrayData& Variant::ArrayData() const {
    if (!array_) throw Exception("Variant is not an array");
    return *array_;
}

// The low bound stays the same. Growing appends Empty items and shrinking drops the items past the
// new high bound, so Redim(low - 1) leaves an empty array.
void Variant::Redim(int high) {
    if (!array_ || array_->bounds.size() != 1) throw Exception("Variant is not a one-dimensional array");
    auto& b = array_->bounds[0];
    size_t count = ElementCount(b.low, high);
    b.high = high;
    array_->items.resize(count);
}

// args is passed to Invoke by reference, so whatever Invoke leaves in the vector is visible to the
// caller afterwards.
Variant Variant::Call(const std::string& name, std::vector<Variant>& args) const {
    if (type_ != VarType::Dispatch || !object_) throw Exception("Variant does not reference an automation object");
    return object_->Invoke(name, InvokeKind::Method, args);
}

// The list is copied into a local vector because Invoke takes a mutable one, so anything Invoke
// writes back is discarded.
Variant Variant::Call(const std::string& name, std::initializer_list<Variant> args) const {
    std::vector<Variant> list(args);
    return Call(name, list);
}

// A property read passes no arguments; Set below passes the value as the only argument.
Variant Variant::Get(const std::string& name) const {
    if (type_ != VarType::Dispatch || !object_) throw Exception("Variant does not reference an automation object");
    std::vector<Variant> none;
    return object_->Invoke(name, InvokeKind::PropertyGet, none);
}

void Variant::Set(const std::string& name, const Variant& value) const {
    if (type_ != VarType::Dispatch || !object_) throw Exception("Variant does not reference an automation object");
    std::vector<Variant> args{value};
    object_->Invoke(name, InvokeKind::PropertyPut, args);
}

// The type tags must match exactly, so Integer 1 and Double 1.0 are unequal, and so are a String
// and an OleStr with the same text. Doubles compare with ==, so a NaN never equals itself. Arrays
// need equal bounds in every dimension and then compare their items through this operator.
bool Variant::operator==(const Variant& other) const {
    if (type_ != other.type_) return false;
    switch (type_) {
        case VarType::Empty: case VarType::Null: return true;
        case VarType::SmallInt: return i16_ == other.i16_;
        case VarType::Integer: return i32_ == other.i32_;
        case VarType::Byte: return byte_ == other.byte_;
        case VarType::Boolean: return bool_ == other.bool_;
        case VarType::Double: case VarType::Date: return dbl_ == other.dbl_;
        case VarType::String: return bytes_ == other.bytes_;
        case VarType::OleStr: return wide_ == other.wide_;
        case VarType::Dispatch: return object_ == other.object_;
        case VarType::Array: {
            if (array_->bounds.size() != other.array_->bounds.size()) return false;
            for (size_t i = 0; i < array_->bounds.size(); ++i)
                if (array_->bounds[i].low != other.array_->bounds[i].low ||
                    array_->bounds[i].high != other.array_->bounds[i].high)
                    return false;
            return array_->items == other.array_->items;
        }
        default: return false;
    }
}

// Texts are quoted, and wide texts get an L prefix after conversion to UTF-8. An array lists its
// items in storage order inside one pair of brackets, so a two-dimensional array prints flat in
// column-major order, and nested arrays recurse. Other kinds use ToString, so a Boolean prints
// True or False.
std::string Variant::Describe() const {
    switch (type_) {
        case VarType::Empty: return "<empty>";
        case VarType::Null: return "<null>";
        case VarType::String: return "\"" + bytes_ + "\"";
        case VarType::OleStr: return "L\"" + WideToUtf8(wide_) + "\"";
        case VarType::Dispatch: return "<object>";
        case VarType::Array: {
            std::string s = "[";
            for (size_t i = 0; i < array_->items.size(); ++i) {
                if (i) s += ", ";
                s += array_->items[i].Describe();
            }
            return s + "]";
        }
        default: return ToString();
    }
}

// Supplies the type names in conversion error messages. A code with no case here, such as Variant
// (12), gives Unknown.
std::string VarTypeName(VarType type) {
    switch (type) {
        case VarType::Empty: return "Empty";
        case VarType::Null: return "Null";
        case VarType::SmallInt: return "Smallint";
        case VarType::Integer: return "Integer";
        case VarType::Double: return "Double";
        case VarType::Date: return "Date";
        case VarType::OleStr: return "OleStr";
        case VarType::Dispatch: return "Dispatch";
        case VarType::Boolean: return "Boolean";
        case VarType::Byte: return "Byte";
        case VarType::String: return "String";
        case VarType::Array: return "Array";
        default: return "Unknown";
    }
}

}  // namespace vel
