#include "tovu_core/id.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

namespace tovu_core {
namespace {

// Expected values computed independently from the byte streams.
TEST(Id, HashesParentThenKeyBytes) {
  Id root{0};
  Id a = Id::with(root, std::tuple{std::string_view(""), std::uint64_t{0}});
  EXPECT_EQ(a.value, 0xbf1821b7886d53bcULL);
  EXPECT_EQ(Id::with(root, "", std::uint64_t{0}), a);
  Id b = Id::with(root, std::tuple{std::string_view(""), std::uint64_t{1}});
  EXPECT_NE(a, b);
  EXPECT_EQ(Id::with(Id{42}, std::string("row"), std::size_t{7}).value, 0xb93c7cbc07629c0aULL);
  // A u32 writes four bytes.
  EXPECT_EQ(Id::with(Id{1}, std::uint32_t{5}).value, 0x2f76a9acd58d67c6ULL);
  // The 0xFF terminator keeps ("ab", "c") apart from ("a", "bc").
  EXPECT_NE(Id::with(root, "ab", "c"), Id::with(root, "a", "bc"));
  EXPECT_EQ(PassThroughHasher{}(a), static_cast<std::size_t>(a.value));
}

}  // namespace
}  // namespace tovu_core
