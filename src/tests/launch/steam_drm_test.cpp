#include "launch/steam_drm.h"

#include <gtest/gtest.h>

#include <string>

#include "../steam/temp_tree.h"

namespace orvik::launch {
namespace {

using orvik::fixtures::TempTree;

void put16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// A minimal PE image header: MZ stub, "PE\0\0" at pe, an optional header of opt bytes and a
// section table with the given 8-byte names.
std::string pe_image(const std::vector<std::string>& names, std::size_t pe = 0x80,
                     std::uint16_t opt = 0xE0, std::size_t size = 1024) {
  std::string b(size, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  put32(b, 60, static_cast<std::uint32_t>(pe));
  b.replace(pe, 4, std::string("PE\0\0", 4));
  put16(b, pe + 6, static_cast<std::uint16_t>(names.size()));
  put16(b, pe + 20, opt);
  std::size_t table = pe + 24 + opt;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string name = names[i];
    name.resize(8, '\0');
    if (table + 40 * i + 8 <= b.size()) b.replace(table + 40 * i, 8, name);
  }
  return b;
}

TEST(SteamDrm, BindSectionByteForByte) {
  struct Case {
    std::string_view name;
    std::string image;
    bool drm;
  };
  const std::size_t table = 0x80 + 24 + 0xE0;
  // The last name starts inside the first 4096 bytes but ends after them.
  std::string straddling =
      pe_image({".text"}, 0x80, static_cast<std::uint16_t>(4096 - 4 - 0x80 - 24 - 40), 8192);
  put16(straddling, 0x80 + 6, 2);
  straddling.replace(4092, 8, std::string(".bind\0\0\0", 8));
  const Case cases[] = {
      {"last of three", pe_image({".text", ".rdata", ".bind"}), true},
      {"first", pe_image({".bind", ".text"}), true},
      {"capitals", pe_image({".text", ".BIND"}), false},
      {"non-zero after the name", pe_image({".text", std::string(".bind\0\0x", 8)}), false},
      {"no bind", pe_image({".text", ".data"}), false},
      {"no sections", pe_image({}), false},
      {"ends with the table", pe_image({".bind"}).substr(0, table + 8), true},
      {"name cut short", pe_image({".bind"}).substr(0, table + 7), false},
      {"table beyond 4096 bytes", pe_image({".bind"}, 0x80, 4000, 8192), false},
      {"header beyond 4096 bytes", pe_image({".bind"}, 4096, 0xE0, 8192), false},
      {"last name straddles 4096", straddling, false},
      {"shorter than 64 bytes", pe_image({".bind"}).substr(0, 63), false},
      {"not MZ", "ZM" + pe_image({".bind"}).substr(2), false},
      {"empty", "", false},
  };
  TempTree t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(has_steam_drm(t.write("game.exe", c.image)), c.drm);
  }
  // More sections claimed than fit: no names at all, even though .bind fits.
  std::string many = pe_image({".bind", ".text"});
  put16(many, 0x80 + 6, 60000);
  EXPECT_FALSE(has_steam_drm(t.write("game.exe", many)));
  // Broken PE headers.
  std::string not_pe = pe_image({".bind"});
  not_pe[0x80 + 3] = 'x';
  EXPECT_FALSE(has_steam_drm(t.write("game.exe", not_pe)));
  for (std::uint32_t pe_at : {1021u, 0xFFFFFFFEu}) {
    std::string b = pe_image({".bind"});
    put32(b, 60, pe_at);
    EXPECT_FALSE(has_steam_drm(t.write("game.exe", b))) << pe_at;
  }
  // The signature fits but the section count and optional header size do not.
  std::string cut = pe_image({".bind"});
  put32(cut, 60, 1016);
  cut.replace(1016, 8, std::string("PE\0\0\x01\0\0\0", 8));
  EXPECT_FALSE(has_steam_drm(t.write("game.exe", cut)));
  EXPECT_FALSE(has_steam_drm(t / "missing.exe"));
  EXPECT_FALSE(has_steam_drm(t.root()));
}

TEST(SectionNames, WholeTableOrNothing) {
  std::vector<unsigned char> bytes(100, 0);
  bytes[10] = 'a';
  bytes[50] = 'b';
  auto names = section_names(bytes, 10, 2);
  ASSERT_TRUE(names);
  ASSERT_EQ(names->size(), 2u);
  EXPECT_EQ((*names)[0][0], 'a');
  EXPECT_EQ((*names)[1][0], 'b');
  EXPECT_TRUE(section_names(bytes, 52, 2));  // the second name ends at byte 100
  EXPECT_FALSE(section_names(bytes, 53, 2));
  EXPECT_FALSE(section_names(bytes, 1000, 1));
  EXPECT_FALSE(section_names(bytes, UINT64_MAX - 3, 1));
  EXPECT_FALSE(section_names(bytes, UINT64_MAX - 3, 2));  // the table's end wraps around
  EXPECT_TRUE(section_names(bytes, 1000, 0));
}

}  // namespace
}  // namespace orvik::launch
