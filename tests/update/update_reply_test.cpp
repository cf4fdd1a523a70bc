/*
 * Tests how reply bodies are read. DecodeReplyBody turns the bytes into text, and ParseUpdateReply
 * fills a TUpdateParam, returning false and leaving the record as it was when the JSON is not an
 * object naming a version. One parameterised test runs the kReplies table; each case lists only
 * the fields it is about, and Field looks them up by name. Two more tests cover ParseJsonValues,
 * with member order and case-insensitive duplicates, and ExtractTagValue, which reads "Tag:value"
 * items split by a separator.
 */
#include "qstring_print.h"
#include "update/update_reply.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace vestamor;

namespace {

// Every field of the record by name, so that a case lists only the fields it is about.
QString Field(const TUpdateParam& p, const std::string& name) {
    // Built once, on the first call. at() throws std::out_of_range for a name that is not listed,
    // so a misspelt field in a case fails the test instead of quietly comparing.
    static const std::map<std::string, std::function<QString(const TUpdateParam&)>> fields = {
        {"retucode", [](auto& r) { return r.retucode; }},
        {"softno", [](auto& r) { return r.softno; }},
        {"ver", [](auto& r) { return r.ver; }},
        {"disdate", [](auto& r) { return r.disdate; }},
        {"date", [](auto& r) { return r.date; }},
        {"webroot", [](auto& r) { return r.webroot; }},
        {"content", [](auto& r) { return r.content; }},
        {"minver", [](auto& r) { return r.minver; }},
        {"update1", [](auto& r) { return r.update1; }},
        {"update2", [](auto& r) { return r.update2; }},
        {"download", [](auto& r) { return r.download; }},
        {"updatetip", [](auto& r) { return r.updatetip; }},
        {"size", [](auto& r) { return r.size; }},
        {"news", [](auto& r) { return r.news; }},
        {"AdMsgText[0]", [](auto& r) { return r.AdMsgText[0]; }},
        {"AdMsgText[3]", [](auto& r) { return r.AdMsgText[3]; }},
        {"AdMsg[0].Caption", [](auto& r) { return r.AdMsg[0].Caption; }},
        {"AdMsg[0].Hint", [](auto& r) { return r.AdMsg[0].Hint; }},
        {"AdMsg[0].Link", [](auto& r) { return r.AdMsg[0].Link; }},
        {"AdMsg[1].Caption", [](auto& r) { return r.AdMsg[1].Caption; }},
        {"AdMsg[3].Link", [](auto& r) { return r.AdMsg[3].Link; }},
        {"InstallText", [](auto& r) { return r.InstallText; }},
        {"Install.Tag", [](auto& r) { return r.Install.Tag; }},
        {"Install.Url", [](auto& r) { return r.Install.Url; }},
        {"Install.Name", [](auto& r) { return r.Install.Name; }},
        {"AdUrl[0]", [](auto& r) { return r.AdUrl[0]; }},
        {"AdUrl[7]", [](auto& r) { return r.AdUrl[7]; }},
        {"AdUrl[8]", [](auto& r) { return r.AdUrl[8]; }},
    };
    return fields.at(name)(p);
}

// The AdMsgText and AdUrl arrays are compared with those of a default-built record, because each
// is an array of texts and not one string.
bool AllEmpty(const TUpdateParam& p) {
    const TUpdateParam empty;
    return p.retucode.isEmpty() && p.softno.isEmpty() && p.ver.isEmpty() && p.disdate.isEmpty() && p.date.isEmpty() &&
           p.webroot.isEmpty() && p.content.isEmpty() && p.minver.isEmpty() && p.update1.isEmpty() &&
           p.update2.isEmpty() && p.download.isEmpty() && p.updatetip.isEmpty() && p.size.isEmpty() &&
           p.news.isEmpty() && p.AdMsgText == empty.AdMsgText && p.InstallText.isEmpty() && p.AdUrl == empty.AdUrl;
}

struct ReplyCase {
    const char* name;
    QByteArray body;  // as it comes off the wire
    // Whether ParseUpdateReply is expected to return true.
    bool parses;
    // Pairs of a Field name and the text expected in it. Fields a case does not list go unchecked,
    // except download.
    std::vector<std::pair<std::string, QString>> expected;
    bool allEmpty = false;
};

// An object with a valid version and `levels` nested empty arrays under news. For example, Deep(2)
// gives {"ver":"1.2","news":[[]]}. At 300 levels the parse fails; at 100 it succeeds.
std::string Deep(int levels) {
    return "{\"ver\":\"1.2\",\"news\":" + std::string(levels, '[') + std::string(levels, ']') + "}";
}

// The rules the table pins down. A leading byte-order mark goes, and so does a one-element array
// wrapper, taken off by dropping its first and last characters. Member names match whatever their
// case, and a later duplicate replaces an earlier one, even when it is null. Numbers in fields
// other than the version become 32-bit integers rounded half to even, or empty when out of range:
// 2.5 gives 2, 3.5 gives 4 and 1.5E2 gives 150. A numeric version keeps its text, so 1.20 stays
// "1.20". "#$A" in content becomes CR LF. Arrays and objects become compact JSON text, and null,
// true and false become empty.
const ReplyCase kReplies[] = {
    {"full reply",
     R"({"retucode":"0","softno":"2002","ver":"1.2","disdate":"2026-12-01","date":"100","webroot":"http://w/",
         "content":"Line one#$ALine two#$A#$Athree","minver":"1.0","update1":"u1","update2":"u2",
         "download":"http://d/kit.exe","updatetip":"tip","size":"3MB","news":"n"})",
     true,
     {{"retucode", "0"}, {"softno", "2002"}, {"ver", "1.2"}, {"disdate", "2026-12-01"}, {"date", "100"},
      {"webroot", "http://w/"}, {"content", "Line one\r\nLine two\r\n\r\nthree"}, {"minver", "1.0"},
      {"update1", "u1"}, {"update2", "u2"}, {"download", "http://d/kit.exe"}, {"updatetip", "tip"},
      {"size", "3MB"}, {"news", "n"}}},
    {"wrapped in a one-element array", R"([ {"ver":"1.2","date":"100"} ])", true, {{"ver", "1.2"}, {"date", "100"}}},
    {"wrapper's last character dropped whatever it is", R"([{"ver":"1.2"}x)", true, {{"ver", "1.2"}}},
    {"byte-order mark", "\xEF\xBB\xBF{\"ver\":\"1.3\"}", true, {{"ver", "1.3"}}},
    {"byte-order mark before a wrapper", "\xEF\xBB\xBF[{\"ver\":\"1.3\"}]", true, {{"ver", "1.3"}}},
    {"upper-case name", R"({"VER":"1.4"})", true, {{"ver", "1.4"}}},
    {"mixed-case name", R"({"Ver":"1.4","DownLoad":"http://x/"})", true, {{"ver", "1.4"}, {"download", "http://x/"}}},
    {"later duplicate wins", R"({"ver":"1.2","date":"1","VER":"1.5"})", true, {{"ver", "1.5"}, {"date", "1"}}},
    {"later duplicate wins even when empty", R"({"ver":"1.2","date":"7","DATE":null})", true, {{"date", ""}}},
    {"number date reads as its digits", R"({"ver":"9","date":100})", true, {{"date", "100"}}},
    {"number version keeps its digits", R"({"ver":1.2})", true, {{"ver", "1.2"}}},
    {"number version as sent", R"({"ver":1.20,"date":1.2})", true, {{"ver", "1.20"}, {"date", "1"}}},
    {"half goes to even (down)", R"({"ver":"9","date":2.5})", true, {{"date", "2"}}},
    {"half goes to even (up)", R"({"ver":"9","date":3.5})", true, {{"date", "4"}}},
    {"negative half to even", R"({"ver":"9","date":-2.5})", true, {{"date", "-2"}}},
    {"negative rounds to zero", R"({"ver":"9","date":-0.4})", true, {{"date", "0"}}},
    {"just over a half rounds up", R"({"ver":"9","date":2.50000000000000001})", true, {{"date", "3"}}},
    {"exponent", R"({"ver":"9","date":1.5E2,"size":12e-1})", true, {{"date", "150"}, {"size", "1"}}},
    {"largest 32-bit", R"({"ver":"9","date":2147483647,"size":-2147483648})", true, {{"date", "2147483647"}, {"size", "-2147483648"}}},
    {"beyond 32-bit is empty", R"({"ver":"9","date":2147483648,"size":-2147483649})", true, {{"date", ""}, {"size", ""}}},
    {"rounding past 32-bit is empty", R"({"ver":"9","date":2147483647.5})", true, {{"date", ""}}},
    {"huge exponent is empty", R"({"ver":"9","date":1e999999999999})", true, {{"date", ""}}},
    {"tiny number is zero", R"({"ver":"9","date":1e-999999999999})", true, {{"date", "0"}}},
    {"arrays and objects as their JSON text", R"({"ver":"9","news":[1, 2 ,{"a" : "b c"}],"size":{ "k" : [ ] }})", true,
     {{"news", R"([1,2,{"a":"b c"}])"}, {"size", R"({"k":[]})"}}},
    {"null, true and false are empty", R"({"ver":"1.2","news":null,"date":true,"size":false})", true,
     {{"news", ""}, {"date", ""}, {"size", ""}}},
    {"string escapes", R"({"ver":"9","content":"\u4e2d\u6587\t\"q\"\\"})", true, {{"content", QStringLiteral("中文\t\"q\"\\")}}},
    {"UTF-8 text", "{\"ver\":\"9\",\"content\":\"\xE6\x9B\xB4\xE6\x96\xB0\"}", true, {{"content", QStringLiteral("更新")}}},
    {"lower-case #$a is kept", R"({"ver":"9","content":"Line one#$aLine two"})", true, {{"content", "Line one#$aLine two"}}},
    {"admsg items, last character before each separator dropped", R"({"ver":"9","admsg":"Caption:Hello!|#0Hint:Buy.|#0"})", true,
     {{"AdMsgText[0]", "Caption:Hello!|#0Hint:Buy.|#0"}, {"AdMsg[0].Caption", "Hello"}, {"AdMsg[0].Hint", "Buy"},
      {"AdMsg[0].Link", ""}}},
    {"admsg without a caption tag is the caption whole", R"({"ver":"9","admsg2":"plain text Hint:x|#0"})", true,
     {{"AdMsg[1].Caption", "plain text Hint:x|#0"}}},
    {"admsg4 items in any order, last without separator",
     R"({"ver":"9","admsg4":"Link:http://a/|#0Caption:C!|#0Hint:H!|#0","admsg":"Caption:X |#0Link:tail"})", true,
     {{"AdMsgText[3]", "Link:http://a/|#0Caption:C!|#0Hint:H!|#0"}, {"AdMsg[3].Link", "http://a"},
      {"AdMsg[0].Caption", "X"}, {"AdMsg[0].Link", "tail"}}},
    {"install with blanks", R"({"ver":"9","install":"Tag: kit1 |#0"})", true,
     {{"InstallText", "Tag: kit1 |#0"}, {"Install.Tag", "kit1"}, {"Install.Url", ""}, {"Install.Name", "kit1.exe"}}},
    {"install full", R"({"ver":"9","install":"Tag:kit!|#0Url: http://a/b.exe !|#0Name:setup.exe!|#0"})", true,
     {{"Install.Tag", "kit"}, {"Install.Url", "http://a/b.exe"}, {"Install.Name", "setup.exe"}}},
    {"install without a tag is the tag whole", R"({"ver":"9","install":" Url:x|#0"})", true,
     {{"Install.Tag", " Url:x|#0"}, {"Install.Url", ""}, {"Install.Name", ""}}},
    {"adurl1 to adurl8 only", R"({"ver":"9","adurl1":"a1","adurl8":"a8","adurl9":"a9"})", true,
     {{"AdUrl[0]", "a1"}, {"AdUrl[7]", "a8"}, {"AdUrl[8]", ""}}},
    {"unknown members ignored", R"({"other":"x","ver":"1.2"})", true, {{"ver", "1.2"}}},
    // JSON that is not an object naming a version is not understood.
    {"null", "null", false, {}},
    {"bare number", "3", false, {}},
    {"bare string", R"("x")", false, {}},
    {"empty array", "[]", false, {}},
    {"wrapped array", "[[1,2]]", false, {}},
    {"wrapped null", "[null]", false, {}},
    {"empty object", "{}", false, {}},
    {"object without a version", R"({"date":"100","content":"x"})", false, {}},
    {"null version", R"({"ver":null})", false, {}},
    {"empty version", R"({"ver":" "})", false, {}},
    {"version as an object", R"({"ver":{"n":1}})", false, {}},
    {"later null version replaces a good one", R"({"ver":"1.2","VER":null})", false, {}},
    {"not JSON", "<html>busy</html>", false, {}},
    {"empty body", "", false, {}},
    {"bare array of two", "[1,2]", false, {}},
    {"trailing garbage", R"({"ver":"1.2"} x)", false, {}},
    {"missing value", R"({"ver":})", false, {}},
    {"trailing comma", R"({"ver":"1.2",})", false, {}},
    {"single quotes", R"({'ver':'1.2'})", false, {}},
    {"leading zero", R"({"date":012})", false, {}},
    {"raw control character in a string", "{\"content\":\"a\nb\"}", false, {}},
    {"nesting too deep", QByteArray::fromStdString(Deep(300)), false, {}},
    {"nesting within bounds", QByteArray::fromStdString(Deep(100)), true, {{"ver", "1.2"}}},
};

