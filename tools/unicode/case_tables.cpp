/*
 * Generates two C++ sources from the Unicode database: a white-space range table with its test,
 * and full upper and lower case tables with their lookups. Simple case mappings are loaded first
 * and then overridden by the unconditional special ones, giving one sequence per code point. Equal
 * sequences are pooled under a number, and the code points reach those numbers through a two-stage
 * table. The generated lookup is fixed text here, so its block size and entry layout must agree
 * with what the emitting code writes.
 */
#include "case_tables.h"

#include <map>

#include "ucd.h"

namespace ucd {
namespace {

using Mapping = std::vector<char32_t>;
// Per code point; an empty mapping means the character maps to itself.
using CaseMap = std::vector<Mapping>;

// Both maps have a slot for every code point and are indexed by it directly.
struct FullCase {
  CaseMap upper = CaseMap(kCodePoints);
  CaseMap lower = CaseMap(kCodePoints);
};

std::expected<FullCase, std::string> load_full_case(Database& db) {
  FullCase fc;
  auto data = db.entries("UnicodeData.json");
  if (!data) return std::unexpected(data.error());
  for (const auto& e : **data) {
    char32_t cp = hex(e.at("codepoint").get_ref<const std::string&>());
    if (e.contains("upper")) fc.upper[cp] = {hex(e["upper"].get_ref<const std::string&>())};
    if (e.contains("lower")) fc.lower[cp] = {hex(e["lower"].get_ref<const std::string&>())};
  }
  // Must come after the simple mappings, because it replaces them. U+00DF has no simple upper case
  // but gets the two-character sequence 0053 0053 here.
  auto special = db.entries("SpecialCasing.json");
  if (!special) return std::unexpected(special.error());
  for (const auto& e : **special) {
    if (e.contains("conditions")) continue;  // language- or context-dependent
    char32_t cp = hex(e.at("codepoint").get_ref<const std::string&>());
    fc.upper[cp] = sequence_of(e.at("upperSequence"));
    fc.lower[cp] = sequence_of(e.at("lowerSequence"));
  }
  for (CaseMap* m : {&fc.upper, &fc.lower}) {
    for (char32_t cp = 0; cp <= kMaxCodePoint; ++cp) {
      Mapping& seq = (*m)[cp];
      // An entry of the generated table has room for three code points.
      if (seq.size() > 3) return std::unexpected("a case mapping longer than three characters");
      // A character listed as its own mapping is stored as empty, so it shares entry 0 with all
      // the unmapped ones instead of adding an entry.
      if (seq.size() == 1 && seq[0] == cp) seq.clear();
    }
  }
  return fc;
}

// Must equal kBlock in the lookup text below; with different sizes the generated code would read
// the wrong slots.
constexpr std::size_t kCaseBlock = 128;

// Emits k<name>Index, k<name>Blocks and k<name>Mappings for one mapping.
void emit_case_map(SourceWriter& w, const std::string& name, const CaseMap& map) {
  // The empty mapping is given number 0 up front, so entry 0 has length 0, which the lookup takes
  // as "maps to itself".
  std::map<Mapping, std::uint32_t> numbers{{Mapping{}, 0}};
  std::vector<const Mapping*> ordered{&numbers.begin()->first};
  std::vector<std::uint32_t> per_cp(kCodePoints);
  for (std::size_t cp = 0; cp < kCodePoints; ++cp) {
    // A sequence seen for the first time gets the next free number, which is also its place in
    // `ordered`; a known one keeps its number. U+01C5 and U+01C6 both have upper case U+01C4 and
    // so share an entry. The pointers in `ordered` stay valid because std::map does not move its
    // keys on insertion.
    auto [it, fresh] = numbers.emplace(map[cp], static_cast<std::uint32_t>(numbers.size()));
    if (fresh) ordered.push_back(&it->first);
    per_cp[cp] = it->second;
  }
  w.two_stage_table("k" + name, two_stage(per_cp, kCaseBlock));
  w.raw("constexpr CaseMapping k" + name + "Mappings[] = {\n");
  for (const Mapping* m : ordered) {
    // Writes the length and then the code points; places left out of the braces are zero in the
    // generated array.
    std::string line = "    {" + std::to_string(m->size()) + ", {";
    for (std::size_t i = 0; i < m->size(); ++i)
      line += (i ? ", " : "") + hex_literal(static_cast<std::uint32_t>((*m)[i]));
    w.raw(line + "}},\n");
  }
  w.raw("};\n\n");
}

// Copied as it stands into the generated source. For U+00DF, 223 is block 1, place 95, so the
// mapping number is blocks[index[1] * 128 + 95]. The result is how many code points were written
// to out, from 1 to 3; an unmapped character or a value above 0x10FFFF comes back unchanged with
// length 1.
constexpr const char* kCaseLookup = R"(struct CaseMapping {
  std::uint8_t length;
  char32_t code_points[3];
};

template <class Index, class Block>
int map_case(const Index* index, const Block* blocks, const CaseMapping* mappings, char32_t c,
             char32_t out[3]) {
  constexpr char32_t kBlock = 128;
  if (c <= 0x10FFFF) {
    const CaseMapping& m = mappings[blocks[index[c / kBlock] * kBlock + c % kBlock]];
    if (m.length != 0) {
      for (int i = 0; i < m.length; ++i) out[i] = m.code_points[i];
      return m.length;
    }
  }
  out[0] = c;
  return 1;
}

)";

