// Trees laid out by a browser's flexbox and grid (tools/layout_oracle): every rectangle agrees
// to the browser's layout unit, except where our rules differ on purpose (the table below).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "build_paths.h"
#include "layout_fixture.h"

namespace tovu_ui::layout {
namespace {

using nlohmann::json;

// Where we lay out differently from the browser, and why. Node -1 stands for every node of
// the case that departs.
struct Departure {
  // Must equal the case's name in the JSON exactly, since it is half of the lookup key.
  const char* case_name;
  // Index into the case's node list, which is also the NodeId.
  int node;
  const char* reason;
};
// Take bases of 100 with minimums 20 and 80 in a space of 120. We remove 64 and 16, giving 36 and
// 84. Flexbox with equal shrink factors removes by basis, 40 each, then holds the second at its
// minimum, giving 40 and 80.
constexpr const char* kShrink = "shrinking takes from each item by its room above its minimum";
// One item of weight 0.5 with 100 free takes all 100 here, whereas flexbox hands out only the sum
// of the grow factors, 50.
constexpr const char* kWeights = "weights below 1 still share out all of the free space";
// For example, a 60 wide text in a wrapping column of 200 stays 60 wide under Stretch.
constexpr const char* kWrappedStretch = "items on wrapped lines are not stretched to their line";
constexpr const char* kOneLine = "a wrapping box with one line gives it all of its inner length";
// Children of 200 and 250 in a scrolling row of 300 keep those widths and overflow it, where
// flexbox would shrink them.
constexpr const char* kScroll = "children of a scrolling row keep their starting sizes";
constexpr const char* kAutoTracks =
    "Auto tracks short of space shrink by their room above their minimums";
constexpr const char* kOneCoordinate = "a grid child with only one coordinate is auto-placed";
// With three columns, column 5 becomes column 2, and a span of 5 from column 1 is cut to 2.
constexpr const char* kPulledIn = "cells and spans past the columns are pulled in";
constexpr const char* kAbsolute = "absolute children pin to the border box, their margins ignored";
constexpr const char* kClip = "a clipped node's min-content is its insets";
// Five words of 10 in such a leaf report 50 for both, where an Auto leaf reports 10 and 50.
constexpr const char* kPercentLeaf = "a Percent-wide leaf has equal min- and max-content";
constexpr const char* kFractionBasis = "a Fraction item starts from its margins, not its insets";
// Two tracks with bases of 50 and a gap of 10 under an item wanting 200 both rise by 45 to 95.
constexpr const char* kSpan = "an item spanning Auto tracks raises their minimums and bases evenly";
constexpr const char* kGridFractions =
    "a grid's intrinsic width counts each Fraction track at its own items' min-content";
constexpr const char* kBelowInsets = "a box may end up smaller than its insets";
constexpr const char* kPercentOfAuto = "a percentage resolves against the parent's final length";
constexpr const char* kCentred =
    "SpaceAround and SpaceEvenly centre what overflows (the browser falls back to the start)";

// An entry with a node index is strict: that node has to differ, and the test fails once it
// agrees. An entry with -1 needs at least one differing node in its case and accepts the rest
// either way.
const Departure kDepartures[] = {
    {"shrink by room above the minimum", 1, kShrink},
    {"shrink by room above the minimum", 2, kShrink},
    {"weights below one take all the free space", 1, kWeights},
    {"wrapped lines do not stretch their items", 1, kWrappedStretch},
    {"a wrapping row with one line uses its inner height", 1, kOneLine},
    {"a scrolling row does not shrink its children", 1, kScroll},
    {"a scrolling row does not shrink its children", 2, kScroll},
    {"auto tracks short of space", 1, kAutoTracks},
    {"auto tracks short of space", 2, kAutoTracks},
    {"a grid child with only a column is auto-placed", 1, kOneCoordinate},
    {"cells past the columns are pulled in", 1, kPulledIn},
    {"absolute children ignore their margins", 1, kAbsolute},
    {"a clipped node's min-content is its insets", 1, kClip},
    {"a clipped node's min-content is its insets", 2, kClip},
    {"a percent-wide leaf has equal min- and max-content", 1, kPercentLeaf},
    {"a percent-wide leaf has equal min- and max-content", 2, kPercentLeaf},
    {"a fraction item starts from its margins alone", 1, kFractionBasis},
    {"a fraction item starts from its margins alone", 2, kFractionBasis},
    {"a spanning item raises auto tracks evenly", 1, kSpan},
    {"a grid's intrinsic width counts fraction tracks at their own demands", -1, kGridFractions},
    {"a box may be smaller than its insets", 1, kBelowInsets},
    {"a percentage of a length still being settled", 2, kPercentOfAuto},
    {"a percentage of a length still being settled", 3, kPercentOfAuto},
    {"negative free space is centred", 1, kCentred},
    {"negative free space is centred", 2, kCentred},
    {"random 4", 14, kBelowInsets},
    {"random 11", -1, kShrink},
    {"random 31", -1, kShrink},
    {"random 58", -1, kShrink},
    {"random 84", -1, kAutoTracks},
    {"random 117", -1, kShrink},
    {"random 135", -1, kShrink},
    {"random 148", -1, kShrink},
    {"random 163", -1, kShrink},
    {"random 257", 17, kBelowInsets},
    {"random 296", -1, kShrink},
};

// Turns a name into an enumerator by its position in names, so the list must follow the
// declaration order of E from 0. An absent key quietly gives the fallback, while an unknown name
// also records a failure, so a typo in the data can't pass as a default.
template <class E>
E enum_named(const json& j, const char* key, std::initializer_list<const char*> names, E fallback) {
  if (!j.contains(key)) return fallback;
  const std::string v = j[key];
  int i = 0;
  for (const char* n : names) {
    if (v == n) return static_cast<E>(i);
    ++i;
  }
  ADD_FAILURE() << "unknown " << key << " " << v;
  return fallback;
}

// Reads a pair such as ["Percent", 25]. The value is read for every kind, so the second element
// must be a number even where the kind makes no use of it.
Size size_of(const json& j) {
  const std::string kind = j[0];
  const float v = j[1];
  // In the order of Size::Kind, because the index is cast to it below.
  const char* names[] = {"Fixed", "Preferred", "Auto", "Fraction", "Percent"};
  for (int i = 0; i < 5; ++i) {
    if (kind == names[i]) return {static_cast<Size::Kind>(i), v};
  }
  ADD_FAILURE() << "unknown size " << kind;
  return {};
}

Edges edges_of(const json& j, const char* key) {
  if (!j.contains(key)) return {};
  return {j[key][0], j[key][1], j[key][2], j[key][3]};
}

// Unset has no name in the data; it can only come from the fallback, which is how align_self and
// justify_self stay unset.
Align align_of(const json& j, const char* key, Align fallback) {
  return enum_named(j, key, {"Start", "Center", "End", "Stretch"}, fallback);
}

Distribute distribute_of(const json& j, const char* key) {
  return enum_named(j, key,
                    {"Start", "Center", "End", "SpaceBetween", "SpaceAround", "SpaceEvenly"},
                    Distribute::Start);
}

// Adds the nodes in file order. A parent has to come before its children, and the order must not
// change, because positions in the JSON serve as node ids and are matched with the expected
// rectangles by index.
void build(testing::Fixture& f, const json& nodes) {
  for (const json& n : nodes) {
    NodeInputs in;
    in.kind = enum_named(n, "kind", {"Row", "Column", "Stack", "Grid"}, LayoutKind::Column);
    if (n.contains("width")) in.width = size_of(n["width"]);
    if (n.contains("height")) in.height = size_of(n["height"]);
    // Pairs each key with the address of its optional field, so a bound is set only when the case
    // names it and otherwise stays empty.
    for (auto [key, field] : {std::pair{"min_width", &in.min_width},
                              {"max_width", &in.max_width},
                              {"min_height", &in.min_height},
                              {"max_height", &in.max_height}}) {
      if (n.contains(key)) *field = n[key].get<float>();
    }
    in.inset = edges_of(n, "inset");
    in.margin = edges_of(n, "margin");
    in.gap = n.value("gap", 0.0f);
    in.line_gap = n.value("line_gap", 0.0f);
    in.wrap = n.value("wrap", false);
    in.overflow = enum_named(n, "overflow", {"Visible", "Clip", "Scroll"}, Overflow::Visible);
    in.align_items = align_of(n, "align_items", Align::Start);
    in.justify_items = align_of(n, "justify_items", Align::Start);
    in.align_self = align_of(n, "align_self", Align::Unset);
    in.justify_self = align_of(n, "justify_self", Align::Unset);
    in.justify_content = distribute_of(n, "justify_content");
    in.align_content = distribute_of(n, "align_content");
    in.grid_flow = enum_named(n, "grid_flow", {"Rows", "Columns"}, GridFlow::Rows);
    in.absolute = n.value("absolute", false);
    in.anchor = enum_named(n, "anchor",
                           {"TopLeft", "Top", "TopRight", "Left", "Center", "Right", "BottomLeft",
                            "Bottom", "BottomRight"},
                           Anchor::TopLeft);
    if (n.contains("offset")) in.offset = {n["offset"][0], n["offset"][1]};
    if (n.contains("grid_item")) {
      const json& g = n["grid_item"];
      if (g.contains("column")) in.grid_item.column = g["column"].get<std::uint16_t>();
      if (g.contains("row")) in.grid_item.row = g["row"].get<std::uint16_t>();
      // A span left out is passed as 0, which placement counts as 1.
      in.grid_item.column_span = g.value("column_span", std::uint16_t{0});
      in.grid_item.row_span = g.value("row_span", std::uint16_t{0});
    }
    const int parent = n["parent"];
    // A negative parent in the data marks a root.
    const NodeId p = parent < 0 ? kNone : static_cast<NodeId>(parent);
    NodeId id;
    // Nodes with words become measured leaves with a count, a width and a height; the others are
    // plain boxes.
    if (n.contains("words")) {
      const json& w = n["words"];
      id = f.leaf(in, p, {w[0].get<int>(), w[1].get<float>(), w[2].get<float>()});
    } else {
      id = f.add(in, p);
    }
    if (n.contains("tracks")) {
      const json& t = n["tracks"];
      GridTracks tracks;
      // value returns a copy, which the range-for keeps alive for the length of the loop.
      for (const json& s : t.value("columns", json::array())) tracks.columns.push_back(size_of(s));
      for (const json& s : t.value("rows", json::array())) tracks.rows.push_back(size_of(s));
      if (t.contains("implicit_row")) tracks.implicit_row = size_of(t["implicit_row"]);
      if (t.contains("implicit_column")) tracks.implicit_column = size_of(t["implicit_column"]);
      // Tracks attach to an existing node, so this has to follow the call that yields the id.
      f.tree.set_tracks(id, std::move(tracks));
    }
  }
}

// Four decimals show differences well below the browser's unit of 1/64, which is 0.015625.
std::string show(float x, float y, float w, float h) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.4f, %.4f, %.4f x %.4f)", x, y, w, h);
  return buf;
}

