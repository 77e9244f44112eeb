/*
 * Checks which texts InstanceName::from_str takes as a name and the reason it gives for the
 * others. rejection returns the whole message, and reason cuts off the part that quotes the name,
 * so the tables list just the reasons. Accepted names must come back unchanged, except for bytes
 * that aren't UTF-8.
 */
#include "instance_name.h"

#include <gtest/gtest.h>

namespace orvik {
namespace {

std::string rejection(std::string_view text) {
  auto name = InstanceName::from_str(text);
  EXPECT_FALSE(name.has_value()) << text;
  return name ? std::string() : name.error();
}

std::string reason(std::string_view text) {
  std::string prefix = fmt::format("\"{}\" can't be an instance name: ", text);
  std::string message = rejection(text);
  EXPECT_TRUE(message.starts_with(prefix)) << message;
  // The min keeps substr from throwing when the message is shorter than the prefix, as with the
  // empty string for an accepted name.
  return message.substr(std::min(prefix.size(), message.size()));
}

TEST(InstanceName, AcceptsExactlyAsTyped) {
  // Near misses of the reserved names pass: CONSOLE, COM10 and LPT0. A no-break space at the end
  // isn't taken for a space.
  for (std::string_view ok : {"a", "Geometry Dash", "a.b c", "CONSOLE", "COM10", "LPT0", "my con",
                              "(2)", "Ünïcødé 名前 🎮", "x\u00A0"}) {
    auto name = InstanceName::from_str(ok);
    ASSERT_TRUE(name.has_value()) << ok << ": " << name.error();
    EXPECT_EQ(name->as_str(), ok);
    EXPECT_EQ(fmt::format("{}", *name), ok);
  }
}

TEST(InstanceName, CountsCharactersNotBytes) {
  EXPECT_TRUE(InstanceName::from_str(std::string(64, 'a')).has_value());
  std::string two_byte;
  // é is two bytes in UTF-8, so this name has 128 bytes but 64 characters.
  for (int i = 0; i < 64; ++i) two_byte += "é";
  EXPECT_TRUE(InstanceName::from_str(two_byte).has_value());
  EXPECT_EQ(reason(std::string(65, 'a')), "max 64 characters");
  EXPECT_EQ(reason(two_byte + "é"), "max 64 characters");
}

TEST(InstanceName, RejectionReasonsInCheckOrder) {
  // The empty name's message has no quoted prefix, so reason can't be used here.
  EXPECT_EQ(rejection(""), "name can't be empty");
  struct Case {
    std::string_view name;
    std::string_view reason;
  };
  // Where a name breaks several rules, the order shows: "a\t:b" is refused for its colon, and "
  // .x\n" for its control character. Reserved names match in any case and up to the first dot, so
  // "aux.a.b" is refused.
  for (const Case& c : {
           Case{"a\"b", "can't contain \""},
           Case{"a*", "can't contain *"},
           Case{"a/b", "can't contain /"},
           Case{"a:b", "can't contain :"},
           Case{"<", "can't contain <"},
           Case{">", "can't contain >"},
           Case{"?", "can't contain ?"},
           Case{"a\\b", "can't contain \\"},
           Case{"a|b", "can't contain |"},
           Case{"a|b*c", "can't contain |"},
           Case{"a\t:b", "can't contain :"},
           Case{"a\tb", "no control characters"},
           Case{"a\x7f", "no control characters"},
           Case{"a\u0085b", "no control characters"},
           Case{" .x\n", "no control characters"},
           Case{".hidden", "can't start or end with a space or dot"},
           Case{"trailing.", "can't start or end with a space or dot"},
           Case{" lead", "can't start or end with a space or dot"},
           Case{"con", "reserved name on windows"},
           Case{"Con.txt", "reserved name on windows"},
           Case{"lpt9.backup", "reserved name on windows"},
           Case{"NUL", "reserved name on windows"},
           Case{"aux.a.b", "reserved name on windows"},
       }) {
    EXPECT_EQ(reason(c.name), c.reason) << c.name;
  }
}

TEST(InstanceName, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  // Split in two because a hex escape takes in following hex digits, and b is one.
  auto name = InstanceName::from_str(
      "a\xff"
      "b");
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->as_str(), "a\uFFFDb");
}

}  // namespace
}  // namespace orvik
