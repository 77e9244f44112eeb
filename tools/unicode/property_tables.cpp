/*
 * Turns ranges from the Unicode database into the C++ source of per-code-point lookup functions. A
 * property starts as an array with one number per code point, set to a default and then
 * overwritten by the ranges its file lists; for most properties the number is a position in one of
 * the name lists below. property_outputs runs the builders in turn, derives a list of conjunct
 * exceptions from the finished grapheme array, then splits the arrays into two-stage tables and
 * writes one accessor for each. The first error reported is passed up as a string, and no output
 * is returned.
 */
#include "property_tables.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "ucd.h"

namespace ucd {

// Writes the position of each entry's value name over its whole range, so with kEastAsianWidths a
// range marked "W" is filled with 5. The caller must size values to cover the largest listed code
// point, since the writes are unchecked, and must set its defaults beforehand. Later entries
// overwrite earlier ones, and on an error the ranges already processed stay written.
std::expected<void, std::string> fill_from_ranges(Database& db, const std::string& file,
                                                  const std::string& key,
                                                  const std::vector<std::string>& names,
                                                  std::vector<std::uint32_t>& values) {
  auto entries = db.entries(file);
  if (!entries) return std::unexpected(entries.error());
  for (const auto& e : **entries) {
    // Entries without the key are skipped here, which also protects the next line: operator[] on a
    // const JSON object is undefined for a missing key.
    if (!e.contains(key)) continue;
    const std::string& name = e[key].get_ref<const std::string&>();
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return std::unexpected(file + ": unknown value " + name);
    Range r = range_of(e.at("range"));
    // Both ends are inclusive; a range made from a single code point has last equal to first and
    // runs once.
    for (char32_t c = r.first; c <= r.last; ++c)
      values[c] = static_cast<std::uint32_t>(it - names.begin());
  }
  return {};
}

namespace {

// The position in this list is the number stored in the generated table and cast there to the
// GeneralCategory enum, so the order here and the order of the enumerators have to agree. The same
// holds for the other name lists and their enums.
const std::vector<std::string> kGeneralCategories = {
    "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Pc", "Pd", "Ps", "Pe",
    "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co", "Cn"};
const std::vector<std::string> kEastAsianWidths = {"N", "A", "H", "F", "Na", "W"};
const std::vector<std::string> kGraphemeBreaks = {
    "Other",   "CR",          "LF", "Control", "Extend", "ZWJ", "Regional_Indicator",
    "Prepend", "SpacingMark", "L",  "V",       "T",      "LV",  "LVT"};
// The first three repeat positions in kGraphemeBreaks (Other 0, Extend 4, ZWJ 5) and must move
// with it. The last three are extra classes numbered directly after its 14 names, 0 to 13, so
// adding a name means shifting them as well.
constexpr std::uint32_t kGraphemeOther = 0, kGraphemeExtend = 4, kGraphemeZwj = 5,
                        kExtendedPictographic = 14, kConsonant = 15, kLinker = 16;
const std::vector<std::string> kWordBreaks = {"Other",
                                              "CR",
                                              "LF",
                                              "Newline",
                                              "Extend",
                                              "ZWJ",
                                              "Regional_Indicator",
                                              "Format",
                                              "Katakana",
                                              "Hebrew_Letter",
                                              "ALetter",
                                              "Single_Quote",
                                              "Double_Quote",
                                              "MidNumLet",
                                              "MidLetter",
                                              "MidNum",
                                              "Numeric",
                                              "ExtendNumLet",
                                              "WSegSpace"};
const std::vector<std::string> kBidiClasses = {
    "L",  "R",  "AL",  "EN",  "ES",  "ET",  "AN",  "CS",  "NSM", "BN",  "B",  "S",
    "WS", "ON", "LRE", "LRO", "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"};
// "XX" at the end, position 47, is the fallback for code points the line break file does not list.
const std::vector<std::string> kLineBreaks = {
    "BK", "CR", "LF", "CM", "NL", "SG", "WJ", "ZW", "ZWJ", "GL", "SP", "B2",
    "BA", "BB", "HY", "CB", "CL", "CP", "EX", "IN", "NS",  "OP", "QU", "IS",
    "NU", "PO", "PR", "SY", "AI", "AL", "AK", "AP", "AS",  "CJ", "EB", "EM",
    "H2", "H3", "HL", "ID", "JL", "JV", "JT", "RI", "SA",  "VF", "VI", "XX"};
const std::vector<std::string> kIndicSyllabicCategories = {"Other",
                                                           "Avagraha",
                                                           "Bindu",
                                                           "Brahmi_Joining_Number",
                                                           "Cantillation_Mark",
                                                           "Consonant",
                                                           "Consonant_Dead",
                                                           "Consonant_Final",
                                                           "Consonant_Head_Letter",
                                                           "Consonant_Initial_Postfixed",
                                                           "Consonant_Killer",
                                                           "Consonant_Medial",
                                                           "Consonant_Placeholder",
                                                           "Consonant_Preceding_Repha",
                                                           "Consonant_Prefixed",
                                                           "Consonant_Subjoined",
                                                           "Consonant_Succeeding_Repha",
                                                           "Consonant_With_Stacker",
                                                           "Gemination_Mark",
                                                           "Invisible_Stacker",
                                                           "Joiner",
                                                           "Modifying_Letter",
                                                           "Non_Joiner",
                                                           "Nukta",
                                                           "Number",
                                                           "Number_Joiner",
                                                           "Pure_Killer",
                                                           "Register_Shifter",
                                                           "Reordering_Killer",
                                                           "Syllable_Modifier",
                                                           "Tone_Letter",
                                                           "Tone_Mark",
                                                           "Virama",
                                                           "Visarga",
                                                           "Vowel",
                                                           "Vowel_Dependent",
                                                           "Vowel_Independent"};

const std::vector<std::string> kJoiningTypes = {"U", "L", "R", "D", "C", "T"};

// The @missing lines of DerivedBidiClass.txt, which the JSON form of the database leaves out:
// unassigned code points of these ranges default to a right-to-left class or to ET. Explicit
// entries (including BN for noncharacters and default ignorables) override them.
struct DefaultRange {
  char32_t first, last;
  const char* bidi_class;
};
// Both ends are inclusive and the ranges do not overlap, so their order does not affect the
// result.
constexpr DefaultRange kBidiDefaults[] = {
    {0x0590, 0x05FF, "R"},    {0x0600, 0x07BF, "AL"},   {0x07C0, 0x085F, "R"},
    {0x0860, 0x08FF, "AL"},   {0x20A0, 0x20CF, "ET"},   {0xFB1D, 0xFB4F, "R"},
    {0xFB50, 0xFDCF, "AL"},   {0xFDF0, 0xFDFF, "AL"},   {0xFE70, 0xFEFF, "AL"},
    {0x10800, 0x10CFF, "R"},  {0x10D00, 0x10D3F, "AL"}, {0x10D40, 0x10EBF, "R"},
    {0x10EC0, 0x10EFF, "AL"}, {0x10F00, 0x10F2F, "R"},  {0x10F30, 0x10F6F, "AL"},
    {0x10F70, 0x10FFF, "R"},  {0x1E800, 0x1EC6F, "R"},  {0x1EC70, 0x1ECBF, "AL"},
    {0x1ECC0, 0x1ECFF, "R"},  {0x1ED00, 0x1ED4F, "AL"}, {0x1ED50, 0x1EDFF, "R"},
    {0x1EE00, 0x1EEFF, "AL"}, {0x1EF00, 0x1EFFF, "R"},
};

// A name that is not in the list yields names.size(), one past the last valid position. Callers
// passing a fixed name rely on it being present; joining_types compares against the size because
// its name comes from the data.
std::uint32_t index_of(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<std::uint32_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

std::expected<Values, std::string> general_categories(Database& db) {
  // Code points absent from the file stay "Cn", the category for unassigned ones.
  Values v(kCodePoints, index_of(kGeneralCategories, "Cn"));
  if (auto r = fill_from_ranges(db, "extracted/DerivedGeneralCategory.json", "category",
                                kGeneralCategories, v);
      !r)
    return std::unexpected(r.error());
  return v;
}

// Builds one merged class from three sources, in an order that matters: the break property first,
// then Extended_Pictographic, then the Indic conjunct values. The later passes only replace a
// value they expect to find, so an overlap that one number could not express stops the generation
// instead of silently losing a property.
std::expected<Values, std::string> grapheme_breaks(Database& db) {
  Values v(kCodePoints, kGraphemeOther);
  if (auto r = fill_from_ranges(db, "auxiliary/GraphemeBreakProperty.json", "property",
                                kGraphemeBreaks, v);
      !r)
    return std::unexpected(r.error());
  auto emoji = db.entries("emoji/emoji-data.json");
  if (!emoji) return std::unexpected(emoji.error());
  for (const auto& e : **emoji) {
    if (e.at("property") != "Extended_Pictographic") continue;
    Range r = range_of(e.at("range"));
    for (char32_t c = r.first; c <= r.last; ++c) {
      // A pictographic code point must still be Other, because the new class replaces the old one.
      // This also rejects a code point listed twice as Extended_Pictographic, since the first pass
      // over it leaves 14 there.
      if (v[c] != kGraphemeOther) return std::unexpected("an Extended_Pictographic that breaks");
      v[c] = kExtendedPictographic;
    }
  }
  auto core = db.entries("DerivedCoreProperties.json");
  if (!core) return std::unexpected(core.error());
  for (const auto& e : **core) {
    // The filter has to come before the syllabicCategory lookup: at() throws when a key is
    // missing, and only the InCB entries are required to carry that key.
    if (e.at("property") != "InCB") continue;
    const auto& value = e.at("syllabicCategory");
    // 0 serves as "nothing to merge" here; it cannot be confused with a real result, as the two
    // merged classes are 15 and 16.
    std::uint32_t merged = value == "Consonant" ? kConsonant : value == "Linker" ? kLinker : 0;
    if (merged == 0) continue;  // InCB=Extend characters stay Extend or ZWJ
    // A conjunct consonant has no break class of its own, whereas a linker is an Extend character.
    // Once a linker is stored as 16, code reading the merged class has to treat it as Extend too.
    std::uint32_t expected = merged == kConsonant ? kGraphemeOther : kGraphemeExtend;
    Range r = range_of(e.at("range"));
    for (char32_t c = r.first; c <= r.last; ++c) {
      if (v[c] != expected) return std::unexpected("an Indic_Conjunct_Break value out of place");
      v[c] = merged;
    }
  }
  return v;
}

// Extend and ZWJ characters whose Indic_Conjunct_Break is None: they end a conjunct
// sequence (rule GB9c), which their merged class cannot tell.
std::expected<std::vector<char32_t>, std::string> outside_conjuncts(Database& db,
                                                                    const Values& grapheme) {
  std::vector<bool> in_conjuncts(kCodePoints, false);
  auto core = db.entries("DerivedCoreProperties.json");
  if (!core) return std::unexpected(core.error());
  for (const auto& e : **core) {
    // Consonants are left out because they were Other before merging and so can never be Extend or
    // ZWJ; the remaining InCB values mark characters that may stand inside a conjunct.
    if (e.at("property") != "InCB" || e.at("syllabicCategory") == "Consonant") continue;
    Range r = range_of(e.at("range"));
    for (char32_t c = r.first; c <= r.last; ++c) in_conjuncts[c] = true;
  }
  std::vector<char32_t> out;
  // Walking upwards gives the list in ascending order without duplicates, which the generated
  // switch needs, as a repeated case label would not compile.
  for (char32_t c = 0; c < kCodePoints; ++c) {
    if ((grapheme[c] == kGraphemeExtend || grapheme[c] == kGraphemeZwj) && !in_conjuncts[c]) {
      out.push_back(c);
    }
  }
  return out;
}

// Applies three layers, each overriding the one before: "L" everywhere, then the range defaults,
// then the explicit entries. An unlisted 0x05FF thus ends as "R", while a listed code point in the
// same range takes the class from the file.
std::expected<Values, std::string> bidi_classes(Database& db) {
  Values v(kCodePoints, index_of(kBidiClasses, "L"));
  for (const DefaultRange& d : kBidiDefaults)
    for (char32_t c = d.first; c <= d.last; ++c) v[c] = index_of(kBidiClasses, d.bidi_class);
  if (auto r = fill_from_ranges(db, "extracted/DerivedBidiClass.json", "class", kBidiClasses, v);
      !r)
    return std::unexpected(r.error());
  return v;
}

// Joining_Type: the derived file where it lists a code point, ArabicShaping where it does not;
// unlisted Mn, Me and Cf characters are transparent and all others non-joining.
std::expected<Values, std::string> joining_types(Database& db, const Values& general) {
  // Lies outside the valid positions 0 to 5, so "not listed" stays distinct from an explicit "U",
  // which is 0.
  constexpr std::uint32_t kUnlisted = 0xFF;
  Values v(kCodePoints, kUnlisted);
  if (auto r = fill_from_ranges(db, "extracted/DerivedJoiningType.json", "type", kJoiningTypes, v);
      !r)
    return std::unexpected(r.error());
  auto shaping = db.entries("ArabicShaping.json");
  if (!shaping) return std::unexpected(shaping.error());
  for (const auto& e : **shaping) {
    char32_t c = hex(e.at("codepoint").get_ref<const std::string&>());
    std::uint32_t type = index_of(kJoiningTypes, e.at("type").get<std::string>());
    // index_of reports an unknown name as the list size; without this test the value 6 would go
    // into the table.
    if (type == kJoiningTypes.size()) return std::unexpected("ArabicShaping: unknown joining type");
    // Fills a gap first and compares afterwards, so the next line fails only when the derived file
    // gave another type. If it says "D" (3) and ArabicShaping says "R" (2), the 3 is kept here and
    // the comparison reports the conflict.
    if (v[c] == kUnlisted) v[c] = type;
    if (v[c] != type) return std::unexpected("ArabicShaping and DerivedJoiningType differ");
  }
  const std::uint32_t mn = index_of(kGeneralCategories, "Mn"),
                      me = index_of(kGeneralCategories, "Me"),
                      cf = index_of(kGeneralCategories, "Cf");
  // Runs last, because the general category may decide only for code points that neither file
  // listed. Afterwards no kUnlisted marker is left.
  for (char32_t c = 0; c < kCodePoints; ++c) {
    if (v[c] != kUnlisted) continue;
    bool transparent = general[c] == mn || general[c] == me || general[c] == cf;
    v[c] = index_of(kJoiningTypes, transparent ? "T" : "U");
  }
  return v;
}

// Stores the class number itself, not a position in a name list; unlisted code points keep class
// 0.
std::expected<Values, std::string> combining_classes(Database& db) {
  Values v(kCodePoints, 0);
  auto entries = db.entries("extracted/DerivedCombiningClass.json");
  if (!entries) return std::unexpected(entries.error());
  for (const auto& e : **entries) {
    std::uint32_t ccc = std::stoul(e.at("combiningClass").get<std::string>());
    // The generated accessor returns std::uint8_t, so a larger number would be cut off by its
    // cast.
    if (ccc > 255) return std::unexpected("a combining class above 255");
    Range r = range_of(e.at("range"));
    for (char32_t c = r.first; c <= r.last; ++c) v[c] = ccc;
  }
  return v;
}

std::expected<Values, std::string> simple_property(Database& db, const std::string& file,
                                                   const std::string& key,
                                                   const std::vector<std::string>& names,
                                                   const std::string& fallback) {
  // The fallback must be one of names; otherwise unlisted code points would get a number past the
  // end of the list.
  Values v(kCodePoints, index_of(names, fallback));
  if (auto r = fill_from_ranges(db, file, key, names, v); !r) return std::unexpected(r.error());
  return v;
}

// One finished property on its way to the writer. The name becomes the prefix of the generated
// arrays, so "WordBreak" leads to kWordBreakIndex and kWordBreakBlocks.
struct Table {
  std::string name;      // kGeneralCategory...
  std::string function;  // general_category_of
  std::string type;      // GeneralCategory, or std::uint8_t
  // Must be 256 or 128: the accessor is written with a shift of 8 for 256 and of 7 for anything
  // else.
  std::size_t block_size;
  Values values;
};

// Copied verbatim into the generated file. With a shift of 8, 0x0301 reads index[3] and then entry
// 1 of that block. Input above 0x10FFFF is clamped and gets the value of the last code point, so
// the index is not read past its end. Block is a template parameter because the element type of
// the blocks can differ between tables.
constexpr const char* kLookup =
    R"(// Two-stage lookup: the block number of c's block, then c's entry in that block.
template <unsigned kShift, class Block>
inline unsigned look_up(const std::uint16_t* index, const Block* blocks, char32_t c) {
  if (c > 0x10FFFF) c = 0x10FFFF;
  return blocks[(unsigned{index[c >> kShift]} << kShift) | (c & ((1u << kShift) - 1))];
}

)";

// The longest label, for 0x10FFFF, takes 19 characters plus the terminator, well within the
// buffer.
std::string fmt_case(char32_t c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "    case 0x%04X:\n", static_cast<unsigned>(c));
  return buf;
}

}  // namespace

