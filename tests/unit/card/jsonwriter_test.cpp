/*
 * Drives the JSON writer over a string stream and compares the whole text, so indentation, commas
 * and line breaks count as much as the values. Begin and End calls must pair up, while Object
 * opens and closes around the function it is given.
 */
#include "tools/jsonwriter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

TEST(JsonWriter, NestsObjectsOneMemberALineAndKeepsValueArraysOnOneLine) {
    std::ostringstream out;
    tools::JsonWriter json(out);
    json.BeginObject();
    json.Field("n", 544);
    json.Object("inner", [&] {
        json.Field("u", std::uint16_t{65535});
        json.Field("flag", true);
        json.Object("empty", [] {});
    });
    // Hexadecimal is for the reader here; the output is decimal, 0x6E000 becoming 450560.
    json.ValueArray("list", std::vector<std::uint32_t>{1, 0x6E000, 3});
    json.ValueArray("none", std::vector<int>{});
    json.EndObject();
    // Finish adds the last newline. The other tests leave it out, and their expected text ends at
    // the bracket.
    json.Finish();
    EXPECT_EQ(out.str(), "{\n"
                         "  \"n\": 544,\n"
                         "  \"inner\": {\n"
                         "    \"u\": 65535,\n"
                         "    \"flag\": true,\n"
                         "    \"empty\": {}\n"
                         "  },\n"
                         "  \"list\": [1, 450560, 3],\n"
                         "  \"none\": []\n"
                         "}\n");
}

TEST(JsonWriter, PutsObjectsInAnArrayOnLinesOfTheirOwn) {
    std::ostringstream out;
    tools::JsonWriter json(out);
    json.BeginArray();
    json.Value(1);
    json.BeginObject();
    json.Field("k", "v");
    json.EndObject();
    // After an object the next value starts a new line, unlike a number at the head of the array.
    json.Null();
    json.EndArray();
    EXPECT_EQ(out.str(), "[1,\n  {\n    \"k\": \"v\"\n  },\n  null\n]");
}

TEST(JsonWriter, EscapesQuotesBackslashesAndControlCharacters) {
    std::ostringstream out;
    tools::JsonWriter json(out);
    json.BeginObject();
    json.Field("a\"b", std::string("C:\\SB16\\x.sbk\n\t\x01\xAE"));
    json.EndObject();
    EXPECT_EQ(out.str(), "{\n  \"a\\\"b\": \"C:\\\\SB16\\\\x.sbk\\n\\t\\u0001\xAE\"\n}");
}

} // namespace
