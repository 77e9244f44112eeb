/*
 * Generates the header and source for the Script property and its extensions. Script names from
 * the database are first given fixed numbers, and these numbers are used throughout: as enumerator
 * values, in the per-code-point table, and as members of the extension sets. Equal extension sets
 * are stored once and referred to by number from a sorted list of ranges, which the generated
 * lookup searches by bisection. Both outputs come from the same numbering, so they have to be
 * regenerated together.
 */
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "property_tables.h"
#include "ucd.h"

namespace ucd {
namespace {

// The three members describe one numbering: for script i, long_names[i] and tags[i] belong
// together and by_tag[tags[i]] is i.
struct ScriptNames {
  std::vector<std::string> long_names;  // by value
  std::vector<std::string> tags;        // ISO 15924, by value
  std::map<std::string, std::uint32_t> by_tag;
};

// Unknown, Common, Inherited, then every script that has characters, by long name.
std::expected<ScriptNames, std::string> script_names(Database& db) {
  auto scripts = db.entries("Scripts.json");
  if (!scripts) return std::unexpected(scripts.error());
  // The set removes repeats and sorts the names, which makes the numbering independent of the
  // order of the file. A newly used script therefore shifts the numbers of those sorted after it.
  std::set<std::string> used;
  for (const auto& e : **scripts) used.insert(e.at("script").get<std::string>());
  // These two are removed because they are placed by hand at 1 and 2; left in, they would appear
  // twice.
  used.erase("Common");
  used.erase("Inherited");
  ScriptNames n;
  n.long_names = {"Unknown", "Common", "Inherited"};
  n.long_names.insert(n.long_names.end(), used.begin(), used.end());

  auto aliases = db.entries("PropertyValueAliases.json");
  if (!aliases) return std::unexpected(aliases.error());
  std::map<std::string, std::string> tag_of;
  for (const auto& e : **aliases)
    if (e.at("property") == "sc")
      tag_of[e.at("longName").get<std::string>()] = e.at("shortName").get<std::string>();
  for (const auto& name : n.long_names) {
    auto it = tag_of.find(name);
    // ScriptExtensions is read by tag, and the generated script_tag promises four letters, so a
    // missing or odd tag ends the run.
    if (it == tag_of.end() || it->second.size() != 4)
      return std::unexpected("no four-letter tag for script " + name);
    // Must precede the push_back: the size before it is the position this tag is about to take.
    n.by_tag[it->second] = static_cast<std::uint32_t>(n.tags.size());
    n.tags.push_back(it->second);
  }
  return n;
}

// Drops underscores to form the enumerator, so "Old_Italic" becomes "OldItalic".
std::string enumerator(const std::string& long_name) {
  std::string s;
  for (char ch : long_name)
    if (ch != '_') s += ch;
  return s;
}

}  // namespace

std::expected<std::vector<Output>, std::string> script_outputs(Database& db) {
  auto names = script_names(db);
  if (!names) return std::unexpected(names.error());
  const std::size_t count = names->long_names.size();
  // 0 is the position of "Unknown", which code points absent from Scripts.json keep.
  Values values(kCodePoints, 0);
  if (auto r = fill_from_ranges(db, "Scripts.json", "script", names->long_names, values); !r)
    return std::unexpected(r.error());

  auto ext = db.entries("ScriptExtensions.json");
  if (!ext) return std::unexpected(ext.error());
  struct ExtRange {
    Range range;
    std::uint32_t set;
  };
  std::vector<ExtRange> ranges;
  std::map<std::vector<std::uint32_t>, std::uint32_t> sets;
  // Points at the keys inside sets, in order of their numbers. This works because std::map keeps
  // its elements in place when more are inserted.
  std::vector<const std::vector<std::uint32_t>*> set_order;
  for (const auto& e : **ext) {
    std::istringstream in(e.at("extension").get<std::string>());
    std::vector<std::uint32_t> members;
    std::string tag;
    while (in >> tag) {
      auto it = names->by_tag.find(tag);
      if (it == names->by_tag.end()) return std::unexpected("unknown script tag " + tag);
      members.push_back(it->second);
    }
    // Sorting makes the list canonical, so "Latn Grek" and "Grek Latn" share a set, and gives the
    // ascending order the generated header promises.
    std::sort(members.begin(), members.end());
    // The size before insertion is the new set's number, giving 0, 1, 2 by first appearance; for a
    // known set, emplace changes nothing and returns the existing number.
    auto [it, fresh] = sets.emplace(members, static_cast<std::uint32_t>(sets.size()));
    if (fresh) set_order.push_back(&it->first);
    ranges.push_back({range_of(e.at("range")), it->second});
  }
  // The generated script_extensions_of uses std::upper_bound, which needs the ranges ordered by
  // first.
  std::sort(ranges.begin(), ranges.end(),
            [](const ExtRange& a, const ExtRange& b) { return a.range.first < b.range.first; });

  std::vector<Output> outputs;
  {
    SourceWriter w({"<cstdint>", "<span>", "<string_view>"}, true);
    w.raw(R"(// The Script property of Unicode 16.0 and its Script_Extensions.

namespace tovu_text::unicode {

// Unknown, Common and Inherited are the weak scripts; the others follow in alphabetical order
// of their long property value names.
enum class Script : std::uint8_t {
)");
    // The enumerators have no explicit values, so their order alone ties them to the numbers in
    // the tables.
    for (const auto& n : names->long_names) w.raw("  " + enumerator(n) + ",\n");
    w.raw("};\n\ninline constexpr int kScriptCount = " + std::to_string(count) + ";\n");
    w.raw(R"(
// Every script except Unknown, Common and Inherited.
constexpr bool is_real_script(Script s) { return static_cast<std::uint8_t>(s) > 2; }

Script script_of(char32_t c);

// The Script_Extensions of c in ascending order of value; the one-element list of
// script_of(c) where the database gives none.
std::span<const Script> script_extensions_of(char32_t c);

// The four-letter ISO 15924 tag, "Latn" for Latin; "Zzzz", "Zyyy" and "Zinh" for the weak
// scripts.
std::string_view script_tag(Script s);

}  // namespace tovu_text::unicode
)");
    outputs.push_back({"toolkit/tovu_text/unicode/script.h", w.text()});
  }
  {
    SourceWriter w({"\"tovu_text/unicode/script.h\"", "<algorithm>", "<cstdint>", "<iterator>"});
    w.raw("namespace tovu_text::unicode {\nnamespace {\n\n");
    w.raw("// script_of: 128 code points per block.\n");
    w.two_stage_table("kScript", two_stage(values, 128), "std::uint16_t");
    w.raw("\nconstexpr std::string_view kScriptTags[] = {\n");
    std::string line = "   ";
    for (const auto& t : names->tags) {
      std::string item = " \"" + t + "\",";
      // An item takes 8 characters after a 3-character indent, so a line holds 12 tags and 99
      // characters before it is flushed.
      if (line.size() + item.size() > 100) {
        w.raw(line + "\n");
        line = "   ";
      }
      line += item;
    }
    w.raw(line + "\n};\n\n");
    Values all(count);
    for (std::size_t i = 0; i < count; ++i) all[i] = static_cast<std::uint32_t>(i);
    w.raw("// Every script once, so that a single script can be handed out as a list.\n");
    w.array("Script", "kAllScripts", all, false, true);
    w.raw(
        "// The Script_Extensions sets: members of set i from kSetStarts[i] to kSetStarts[i + "
        "1].\n");
    // Starts with 0 and gains one end per set, giving one element more than there are sets: sets
    // of 2 and 3 members yield 0, 2, 5, and set 1 spans 2 to 5.
    Values starts{0}, members;
    for (const auto* s : set_order) {
      members.insert(members.end(), s->begin(), s->end());
      starts.push_back(static_cast<std::uint32_t>(members.size()));
    }
    w.array("std::uint16_t", "kSetStarts", starts);
    w.array("Script", "kSetMembers", members, false, true);
    w.raw(R"(
struct ExtensionRange {
  char32_t first;
  char32_t last;
  std::uint16_t set;
};

constexpr ExtensionRange kExtensionRanges[] = {
)");
    for (const auto& r : ranges)
      w.raw("    {" + hex_literal(r.range.first) + ", " + hex_literal(r.range.last) + ", " +
            std::to_string(r.set) + "},\n");
    // The 7 and 127 in this text belong to the block size of 128 passed to two_stage above and
    // must change with it. In the extensions lookup, upper_bound finds the first range starting
    // after c, so only the range before it can contain c; if that one ends too early, the single
    // script is returned from kAllScripts.
    w.raw(R"(};

}  // namespace

Script script_of(char32_t c) {
  if (c > 0x10FFFF) return Script::Unknown;
  return static_cast<Script>(kScriptBlocks[(unsigned{kScriptIndex[c >> 7]} << 7) | (c & 127)]);
}

std::span<const Script> script_extensions_of(char32_t c) {
  const auto* it = std::upper_bound(std::begin(kExtensionRanges), std::end(kExtensionRanges), c,
                                    [](char32_t v, const ExtensionRange& r) { return v < r.first; });
  if (it != std::begin(kExtensionRanges) && c <= (it - 1)->last) {
    unsigned set = (it - 1)->set;
    return {kSetMembers + kSetStarts[set], kSetMembers + kSetStarts[set + 1]};
  }
  return {kAllScripts + static_cast<unsigned>(script_of(c)), 1};
}

std::string_view script_tag(Script s) { return kScriptTags[static_cast<unsigned>(s)]; }

}  // namespace tovu_text::unicode
)");
    outputs.push_back({"toolkit/tovu_text/unicode/script_tables.cpp", w.text()});
  }
  return outputs;
}

}  // namespace ucd