// Computes the tables before any text is written, so a data error returns early without a
// half-built file. The arrays are kept until the end because the grapheme one is needed again for
// the conjunct exceptions.
std::expected<std::vector<Output>, std::string> property_outputs(Database& db) {
  struct Spec {
    std::string name, function, type;
    std::size_t block_size;
    // Deferred so that the loop below can stop at the first failing property; the lambdas hold db
    // by reference and are run while it is still in scope.
    std::function<std::expected<Values, std::string>()> make;
  };
  const Spec specs[] = {
      {"GeneralCategory", "general_category_of", "GeneralCategory", 256,
       [&] { return general_categories(db); }},
      {"EastAsianWidth", "east_asian_width_of", "EastAsianWidth", 256,
       [&] { return simple_property(db, "EastAsianWidth.json", "width", kEastAsianWidths, "N"); }},
      {"GraphemeClusterBreak", "grapheme_cluster_break_of", "GraphemeClusterBreak", 256,
       [&] { return grapheme_breaks(db); }},
      {"WordBreak", "word_break_of", "WordBreak", 256,
       [&] {
         return simple_property(db, "auxiliary/WordBreakProperty.json", "property", kWordBreaks,
                                "Other");
       }},
      {"BidiClass", "bidi_class_of", "BidiClass", 256, [&] { return bidi_classes(db); }},
      {"CombiningClass", "canonical_combining_class_of", "std::uint8_t", 256,
       [&] { return combining_classes(db); }},
      {"IndicSyllabicCategory", "indic_syllabic_category_of", "IndicSyllabicCategory", 256,
       [&] {
         return simple_property(db, "IndicSyllabicCategory.json", "syllabicCategory",
                                kIndicSyllabicCategories, "Other");
       }},
      {"JoiningType", "joining_type_of", "JoiningType", 256,
       [&]() -> std::expected<Values, std::string> {
         // Joining types need the category of unlisted code points, so the categories are built
         // again here rather than taken from the table of the first spec.
         auto general = general_categories(db);
         if (!general) return std::unexpected(general.error());
         return joining_types(db, *general);
       }},
      {"LineBreak", "line_break_class_of", "LineBreakClass", 128,
       [&] {
         return simple_property(db, "LineBreak.json", "lineBreakProperty", kLineBreaks, "XX");
       }},
  };
  std::vector<Table> tables;
  for (const Spec& spec : specs) {
    auto values = spec.make();
    if (!values) return std::unexpected(values.error());
    // Moves the array, which has 0x110000 elements, instead of copying it.
    tables.push_back({spec.name, spec.function, spec.type, spec.block_size, std::move(*values)});
  }
  // The result is dereferenced without a test, so a spec with exactly this name must stay in the
  // list above.
  auto grapheme = std::find_if(tables.begin(), tables.end(),
                               [](const Table& t) { return t.name == "GraphemeClusterBreak"; });
  auto outside = outside_conjuncts(db, grapheme->values);
  if (!outside) return std::unexpected(outside.error());

  SourceWriter w({"\"tovu_text/unicode/line_break_class.h\"", "\"tovu_text/unicode/properties.h\"",
                  "<cstdint>"});
  w.raw("namespace tovu_text::unicode {\nnamespace {\n\n");
  w.raw(kLookup);
  for (const Table& t : tables) {
    w.raw("// " + t.function + ": " + std::to_string(t.block_size) + " code points per block.\n");
    // The index type is fixed to std::uint16_t because look_up takes a pointer to that type;
    // letting the writer choose the smallest type could produce an array that does not match.
    w.two_stage_table("k" + t.name, two_stage(t.values, t.block_size), "std::uint16_t");
    w.raw("\n");
  }
  w.raw("}  // namespace\n");
  for (const Table& t : tables) {
    // The shift is the base-2 logarithm of the block size: 1 << 8 is 256 and 1 << 7 is 128.
    int shift = t.block_size == 256 ? 8 : 7;
    std::string call =
        "look_up<" + std::to_string(shift) + ">(k" + t.name + "Index, k" + t.name + "Blocks, c)";
    w.raw("\n" + t.type + " " + t.function + "(char32_t c) {\n  return static_cast<" + t.type +
          ">(" + call + ");\n}\n");
  }
  // With no exceptions the switch would have no case labels and its "return true" could not be
  // reached, so a plain function is written instead.
  if (outside->empty()) {
    w.raw("\nbool is_outside_conjuncts(char32_t) {\n  return false;\n}\n");
  } else {
    w.raw("\nbool is_outside_conjuncts(char32_t c) {\n  switch (c) {\n");
    // The labels are stacked without statements between them and share the single "return true"
    // that follows.
    for (char32_t c : *outside) w.raw(fmt_case(c));
    w.raw("      return true;\n    default:\n      return false;\n  }\n}\n");
  }
  w.raw("\n}  // namespace tovu_text::unicode\n");
  return std::vector<Output>{{"toolkit/tovu_text/unicode/property_tables.cpp", w.text()}};
}

}  // namespace ucd
