#pragma once

#include <array>
#include <cstddef>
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

// The records a pass's nodes keep. A kept record stays where it is until the tree restarts, even
// when the tree is moved; the slots outlive a restart, so the next pass writes into storage whose
// texts have already grown.
class AccessStore {
 public:
  // The record for `from`: a shared plain one when only state flags are set, else `from` moved
  // into the next free slot.
  NodeAccess keep(access::AccessNode& from);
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
  AccessSlot& take();

  std::vector<std::unique_ptr<AccessSlot[]>> blocks_;
  std::size_t used_ = 0;
};

// Whether nothing but the three state flags is set.
bool is_plain(const access::AccessNode& record);
// The same answer, reading the record's byte fields a word at a time.
bool is_plain_fast(const access::AccessNode& record);

}  // namespace tovu_ui::frame
