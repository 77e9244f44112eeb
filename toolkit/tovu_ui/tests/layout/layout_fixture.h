#pragma once

#include <optional>
#include <unordered_map>

#include "tovu_ui/layout/compute/pass.h"

namespace tovu_ui::layout::testing {

// Leaf content as words: `count` boxes of w x h that wrap onto lines at a width limit.
struct Words {
  int count = 0;
  float w = 0;
  float h = 0;

  Vec2 measure(std::optional<float> width) const {
    if (count == 0) return {0, 0};
    int per_line = count;
    // Without a limit the words stay on one line: {6, 10, 12} measures 60 by 12. At a width of 40
    // it fits four a line and gives 40 by 24.
    if (width) {
      // The small addition absorbs rounding, so a width of 29.9999 still holds three words of 10.
      // The test on w avoids dividing by zero.
      per_line = w > 0 ? static_cast<int>(*width / w + 1e-4f) : count;
      // At least one word goes on a line even when it is wider than the limit; this also keeps the
      // division below from dividing by 0.
      per_line = std::max(1, std::min(per_line, count));
    }
    const int lines = (count + per_line - 1) / per_line;
    return {static_cast<float>(per_line) * w, static_cast<float>(lines) * h};
  }
};

struct Fixture {
  LayoutTree tree;
  std::unordered_map<NodeId, Words> words;
  // Kept across runs, so a second run on the same fixture finds its lists already grown.
  PassScratch scratch;

  NodeId add(NodeInputs in, NodeId parent = kNone) { return tree.push(in, parent, false); }
  NodeId leaf(NodeInputs in, NodeId parent, Words w) {
    const NodeId id = tree.push(in, parent, true);
    words[id] = w;
    return id;
  }
  void run(float vw, float vh, NodeId root = 0) {
    auto measure = [this](NodeId n, std::optional<float> width) {
      auto it = words.find(n);
      // A node without words measures as an empty box.
      return it == words.end() ? Vec2{} : it->second.measure(width);
    };
    layout::run(tree, root, measure, vw, vh, scratch);
  }
  const Node& operator[](NodeId id) const { return tree.nodes[id]; }
};

// A length of 0 means unset and keeps the NodeInputs default, so this helper can't make a row with
// a fixed zero length.
inline NodeInputs row(float w = 0, float h = 0) {
  NodeInputs in;
  in.kind = LayoutKind::Row;
  if (w > 0) in.width = Size::fixed(w);
  if (h > 0) in.height = Size::fixed(h);
  return in;
}
inline NodeInputs column(float w = 0, float h = 0) {
  NodeInputs in = row(w, h);
  in.kind = LayoutKind::Column;
  return in;
}
inline NodeInputs sized(Size w, Size h) {
  NodeInputs in;
  in.width = w;
  in.height = h;
  return in;
}
inline NodeInputs box(float w, float h) {
  return sized(Size::fixed(w), Size::fixed(h));
}

}  // namespace tovu_ui::layout::testing