// Lays out each case with the same inputs the browser had and sorts its nodes into agreeing,
// departing as listed, or failing. Failures don't stop the loop, so one run reports all the
// differences.
TEST(LayoutOracle, RectanglesAgreeWithTheBrowser) {
  std::ifstream in(ORVIK_TEST_DATA "/layout_oracle.json");
  ASSERT_TRUE(in) << "missing layout_oracle.json";
  const json data = json::parse(in);
  // The browser rounds every length to its 1/64 px unit on the way down the tree, where ours
  // stay f32: a few units apart is the same rectangle.
  constexpr float kTolerance = 3.0f / 64 + 1e-3f;

  // Keyed by case and node for the lookup below. The pointers refer to the static table, so they
  // outlive the map.
  std::map<std::pair<std::string, int>, const Departure*> listed;
  for (const Departure& d : kDepartures) {
    if (*d.case_name) listed[{d.case_name, d.node}] = &d;
  }
  // Table entries that matched a differing node; the loop at the end uses it to find entries that
  // matched nothing.
  std::set<std::pair<std::string, int>> seen;
  int agree = 0, departed = 0;
  std::string table;
  for (const json& c : data["cases"]) {
    testing::Fixture f;
    build(f, c["nodes"]);
    f.run(c["viewport"][0], c["viewport"][1]);
    const std::string name = c["name"];
    // LAYOUT_ORACLE_DUMP="random 7" prints our intermediate sizes of one case.
    if (const char* dump = std::getenv("LAYOUT_ORACLE_DUMP"); dump && name == dump) {
      for (std::size_t i = 0; i < f.tree.nodes.size(); ++i) {
        const Node& n = f.tree.nodes[i];
        // Sum of the children's max-content lengths with margins, along the width for a Row and
        // along the height for other kinds. Gaps and the node's insets are not included.
        float wants = 0;
        for (NodeId k = n.first_child; k != kNone; k = f.tree.nodes[k].next_sibling) {
          const Node& ch = f.tree.nodes[k];
          wants += n.kind == LayoutKind::Row
                       ? ch.max_content_width + ch.margin.left + ch.margin.right
                       : ch.max_content_height + ch.margin.top + ch.margin.bottom;
        }
        std::printf("%zu: content w %g..%g h %g..%g resolved %g x %g children want %g\n", i,
                    n.min_content_width, n.max_content_width, n.min_content_height,
                    n.max_content_height, n.resolved_width, n.resolved_height, wants);
      }
    }
    for (std::size_t i = 0; i < f.tree.nodes.size(); ++i) {
      const json& r = c["rects"][i];
      const float bx = r[0], by = r[1], bw = r[2], bh = r[3];
      const Rect& o = f.tree.nodes[i].rect;
      // Position and size are compared rather than both corners, each within 3/64 + 0.001, or
      // 0.047875 px.
      const bool same =
          std::abs(o.min.x - bx) <= kTolerance && std::abs(o.min.y - by) <= kTolerance &&
          std::abs(o.width() - bw) <= kTolerance && std::abs(o.height() - bh) <= kTolerance;
      auto key = std::pair{name, static_cast<int>(i)};
      auto it = listed.find(key);
      // An entry for this very node wins; only without one does the entry for the whole case
      // apply. key then holds -1, which the checks below use to tell the two apart.
      if (it == listed.end()) {
        key.second = -1;
        it = listed.find(key);
      }
      if (same) {
        ++agree;
        // Keeps the table from going stale: a node listed by its index must really differ. A
        // whole-case entry is exempt, since other nodes of that case may agree.
        if (it != listed.end() && key.second >= 0) {
          ADD_FAILURE() << name << " node " << i << " is listed but agrees";
        }
        continue;
      }
      const std::string line = name + " node " + std::to_string(i) + ": browser " +
                               show(bx, by, bw, bh) + ", ours " +
                               show(o.min.x, o.min.y, o.width(), o.height());
      if (it == listed.end()) {
        ADD_FAILURE() << line;
        continue;
      }
      // Inserts the key that matched, so one differing node is enough to account for a -1 entry.
      seen.insert(key);
      ++departed;
      table += "  " + line + ": " + it->second->reason + "\n";
    }
  }
  // Catches entries whose case name or node index matches nothing, and whole-case entries whose
  // nodes now all agree.
  for (const auto& [key, d] : listed) {
    if (!seen.count(key))
      ADD_FAILURE() << "listed departure not found: " << key.first << " node " << key.second;
  }
  // Printed on success too, so the reasons for the accepted differences stay visible in the test
  // log.
  std::printf("layout oracle (%s): %d rectangles agree, %d depart on purpose\n%s",
              data["browser"].get<std::string>().c_str(), agree, departed, table.c_str());
}

}  // namespace
}  // namespace tovu_ui::layout
