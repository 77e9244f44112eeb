#include "tovu_ui/frame/frame_tree.h"

#include <algorithm>
#include <limits>

#include "tovu_ui/stop.h"

namespace tovu_ui::frame {

style::ResolvedStyle& StyleStore::keep(const style::ResolvedStyle& look) {
  if (used_ == blocks_.size() * kBlock) {
    blocks_.push_back(std::make_unique<style::ResolvedStyle[]>(kBlock));
  }
  style::ResolvedStyle& slot = blocks_[used_ / kBlock][used_ % kBlock];
  used_ += 1;
  slot = look;
  return slot;
}

FrameTree FrameTree::with_root(Node root) {
  FrameTree tree;
  tree.restart(std::move(root));
  return tree;
}

void FrameTree::restart(Node root) {
  const std::size_t built = nodes.built();
  if (spare_children.size() < built) spare_children.resize(built);
  if (spare_tracks.size() < built) spare_tracks.resize(built);
  if (spare_texts.size() < built) spare_texts.resize(built);
  if (spare_drawings.size() < built) spare_drawings.resize(built);
  nodes.clear();
  // A root referring to one of the previous pass's slots is read before anything overwrites it.
  styles.clear();
  root.style = NodeStyle(styles.keep(*root.style));
  if (root.access.kept()) {
    access::AccessNode record = *root.access;
    accesses.clear();
    root.access = accesses.keep(record);
  } else {
    accesses.clear();
  }
  ids.clear();
  repeated.clear();
  answered.clear();
  floating_roots.clear();
  implicit_ids.clear();
  last_committed = 0;
  any_scoped_styles = !root.scoped_styles.empty();
  root.parent.reset();
  ids.register_id(root.id, 0, false);
  place(std::move(root));
  repeated.push_back(false);
}

void FrameTree::take_apart(Node& n, std::size_t i) {
  // The spare entries read when a node a few places on is taken apart and appended: the lists
  // are read in order, but with so much work between two nodes that they have left the cache.
  constexpr std::size_t kSpareAhead = 4;
  if (i + kSpareAhead < spare_children.size()) {
    __builtin_prefetch(&spare_children[i + kSpareAhead], 1);
  }
  if (i + kSpareAhead < spare_texts.size()) __builtin_prefetch(&spare_texts[i + kSpareAhead], 1);
  if (i >= spare_children.size() || i >= spare_tracks.size() || i >= spare_texts.size() ||
      i >= spare_drawings.size()) {
    return;  // the lists were not grown for it: the leftover keeps what it has until it goes
  }
  // Leaves and short texts have nothing to give up: their spare entries are not read.
  if (n.children.capacity() != 0 && n.children.capacity() > spare_children[i].capacity()) {
    n.children.clear();
    spare_children[i].swap(n.children);
  }
  if (n.grid_tracks) spare_tracks[i] = std::move(n.grid_tracks);
  if (auto* text = std::get_if<content::Text>(&n.content)) {
    if (text->text.capacity() > std::string().capacity() &&
        text->text.capacity() > spare_texts[i].capacity()) {
      spare_texts[i] = std::move(text->text);
    }
  }
  if (auto* drawing = std::get_if<content::Drawing>(&n.content)) {
    if (drawing->list.commands.capacity() > spare_drawings[i].commands.capacity()) {
      spare_drawings[i] = std::move(drawing->list);
    }
  }
}

void FrameTree::add_scoped_style(NodeIndex node, style::Style style) {
  nodes.at(node).scoped_styles.push_back(std::move(style));
  any_scoped_styles = true;
}

std::vector<std::reference_wrapper<const style::Style>> FrameTree::scoped_styles(
    NodeIndex start) const {
  std::vector<std::reference_wrapper<const style::Style>> out;
  std::optional<NodeIndex> at = start;
  while (at) {
    const Node& n = nodes.at(*at);
    for (auto it = n.scoped_styles.rbegin(); it != n.scoped_styles.rend(); ++it) {
      out.push_back(std::cref(*it));
    }
    at = n.parent;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

Vec2 FrameTree::answered_shift(NodeIndex parent, bool absolute,
                               const ScrollOffsets* previous) const {
  Vec2 shift{0, 0};
  std::optional<NodeIndex> at = parent;
  bool first = true;
  while (at) {
    const Node& n = nodes.at(*at);
    // An absolute child sits against its parent's box, which does not scroll.
    if (n.is_viewport() && !(first && absolute)) {
      Vec2 before{0, 0};
      if (previous) {
        auto it = previous->find(n.id);
        if (it != previous->end()) before = it->second;
      }
      shift = shift + (before - n.scroll_offset);
    }
    first = false;
    at = n.parent;
  }
  return shift;
}

std::optional<NodeIndex> FrameTree::owner_of(NodeIndex node) const {
  auto it = std::lower_bound(floating_roots.begin(), floating_roots.end(), node,
                             [](const FloatingRoot& r, NodeIndex n) { return r.node < n; });
  if (it == floating_roots.end() || it->node != node) return std::nullopt;
  return it->owner;
}

std::optional<NodeIndex> FrameTree::find(Id id) const {
  const NodeIndex* i = ids.find(id);
  if (!i) return std::nullopt;
  return *i;
}

void FrameTree::describe(NodeIndex node, std::string_view text) {
  accesses.describe(nodes.at(node).access, text);
}

access::AccessNode& FrameTree::edit_access(NodeIndex node) {
  return accesses.edit(nodes.at(node).access);
}

tovu_gfx::DisplayList FrameTree::take_spare_drawing(std::size_t index) {
  if (index >= spare_drawings.size()) return {};
  // The drawing is asked for before its node is placed over the leftover holding the old one.
  if (Node* old = nodes.leftover(index)) take_apart(*old, index);
  return std::move(spare_drawings[index]);
}

NodeIndex FrameTree::append(Node&& node, const Append& how) {
  if (!node.parent) stop_program("every node but the root has a parent, build nodes through a Ui");
  place(std::move(node));
  return finish_append(how);
}

void FrameTree::stop_placing(const char* message) {
  stop_program(message);
}

NodeIndex FrameTree::finish_append(const Append& how) {
  const auto index = static_cast<NodeIndex>(nodes.size() - 1);
  if (!nodes[index].parent) {
    stop_program("every node but the root has a parent, build nodes through a Ui");
  }
  const NodeIndex parent = *nodes[index].parent;
  const bool parent_repeated = repeated.at(parent);
  const bool fresh = ids.register_id(nodes[index].id, index, !parent_repeated);
  repeated.push_back(parent_repeated || !fresh);
  std::vector<NodeIndex>& siblings = nodes.at(parent).children;
  if (siblings.capacity() == 0 && parent < spare_children.size()) {
    siblings.swap(spare_children[parent]);
  }
  siblings.push_back(index);
  Node& node = nodes[index];
  if (how.tracks) {
    if (index < spare_tracks.size() && spare_tracks[index]) {
      node.grid_tracks = std::move(spare_tracks[index]);
      *node.grid_tracks = *how.tracks;
    } else {
      node.grid_tracks = std::make_unique<layout::GridTracks>(*how.tracks);
    }
  }
  if (how.text) {
    if (auto* text = std::get_if<content::Text>(&node.content)) {
      // A new node's text is empty and inline: only room that is larger is worth taking.
      if (index < spare_texts.size() && spare_texts[index].capacity() > text->text.capacity()) {
        text->text = std::move(spare_texts[index]);
      }
      text->text.assign(*how.text);
    }
  }
  if (how.name && !node.access->name) accesses.name(node.access, *how.name);
  if (!how.floating_owner) {
    last_committed = index;
  } else if (parent == 0) {
    floating_roots.push_back({index, *how.floating_owner});
  }
  if (fresh && how.wants_record) {
    // Written field by field: a record built whole on the stack and copied in waits on the
    // stores of its parts.
    AnsweredRect& record = answered.emplace_back();
    record.rect = how.read;
    record.node = index;
    record.shift = how.shift;
    record.check_position = how.check_position;
  }
  return index;
}

}  // namespace tovu_ui::frame
