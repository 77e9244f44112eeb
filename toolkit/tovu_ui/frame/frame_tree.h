#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tovu_ui/frame/answered_rect.h"
#include "tovu_ui/frame/id_registry.h"
#include "tovu_ui/frame/node.h"
#include "tovu_ui/frame/node_list.h"

namespace tovu_ui::frame {

// The scroll offset of every scroll viewport of a frame, by id.
using ScrollOffsets = std::unordered_map<Id, Vec2, tovu_core::PassThroughHasher>;

// A node committed at the root on behalf of another node (an overlay and what opened it).
struct FloatingRoot {
  NodeIndex node = 0;
  NodeIndex owner = 0;
  friend bool operator==(const FloatingRoot&, const FloatingRoot&) = default;
};

// What the appending step needs besides the node itself.
struct Append {
  std::optional<NodeIndex> floating_owner;    // set: committed through a Ui at the root
  std::optional<tovu_core::geom::Rect> read;  // the previous rectangle handed to the widget
  Vec2 shift;
  // The node's grid tracks, copied into storage the tree keeps from pass to pass.
  const layout::GridTracks* tracks = nullptr;
  // The text of the node's text content, written into storage the tree keeps.
  std::optional<std::string_view> text;
  // The node's accessible name, written the same way.
  std::optional<std::string_view> name;
  bool wants_record = false;  // the build depends on the previous rectangle
  bool check_position = false;
};

// The looks a pass's nodes refer to. A kept look stays where it is until the tree restarts, even
// when the tree is moved; the slots outlive a restart, so the next pass copies into storage whose
// lists have already grown.
class StyleStore {
 public:
  // A copy of `look` in the next free slot.
  style::ResolvedStyle& keep(const style::ResolvedStyle& look);
  // Frees every slot (their storage stays).
  void clear() { used_ = 0; }
  std::size_t size() const { return used_; }

 private:
  static constexpr std::size_t kBlock = 64;
  std::vector<std::unique_ptr<style::ResolvedStyle[]>> blocks_;
  std::size_t used_ = 0;
};

// The nodes one pass builds, flat and append-only; parents come before their children.
struct FrameTree {
  NodeList nodes;
  // The looks the nodes refer to: one for each look resolved in the pass, shared by the nodes
  // that resolve alike.
  StyleStore styles;
  // The access records of the nodes that have more than state flags.
  AccessStore accesses;
  IdRegistry ids;
  std::vector<bool> repeated;
  std::vector<AnsweredRect> answered;
  std::vector<FloatingRoot> floating_roots;  // sorted by node
  ImplicitIdCounters implicit_ids;
  NodeIndex last_committed = 0;
  // Whether any node of this pass has scoped styles: without, a new node looks up no ancestors.
  bool any_scoped_styles = false;
  // The previous passes' children lists, grid tracks, texts and drawings by node index: a node at
  // the same place in a later pass takes them back instead of allocating its own. A leftover
  // node gives them up when a node is placed over it.
  std::vector<std::vector<NodeIndex>> spare_children;
  std::vector<std::unique_ptr<layout::GridTracks>> spare_tracks;
  std::vector<std::string> spare_texts;
  std::vector<tovu_gfx::DisplayList> spare_drawings;

  // A tree holding just the root; the root's id is registered and its look kept by the tree.
  static FrameTree with_root(Node root);
  // The same in place: the lists and tables keep what they have grown to. The previous pass's
  // looks are dropped, so nothing may read its nodes any more; they stay as leftovers until
  // nodes are placed over them.
  void restart(Node root);

  // Adds a style for every descendant of `node` built after it.
  void add_scoped_style(NodeIndex node, style::Style style);
  // The scoped styles of `start` and its ancestors, outermost first; within a node in the
  // order they were added.
  std::vector<std::reference_wrapper<const style::Style>> scoped_styles(NodeIndex start) const;
  // The call-site id counted among `parent`'s children in this pass.
  Id count_implicit_id(NodeIndex parent, Id id) { return implicit_ids.count(parent, id); }
  // How scrolling moved a new child of `parent` since the previous frame.
  Vec2 answered_shift(NodeIndex parent, bool absolute, const ScrollOffsets* previous) const;
  // The owner of a floating root; none for any other node.
  std::optional<NodeIndex> owner_of(NodeIndex node) const;
  // The first node with the id in this pass.
  std::optional<NodeIndex> find(Id id) const;
  // Sets the node's accessible description, in room kept from earlier passes.
  void describe(NodeIndex node, std::string_view text);
  // The node's access record to write.
  access::AccessNode& edit_access(NodeIndex node);
  // The drawing list the node at `index` had in the previous pass (empty when none), for the
  // canvas recording that node's drawing to fill again.
  tovu_gfx::DisplayList take_spare_drawing(std::size_t index);

  // Appends the node under its parent and keeps the registry, repeats, floating roots and
  // answered rectangles; the misuse stops of appending live here.
  NodeIndex append(Node&& node, const Append& how);
  // The same without moving a finished node in: `place` constructs the new last node from
  // `args`, the caller fills it in (its parent set), then `finish_append` does the rest.
  template <class... Args>
  Node& place(Args&&... args) {
    const std::size_t index = nodes.size();
    if (index >= std::numeric_limits<NodeIndex>::max()) {
      stop_placing("a frame holds fewer than u32::MAX nodes");
    }
    if (Node* old = nodes.leftover(index)) take_apart(*old, index);
    // A hint a few nodes ahead for the leftover's fields that take_apart reads and a new node
    // writes.
    if (const Node* ahead = nodes.leftover(index + kAhead)) prefetch_leftover(*ahead);
    return nodes.emplace_back(std::forward<Args>(args)...);
  }
  NodeIndex finish_append(const Append& how);

 private:
  static constexpr std::size_t kAhead = 2;
  [[noreturn]] static void stop_placing(const char* message);
  // Moves what a leftover node at `index` can give to the spare lists.
  void take_apart(Node& old, std::size_t index);
  static void prefetch_leftover(const Node& node) {
    __builtin_prefetch(&node.content, 1);        // the entrance's flag, a text's storage
    __builtin_prefetch(&node.scroll_offset, 1);  // which alternative the content is
    __builtin_prefetch(&node.style, 1);
    __builtin_prefetch(&node.children, 1);
    __builtin_prefetch(&node.scoped_styles, 1);
  }
};

}  // namespace tovu_ui::frame
