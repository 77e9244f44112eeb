#include "tovu_ui/frame/node_access.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

namespace tovu_ui::frame {

using access::AccessNode;

const AccessNode& plain_access(unsigned flags) {
  static const std::array<AccessNode, 8> records = [] {
    std::array<AccessNode, 8> out;
    for (unsigned i = 0; i < out.size(); ++i) {
      out[i].disabled = (i & 1) != 0;
      out[i].selected = (i & 2) != 0;
      out[i].focused = (i & 4) != 0;
    }
    return out;
  }();
  return records[flags & 7];
}

bool is_plain(const AccessNode& record) {
  // Binding every field fails to compile once a field is added, so none goes unchecked.
  const auto& [numbers, actions, name, description, value, role, role_detail, disabled, selected,
               focused, modal, other_states, expanded, other_optional_states, active_descendant] =
      record;
  static_cast<void>(disabled);
  static_cast<void>(selected);
  static_cast<void>(focused);
  // A kept record nearly always has a role, a name or actions, so those go first; a plain one
  // has every field read anyway, and or-ing the rest costs less than a branch for each.
  if (role != access::AccessRole::None || name || !actions.empty()) return false;
  bool set = description.has_value() | (value.index() != 0) | (role_detail != 0) | modal |
             expanded.has_value() | active_descendant.has_value();
  for (bool state : other_states) set |= state;
  for (const std::optional<bool>& state : other_optional_states) set |= state.has_value();
  for (const std::optional<float>& number : numbers) set |= number.has_value();
  return !set;
}

namespace {

// Empties `text`, keeping the larger of its storage and `room`'s in `room`.
inline void put_aside(std::optional<std::string>& text, std::string& room) {
  if (!text) return;
  // Moved rather than swapped: room the text gives up is freed with it either way.
  if (text->capacity() > room.capacity()) room = std::move(*text);
  text.reset();
}

void write_into_room(std::optional<std::string>& text, std::string& room, std::string_view with) {
  if (!text) {
    // Room no larger than a new string's own buffer is not worth taking.
    if (room.capacity() > std::string().capacity()) {
      text.emplace(std::move(room));
    } else {
      text.emplace();
    }
  }
  text->assign(with);
}

// Moves `from` (copies it, when const) into a slot's record whose name and description are put
// aside. Most kept records set only a field or two, so only what either side has set is written:
// a whole move costs several times more.
template <class From>
void take_record(AccessNode& into, From& from) {
  // Binding every field fails to compile once a field is added, so none is left behind.
  auto& [numbers, actions, name, description, value, role, role_detail, disabled, selected, focused,
         modal, other_states, expanded, other_optional_states, active_descendant] = from;
  into.numbers = numbers;
  if (!actions.empty() || !into.actions.empty()) into.actions = std::move(actions);
  if (name) into.name = std::move(name);
  if (description) into.description = std::move(description);
  if (value.index() != 0 || into.value.index() != 0) into.value = std::move(value);
  into.role = role;
  into.role_detail = role_detail;
  into.disabled = disabled;
  into.selected = selected;
  into.focused = focused;
  into.modal = modal;
  into.other_states = other_states;
  into.expanded = expanded;
  into.other_optional_states = other_optional_states;
  into.active_descendant = active_descendant;
}

}  // namespace

AccessSlot& AccessStore::take() {
  if (used_ == blocks_.size() * kBlock) blocks_.push_back(std::make_unique<AccessSlot[]>(kBlock));
  AccessSlot& slot = blocks_[used_ / kBlock][used_ % kBlock];
  used_ += 1;
  put_aside(slot.record.name, slot.name_room);
  put_aside(slot.record.description, slot.description_room);
  return slot;
}

NodeAccess AccessStore::keep_own(AccessNode& from) {
  NodeAccess out;
  AccessSlot& slot = take();
  take_record(slot.record, from);
  out.at_ = &slot.record;
  out.slot_ = &slot;
  return out;
}

AccessNode& AccessStore::edit(NodeAccess& access) {
  if (!access.slot_) {
    // Without a slot the record is a shared plain one, which stays: it is copied from directly.
    const AccessNode& shared = *access;
    AccessSlot& slot = take();
    take_record(slot.record, shared);
    access.at_ = &slot.record;
    access.slot_ = &slot;
  }
  return access.slot_->record;
}

void AccessStore::name(NodeAccess& access, std::string_view text) {
  edit(access);
  write_into_room(access.slot_->record.name, access.slot_->name_room, text);
}

void AccessStore::describe(NodeAccess& access, std::string_view text) {
  edit(access);
  write_into_room(access.slot_->record.description, access.slot_->description_room, text);
}

}  // namespace tovu_ui::frame
