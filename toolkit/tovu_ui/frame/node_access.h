#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tovu_ui/access/access_node.h"

namespace tovu_ui::frame {

// The shared record of nodes with nothing set but the state flags every node has: disabled is
// bit 0 of `flags`, selected bit 1, focused bit 2.
const access::AccessNode& plain_access(unsigned flags);

// A record kept by a tree for one node, with room for a name and a description put aside from
// earlier passes so that writing them again allocates nothing.
struct AccessSlot {
  access::AccessNode record;
  std::string name_room;
  std::string description_room;
};

// A node's accessibility record, read through `->`: a shared plain record or one its tree keeps
// for it alone. Records are large and nearly all plain, so a node carries two pointers instead
// and every pass over a frame's nodes walks smaller nodes.
class NodeAccess {
 public:
  NodeAccess() = default;  // the plain record with no flag set

  const access::AccessNode& operator*() const { return at_ ? *at_ : plain_access(0); }
  const access::AccessNode* operator->() const { return &**this; }
  // Whether the record is the node's own (written through its tree's AccessStore).
  bool kept() const { return slot_ != nullptr; }

 private:
  friend class AccessStore;

  const access::AccessNode* at_ = nullptr;  // none: the plain record with no flag set
  AccessSlot* slot_ = nullptr;
};

// Whether nothing but the three state flags is set.
bool is_plain(const access::AccessNode& record);
// The same answer, inline and without a branch per field.
inline bool is_plain_fast(const access::AccessNode& record);

// The records a pass's nodes keep. A kept record stays where it is until the tree restarts, even
// when the tree is moved; the slots outlive a restart, so the next pass writes into storage whose
// texts have already grown.
class AccessStore {
 public:
  // The record for `from`: a shared plain one when only state flags are set, else `from` moved
  // into the next free slot. A plain record is told inline; only an own one costs a call.
  NodeAccess keep(access::AccessNode& from) {
    if (!is_plain_fast(from)) return keep_own(from);
    NodeAccess out;
    out.at_ = &plain_access(plain_flags(from));
    return out;
  }
  // The record to write: a shared one is copied into a slot of its own first.
  access::AccessNode& edit(NodeAccess& access);
  // Sets the record's name or description, written into its slot's room.
  void name(NodeAccess& access, std::string_view text);
  void describe(NodeAccess& access, std::string_view text);
  // Frees every slot (their storage stays).
  void clear() { used_ = 0; }
  std::size_t size() const { return used_; }

 private:
  static constexpr std::size_t kBlock = 32;
  static unsigned plain_flags(const access::AccessNode& from) {
    return (from.disabled ? 1u : 0u) | (from.selected ? 2u : 0u) | (from.focused ? 4u : 0u);
  }
  NodeAccess keep_own(access::AccessNode& from);
  AccessSlot& take();

  std::vector<std::unique_ptr<AccessSlot[]>> blocks_;
  std::size_t used_ = 0;
};

inline bool is_plain_fast(const access::AccessNode& record) {
  // Binding every field fails to compile once a field is added, so none goes unchecked.
  const auto& [numbers, actions, name, description, value, role, role_detail, disabled, selected,
               focused, modal, other_states, expanded, other_optional_states, active_descendant] =
      record;
  static_cast<void>(disabled);
  static_cast<void>(selected);
  static_cast<void>(focused);
  // A kept record nearly always has a role, a name or actions, so those go first. Each field is
  // read as itself, by name, so the answer never depends on how the record is laid out in
  // memory.
  if (role != access::AccessRole::None || name || !actions.empty()) return false;
  const auto& o = other_optional_states;
  return (role_detail | modal | other_states[0] | other_states[1] | other_states[2] |
          other_states[3] | description.has_value() | value.index() | expanded.has_value() |
          o[0].has_value() | o[1].has_value() | o[2].has_value() | numbers[0].has_value() |
          numbers[1].has_value() | numbers[2].has_value() | numbers[3].has_value() |
          numbers[4].has_value() | active_descendant.has_value()) == 0;
}

}  // namespace tovu_ui::frame
