/*
 * Generates the tables that pair one code point with others: bidi brackets and mirrored glyphs in
 * one source, canonical decompositions and compositions in another. Each table is gathered as rows
 * of three numbers, sorted, and written out next to fixed lookup code. That code searches by
 * bisection, so the sort order and the column order here are part of its contract. An error in any
 * input ends the whole run of this generator without outputs.
 */
#include <algorithm>
#include <array>
#include <set>

#include "property_tables.h"
#include "ucd.h"

namespace ucd {
namespace {

using Row = std::array<std::uint32_t, 3>;

// Rows of code points in hexadecimal; a last column of small numbers stays decimal.
void emit_rows(SourceWriter& w, const std::string& type, const std::string& name,
               const std::vector<Row>& rows, int columns, bool last_is_number = false) {
  // Rows always hold three numbers, but only the first `columns` are written. The bracket row
  // {0x28, 0x29, 0} gets all three, the last as a plain 0, while mirror rows are cut to two.
  w.raw("constexpr " + type + " " + name + "[] = {\n");
  for (const Row& r : rows) {
    std::string line = "    {";
    for (int i = 0; i < columns; ++i) {
      const bool number = last_is_number && i == columns - 1;
      line += (i ? ", " : "") + (number ? std::to_string(r[i]) : hex_literal(r[i]));
    }
    w.raw(line + "},\n");
  }
  w.raw("};\n\n");
}

// The two tables are keyed differently: decompositions by the code point taken apart, compositions
// by the pair put together.
struct Canonical {
  std::vector<Row> decompositions;  // code point, first, second (0 for a singleton)
  std::vector<Row> compositions;    // first, second, composite
};

std::expected<Canonical, std::string> canonical(Database& db) {
  auto props = db.entries("DerivedNormalizationProps.json");
  if (!props) return std::unexpected(props.error());
  // Collected first, since each decomposition below has to know whether it may also be used in
  // reverse.
  std::set<char32_t> excluded;
  for (const auto& e : **props) {
    if (e.at("property") != "Full_Composition_Exclusion") continue;
    Range r = range_of(e.at("range"));
    for (char32_t c = r.first; c <= r.last; ++c) excluded.insert(c);
  }
  auto data = db.entries("UnicodeData.json");
  if (!data) return std::unexpected(data.error());
  Canonical out;
  for (const auto& e : **data) {
    if (!e.contains("characterDecompositionMapping")) continue;
    const std::string& mapping = e["characterDecompositionMapping"].get_ref<const std::string&>();
    if (mapping.starts_with("<")) continue;  // compatibility mappings are not canonical
    char32_t cp = hex(e.at("codepoint").get_ref<const std::string&>());
    std::vector<char32_t> parts = spaced_sequence(mapping);
    // One level of a canonical mapping has one or two code points. The rows have no room for more,
    // so anything else is reported as an error.
    if (parts.empty() || parts.size() > 2)
      return std::unexpected("a canonical mapping of " + std::to_string(parts.size()));
    // U+00C5 maps to 0041 030A and gives the row {C5, 41, 30A}. U+212B maps to C5 alone and gives
    // {212B, C5, 0}, where 0 means there is no second.
    Row row{cp, parts[0], parts.size() > 1 ? parts[1] : 0};
    out.decompositions.push_back(row);
    // Only pairs can be composed again, and only when not excluded: 41 and 30A give back C5, while
    // the singleton U+212B adds nothing here.
    if (parts.size() == 2 && !excluded.contains(cp))
      out.compositions.push_back({parts[0], parts[1], cp});
  }
  // Arrays compare column by column, so this orders decompositions by code point and compositions
  // by first and then second, as the generated searches expect.
  std::sort(out.decompositions.begin(), out.decompositions.end());
  std::sort(out.compositions.begin(), out.compositions.end());
  return out;
}

}  // namespace

std::expected<std::vector<Output>, std::string> pair_outputs(Database& db) {
  std::vector<Output> outputs;
  {
    auto brackets = db.entries("BidiBrackets.json");
    if (!brackets) return std::unexpected(brackets.error());
    std::vector<Row> bracket_rows;
    for (const auto& e : **brackets) {
      const std::string& type = e.at("type").get_ref<const std::string&>();
      // The generated table knows two types, so another value is an error rather than being taken
      // for an opening bracket.
      if (type != "o" && type != "c") return std::unexpected("a bracket type " + type);
      bracket_rows.push_back({hex(e.at("codepoint").get_ref<const std::string&>()),
                              hex(e.at("bracket").get_ref<const std::string&>()),
                              type == "c" ? 1u : 0u});
    }
    // find_row in the generated code bisects by code point and needs this order.
    std::sort(bracket_rows.begin(), bracket_rows.end());

    // The mirroring file is one object from code point to mirrored code point.
    std::vector<Row> mirror_rows;
    auto mirroring = db.object("BidiMirroring.json");
    if (!mirroring) return std::unexpected(mirroring.error());
    for (const auto& [from, to] : (*mirroring)->items())
      mirror_rows.push_back({hex(from), hex(to.get_ref<const std::string&>()), 0});
    // The object's keys are text, and text order is not numeric order: "10000" sorts before
    // "2039".
    std::sort(mirror_rows.begin(), mirror_rows.end());

    SourceWriter w({"\"tovu_text/unicode/bidi_brackets.h\"",
                    "\"tovu_text/unicode/bidi_mirroring.h\"", "\"tovu_text/unicode/plane_bits.h\"",
                    "<algorithm>", "<cstdint>"});
    // The members are filled by position, so their order must match the columns of the rows built
    // above.
    w.raw(R"(namespace tovu_text::unicode {
namespace {

struct BracketRow {
  char32_t code_point;
  char32_t pair;
  std::uint8_t type;  // 0 opening, 1 closing
};

struct MirrorRow {
  char32_t code_point;
  char32_t mirrored;
};

)");
    emit_rows(w, "BracketRow", "kBidiBrackets", bracket_rows, 3, true);
    emit_rows(w, "MirrorRow", "kBidiMirroring", mirror_rows, 2);
    // The PlaneBits test is a quick first check and the search gives the final answer. find_row
    // takes the first row not below c and returns null unless it is an exact match. A partner that
    // is a surrogate or out of range is treated as no result.
    w.raw(R"(constexpr PlaneBits kMirrored =
    plane_bits(kBidiMirroring, [](const MirrorRow& r) { return r.code_point; });

template <class Row, std::size_t N>
const Row* find_row(const Row (&rows)[N], char32_t c) {
  const Row* it = std::lower_bound(rows, rows + N, c,
                                   [](const Row& r, char32_t v) { return r.code_point < v; });
  return it != rows + N && it->code_point == c ? it : nullptr;
}

bool is_char(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

std::optional<BidiBracket> BidiBracket::of(char32_t c) {
  const BracketRow* r = find_row(kBidiBrackets, c);
  if (r == nullptr || !is_char(r->pair)) return std::nullopt;
  return BidiBracket{r->pair, r->type == 1};
}

bool detail::may_mirror(char32_t c) {
  return kMirrored.may_hold(c);
}

std::optional<char32_t> plain::bidi_mirroring_glyph(char32_t c) {
  const MirrorRow* r = find_row(kBidiMirroring, c);
  if (r == nullptr || !is_char(r->mirrored)) return std::nullopt;
  return r->mirrored;
}

}  // namespace tovu_text::unicode
)");
    outputs.push_back({"toolkit/tovu_text/unicode/bidi_tables.cpp", w.text()});
  }
  {
    auto c = canonical(db);
    if (!c) return std::unexpected(c.error());
    SourceWriter w({"\"tovu_text/unicode/decomposition.h\"", "\"tovu_text/unicode/plane_bits.h\"",
                    "<algorithm>", "<cstdint>", "<iterator>"});
    // Member order follows the row layout made by canonical().
    w.raw(R"(namespace tovu_text::unicode {
namespace {

// One level of a canonical mapping; second is 0 for a singleton.
struct DecompositionRow {
  char32_t code_point;
  char32_t first;
  char32_t second;
};

struct CompositionRow {
  char32_t first;
  char32_t second;
  char32_t composite;
};

)");
    emit_rows(w, "DecompositionRow", "kCanonicalDecompositions", c->decompositions, 3);
    emit_rows(w, "CompositionRow", "kCanonicalCompositions", c->compositions, 3);
    // The same second character occurs in many pairs; the set keeps one of each, in the ascending
    // order that the generated binary search needs.
    std::set<std::uint32_t> seconds;
    for (const Row& r : c->compositions) seconds.insert(r[1]);
    w.array("char32_t", "kCompositionSeconds",
            std::vector<std::uint32_t>(seconds.begin(), seconds.end()), true);
    w.raw("\n");
    // A stored second of 0 is turned back into an empty optional. Composition compares first and
    // then second, just as the rows are sorted, so 41 with 30A finds C5, and a second that the
    // bits rule out returns before any search. Since the list of seconds is ascending, its element
    // 0 is the smallest, and anything below it is turned away at once.
    w.raw(R"(constexpr PlaneBits kDecomposed =
    plane_bits(kCanonicalDecompositions, [](const DecompositionRow& r) { return r.code_point; });
constexpr PlaneBits kSeconds = plane_bits(kCompositionSeconds, [](char32_t c) { return c; });

}  // namespace

bool detail::may_decompose(char32_t c) {
  return kDecomposed.may_hold(c);
}

bool is_composition_second(char32_t c) {
  return kSeconds.may_hold(c) && plain::is_composition_second(c);
}

std::optional<Decomposition> plain::decomposition_of(char32_t c) {
  const auto* end = std::end(kCanonicalDecompositions);
  const auto* it = std::lower_bound(
      std::begin(kCanonicalDecompositions), end, c,
      [](const DecompositionRow& r, char32_t v) { return r.code_point < v; });
  if (it == end || it->code_point != c) return std::nullopt;
  Decomposition d{it->first, std::nullopt};
  if (it->second != 0) d.second = it->second;
  return d;
}

std::optional<char32_t> canonical_composition(char32_t first, char32_t second) {
  if (!kSeconds.may_hold(second)) return std::nullopt;
  const auto* end = std::end(kCanonicalCompositions);
  const auto* it = std::lower_bound(std::begin(kCanonicalCompositions), end, first,
                                    [second](const CompositionRow& r, char32_t v) {
                                      return r.first != v ? r.first < v : r.second < second;
                                    });
  if (it == end || it->first != first || it->second != second) return std::nullopt;
  return it->composite;
}

bool plain::is_composition_second(char32_t c) {
  if (c < kCompositionSeconds[0]) return false;
  return std::binary_search(std::begin(kCompositionSeconds), std::end(kCompositionSeconds), c);
}

}  // namespace tovu_text::unicode
)");
    outputs.push_back({"toolkit/tovu_text/unicode/normalization_tables.cpp", w.text()});
  }
  return outputs;
}

}  // namespace ucd