std::expected<std::vector<Range>, std::string> white_space(Database& db) {
  auto props = db.entries("PropList.json");
  if (!props) return std::unexpected(props.error());
  std::vector<Range> ranges;
  for (const auto& e : **props) {
    if (e.at("property") != "White_Space") continue;
    Range r = range_of(e.at("range"));
    // Joins a range to the one before it when they touch, so 2028 and 2029 become one row. Only
    // the last range is compared, so touching entries are joined only if they follow each other in
    // the file.
    if (!ranges.empty() && ranges.back().last + 1 == r.first)
      ranges.back().last = r.last;
    else
      ranges.push_back(r);
  }
  return ranges;
}

}  // namespace

// Both inputs are loaded before any text is made, so an error from either returns no outputs at
// all.
std::expected<std::vector<Output>, std::string> case_outputs(Database& db) {
  auto fc = load_full_case(db);
  if (!fc) return std::unexpected(fc.error());
  auto ws = white_space(db);
  if (!ws) return std::unexpected(ws.error());

  std::vector<Output> outputs;
  {
    SourceWriter w({"\"format/unicode.h\""});
    w.raw("namespace orvik::format {\nnamespace {\n\n");
    w.raw("constexpr char32_t kWhiteSpace[][2] = {\n");
    for (const Range& r : *ws)
      w.raw("    {" + hex_literal(r.first) + ", " + hex_literal(r.last) + "},\n");
    w.raw("};\n\n");
    w.raw(R"(}  // namespace

bool is_white_space(char32_t c) {
  for (const auto& r : kWhiteSpace)
    if (c >= r[0] && c <= r[1]) return true;
  return false;
}

}  // namespace orvik::format
)");
    outputs.push_back({"src/format/unicode_tables.cpp", w.text()});
  }
  {
    SourceWriter w({"\"common/unicode_case.h\"", "<cstdint>"});
    w.raw("namespace common {\nnamespace {\n\n");
    // Goes ahead of the tables, which are arrays of the CaseMapping type it declares.
    w.raw(kCaseLookup);
    emit_case_map(w, "Upper", fc->upper);
    emit_case_map(w, "Lower", fc->lower);
    w.raw(R"(}  // namespace

int to_upper_full(char32_t c, char32_t out[3]) {
  return map_case(kUpperIndex, kUpperBlocks, kUpperMappings, c, out);
}

int to_lower_full(char32_t c, char32_t out[3]) {
  return map_case(kLowerIndex, kLowerBlocks, kLowerMappings, c, out);
}

}  // namespace common
)");
    outputs.push_back({"common/unicode_case_tables.cpp", w.text()});
  }
  return outputs;
}

}  // namespace ucd