class ReplyTable : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTable, ReadsAsTheReplyRulesSay) {
    const ReplyCase& c = GetParam();
    TUpdateParam param;
    // A marker that makes both outcomes visible. A failed parse must keep it; a successful one
    // must clear it unless the reply names download.
    param.download = QStringLiteral("left from before");
    // The body is decoded first, as it would be off the wire, so the byte-order mark and UTF-8
    // cases go through the same decoding.
    const bool parsed = ParseUpdateReply(DecodeReplyBody(c.body), param);
    ASSERT_EQ(parsed, c.parses);
    if (!parsed) {
        // A failed parse leaves the record as it was.
        EXPECT_EQ(param.download, QStringLiteral("left from before"));
        return;
    }
    // A successful one overwrites every field, also those the reply does not name.
    if (c.allEmpty) {
        EXPECT_TRUE(AllEmpty(param));
    }
    bool namesDownload = false;
    for (const auto& [field, value] : c.expected) {
        EXPECT_EQ(Field(param, field).toStdString(), value.toStdString()) << field;
        // Records whether download was checked. If not, the check below confirms that a successful
        // parse overwrote the marker.
        namesDownload = namesDownload || field == "download";
    }
    if (!namesDownload) {
        EXPECT_EQ(param.download, QString());
    }
}

