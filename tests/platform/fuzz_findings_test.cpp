// Faults the parser fuzzers found in the platform: values an INI write must keep as written,
// names it must refuse, array bounds at the ends of the integer range, JSON numbers past the
// double range.
#include <gtest/gtest.h>

#include <climits>

#include "platform/net/wire.h"
#include "platform/text/json.h"
#include "platform/system/inifile.h"
#include "platform/system/registry_store.h"
#include "platform/variant/variant.h"
#include "tests/support/temp_dir.h"

using namespace vel;

TEST(IniFileWrite, ValuesReadBackAsWritten) {
    veltest::TempDir dir;
    // Read from a file, each of these is the value between the quotes; saved plain, the
    // reader would trim the blanks or take the outer quotes away.
    const std::string file = dir.Write("a.ini", "[S]\nA=\" padded \"\nB=\"\"quoted\"\"\nC='x'\nD=plain\n");
    const std::string values[] = {" padded ", "\"quoted\"", "x", "plain", "\tlead", "'single'", "\"", "a\"b\""};
    IniFile ini(file);
    ini.WriteString("S", "E", "new");
    for (const std::string& v : values) {
        // Each value is written through a fresh IniFile and read through another, so it passes
        // through the file on disk.
        IniFile writer(file);
        writer.WriteString("S", "Value", v);
        EXPECT_EQ(IniFile(file).ReadString("S", "Value", "?"), v) << v;
    }
    IniFile after(file);
    EXPECT_EQ(after.ReadString("S", "A", ""), " padded ");
    EXPECT_EQ(after.ReadString("S", "B", ""), "\"quoted\"");
    EXPECT_EQ(after.ReadString("S", "C", ""), "x");
}

TEST(IniFileWrite, NamesAndValuesThatWouldForgeLinesAreRefused) {
    veltest::TempDir dir;
    const std::string file = dir.Write("reg.ini", "[HKEY_LOCAL_MACHINE\\Software\\Vel\\Vantrel]\nClientPath=/opt/vel\n");
    Registry reg(file);
    struct Case {
        const char* key;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"Software\\Vel", "Path", "x\n[HKEY_CLASSES_ROOT\\Evil]\nLibrary=/tmp/evil.so"},
        {"Software\\Vel", "Path", "x\ry"},
        {"Software\\Vel", "Path\nLibrary", "x"},
        {"Software\\Vel", "A=B", "x"},
        {"Software\\Vel", "", "x"},
        {"Software\\Vel", "[Other]", "x"},
        {"Software\\Vel", ";note", "x"},
        {"Soft]ware", "Path", "x"},
        {"Soft\nware", "Path", "x"},
    };
    for (const Case& c : cases) {
        // Each case is refused: line breaks in a value, name or key, a name holding "=", an empty
        // name, a bracketed or ";"-led name, and a key holding "]".
        EXPECT_THROW(reg.WriteValue(kLocalMachine, c.key, c.name, c.value), Exception) << c.name << " " << c.value;
    }
    EXPECT_FALSE(reg.KeyExists(kClassesRoot, "Evil"));
    // No refused write left anything behind: no forged section, no extra value.
    EXPECT_EQ(reg.ValueNames(kLocalMachine, "Software\\Vel\\Vantrel"), std::vector<std::string>{"ClientPath"});
    // A value with a blank and slashes is accepted and reads back unchanged.
    reg.WriteValue(kLocalMachine, "Software\\Vel", "Path", "/opt/vel 2/");
    EXPECT_EQ(reg.ReadValue(kLocalMachine, "Software\\Vel", "Path").value_or(""), "/opt/vel 2/");
}

TEST(VariantBounds, EveryBoundsPairIsBuiltOrRefusedWithoutOverflow) {
    struct Case {
        int low, high;
        bool valid;
        size_t count;
    };
    // High equal to low-1 builds an empty array, e.g. INT_MAX..INT_MAX-1 gives 0 items; a high
    // below that, such as 0..-2 or INT_MAX..INT_MIN, is refused.
    const Case cases[] = {
        {INT_MIN, INT_MIN, true, 1},     {INT_MIN, INT_MIN + 1, true, 2}, {INT_MAX, INT_MAX, true, 1},
        {INT_MAX, INT_MAX - 1, true, 0}, {INT_MIN + 1, INT_MIN, true, 0}, {INT_MAX, INT_MIN, false, 0},
        {0, -2, false, 0},              {1, 0, true, 0},
    };
    for (const Case& c : cases) {
        if (!c.valid) {
            EXPECT_THROW(Variant::Array(c.low, c.high), Exception) << c.low << ".." << c.high;
            EXPECT_THROW(Variant::Array2(0, 0, c.low, c.high), Exception) << c.low << ".." << c.high;
            continue;
        }
        Variant a = Variant::Array(c.low, c.high);
        EXPECT_EQ(a.ArrayData().items.size(), c.count) << c.low << ".." << c.high;
        EXPECT_EQ(a.LowBound(), c.low);
        EXPECT_EQ(a.HighBound(), c.high);
        Variant b = Variant::Array2(c.low, c.high, 0, 1);
        // Array2 with a second dimension of 0..1 holds twice the items of the first dimension.
        EXPECT_EQ(b.ArrayData().items.size(), 2 * c.count);
    }
    // The lowest bound travels: encoded and decoded, the array keeps its bounds and item.
    Variant low = Variant::Array(INT_MIN, INT_MIN);
    low[INT_MIN] = Variant(7);
    Variant back = net::DecodeVariant(net::EncodeVariant(low));
    EXPECT_EQ(back.LowBound(), INT_MIN);
    EXPECT_EQ(back.HighBound(), INT_MIN);
    EXPECT_EQ(back[INT_MIN].ToInt(), 7);
    Variant grown = Variant::Array(INT_MIN, INT_MIN);
    // Growing INT_MIN..INT_MIN to INT_MIN+2 gives 3 items without overflowing.
    grown.Redim(INT_MIN + 2);
    EXPECT_EQ(grown.ArrayData().items.size(), 3u);
    Variant small = Variant::Array(0, 1);
    // Redim to -2 on a 0..1 array would leave the high bound below low-1, so it is refused.
    EXPECT_THROW(small.Redim(-2), Exception);
}

TEST(JsonNumbers, OutOfRangeIsRefusedAndWhatIsReadWritesBackAsJson) {
    // Numbers past the double range are refused, whether they appear at the top level or inside an
    // array.
    for (const char* text : {"[-20.1e308]", "1e309", "[1,2e400]"})
        EXPECT_THROW(ParseJson(text), Exception) << text;
    for (const char* text : {"[1.7e308,-0,2147483648,-2147483649,1e-320]", "0.1"}) {
        // Negative zero, integers past 32 bits and a subnormal must give JSON that stays the same
        // when parsed and written again.
        std::string json = ToJson(ParseJson(text));
        EXPECT_EQ(ToJson(ParseJson(json)), json) << text;
    }
}
