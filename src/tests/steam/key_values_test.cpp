/*
 * Checks the Steam text reader at three levels: one quoted string, one key and value on a line,
 * and a lookup by key through a whole text. The first two run tables of inputs where nullopt means
 * the input is refused. The lookup tests use small texts in which block keys, nesting and line
 * ends decide the answer.
 */
#include "steam/key_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace orvik::steam {
namespace {

using Pair = std::optional<KeyValue>;

TEST(Quoted, UnescapesAndReturnsTheRest) {
  struct Case {
    std::string_view in;
    std::optional<std::string> value;
    std::string_view rest;
  };
  // Raw literals keep backslashes as written, so the second input holds two and its value one. In
  // "abc\" the backslash takes the last quote as text, which leaves the string unclosed.
  const Case cases[] = {
      {R"("abc" tail)", "abc", " tail"},
      {R"("C:\\Games")", R"(C:\Games)", ""},
      {R"("say \"hi\"")", R"(say "hi")", ""},
      {R"("\n\t")", "nt", ""},  // no control-character escapes
      {R"("")", "", ""},
      {R"(x"abc")", std::nullopt, ""},
      {R"( "abc")", std::nullopt, ""},
      {R"("abc)", std::nullopt, ""},
      {R"("abc\")", std::nullopt, ""},
      {R"("abc\)", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    auto got = quoted(c.in);
    // Stops the test on a mismatch, so c.value is never dereferenced while empty; for refused
    // inputs, rest is not compared.
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (got) {
      EXPECT_EQ(got->text, *c.value);
      EXPECT_EQ(got->rest, c.rest);
    }
  }
}

TEST(KeyValue, ReadsTheLineForms) {
  struct Case {
    std::string_view line;
    Pair want;
  };
  // Both strings must be complete on the line; text after the second is ignored, and no space is
  // needed between them.
  const Case cases[] = {
      {"\t\"path\"\t\t\"/Volumes/Games/SteamLibrary\"",
       Pair{{"path", "/Volumes/Games/SteamLibrary"}}},
      {R"("path" "C:\\Games")", Pair{{"path", R"(C:\Games)"}}},
      {R"("a" "b" more text {)", Pair{{"a", "b"}}},
      {R"("a""b")", Pair{{"a", "b"}}},
      // Unicode white space before the key and between the strings.
      {"\xE3\x80\x80\"a\"\xC2\xA0\"b\"", Pair{{"a", "b"}}},
      {"\t\"libraryfolders\"", std::nullopt},
      {"\t\"libraryfolders\" {", std::nullopt},
      {R"("a" "unterminated)", std::nullopt},
      {R"("a" "lone backslash\)", std::nullopt},
      {R"("a" b)", std::nullopt},
      {"{", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(key_value(c.line), c.want);
  }
}

TEST(SteamValue, TakesTheFirstExactMatchAtAnyDepth) {
  const std::string text =
      "\"AppState\"\r\n"
      "{\r\n"
      "\t\"name\"\r\n"  // a block key, not a value
      "\t{\r\n"
      "\t\t\"Name\"\t\"upper\"\r\n"
      "\t\t\"name\"\t\"inner\"\r\n"
      "\t}\r\n"
      "\t\"name\"\t\"outer\"\r\n"
      "\t\"installdir\"\t\"Geometry Dash\"\r\n"
      "\t\"last\"\t\"no newline\"";
  // The bare "name" line has no value and "Name" differs in case, so the nested "inner" matches
  // first, ahead of the shallower "outer".
  EXPECT_EQ(steam_value(text, "name"), "inner");
  EXPECT_EQ(steam_value(text, "Name"), "upper");
  EXPECT_EQ(steam_value(text, "NAME"), std::nullopt);
  EXPECT_EQ(steam_value(text, "installdir"), "Geometry Dash");
  EXPECT_EQ(steam_value(text, "last"), "no newline");
  // Its brace is on the next line, so this key has no value to return.
  EXPECT_EQ(steam_value(text, "AppState"), std::nullopt);
  EXPECT_EQ(steam_value("", "name"), std::nullopt);
}

TEST(SteamValue, CarriageReturnOnlyGoesWithALineFeed) {
  // A lone carriage return does not split lines: the value after it belongs to the same line
  // and is ignored.
  EXPECT_EQ(steam_value("\"a\" \"1\"\r\"b\" \"2\"", "b"), std::nullopt);
  EXPECT_EQ(steam_value("\"a\" \"1\"\r\n\"b\" \"2\"\r\n", "b"), "2");
}

}  // namespace
}  // namespace orvik::steam