// Parameter names may hold only letters, digits and underscores, so every other character becomes
// '_': "not JSON" gives "not_JSON". The names must still differ from one another after this
// change.
INSTANTIATE_TEST_SUITE_P(Replies, ReplyTable, ::testing::ValuesIn(kReplies), [](const auto& info) {
    std::string name;
    for (const char ch : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

// The later "B" replaces the value of "b" but keeps its first name and position, so two members
// remain. The number 2 is kept as the text "2", and JsonValue finds "a" when asked for "A".
TEST(ParseJsonValues, KeepsMembersInOrderWithLaterDuplicatesReplacing) {
    TJsonValues values;
    ASSERT_TRUE(ParseJsonValues(QStringLiteral(R"({"b":"1","a":2,"B":"3"})"), values));
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0].first, QStringLiteral("b"));
    EXPECT_EQ(values[0].second, QStringLiteral("3"));
    EXPECT_EQ(values[1], qMakePair(QStringLiteral("a"), QStringLiteral("2")));
    EXPECT_EQ(JsonValue(values, QStringLiteral("A")), QStringLiteral("2"));
}

// The value runs from just after the first occurrence of the tag, matched case-sensitively, up to
// the next separator, with the one character before the separator dropped. With no separator, the
// whole rest is kept. For example, "Caption:Hello!|#0" gives "Hello".
TEST(ExtractTagValue, CutsAtTheFirstTagAndDropsTheCharacterBeforeTheSeparator) {
    struct Case {
        const char* text;
        const char* tag;
        const char* expected;
    };
    const Case cases[] = {
        {"Caption:Hello!|#0Hint:Buy.|#0", "Hint:", "Buy"},
        {"Caption:Hello", "Caption:", "Hello"},          // no separator: the whole rest
        {"Caption:|#0", "Caption:", ""},                 // nothing before the separator
        {"Caption:a|#0", "Caption:", ""},                // its one character is the dropped one
        {"caption:x|#0", "Caption:", ""},                // tags are case-sensitive
        {"Caption:one!|#0Caption:two!|#0", "Caption:", "one"},
        {"Hint:h!|#0Caption:c!|#0", "Caption:", "c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractTagValue(QString::fromUtf8(c.text), QString::fromUtf8(c.tag), QStringLiteral("|#0")),
                  QString::fromUtf8(c.expected))
            << c.text << " / " << c.tag;
    }
}

}  // namespace
