#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovu_core/id.h"

namespace tovu_ui::access {

// What a node is to assistive software; the numbers are what the platform layer reports.
enum class AccessRole : std::uint8_t {
  None = 0,
  Text = 2,
  Heading = 3,
  Button = 4,
  ToggleButton = 6,
  Toggle = 7,
  TextField = 10,
  Image = 11,
  Canvas = 12,
  List = 13,
  ListItem = 14,
  Menu = 15,
  MenuItem = 16,
  ComboBox = 18,
  RadioGroup = 19,
  Radio = 20,
  Dialog = 22,
  Tooltip = 23,
  Toast = 24,
  DangerToast = 25,
  ScrollArea = 26,
  Separator = 27,
  Table = 31,
  TableRow = 32,
  ColumnHeader = 33,
  Cell = 34,
  ProgressBar = 36,
};

namespace actions {
struct Click {
  friend bool operator==(Click, Click) = default;
};
struct Focus {
  friend bool operator==(Focus, Focus) = default;
};
struct Toggle {
  friend bool operator==(Toggle, Toggle) = default;
};
struct Increment {
  friend bool operator==(Increment, Increment) = default;
};
struct Decrement {
  friend bool operator==(Decrement, Decrement) = default;
};
struct SetNumber {
  float value = 0;  // compared as f32: a NaN equals nothing
  friend bool operator==(SetNumber, SetNumber) = default;
};
struct SetText {
  std::string text;
  friend bool operator==(const SetText&, const SetText&) = default;
};
struct SetSelection {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(SetSelection, SetSelection) = default;
};
struct Expand {
  friend bool operator==(Expand, Expand) = default;
};
struct Collapse {
  friend bool operator==(Collapse, Collapse) = default;
};
struct ScrollIntoView {
  friend bool operator==(ScrollIntoView, ScrollIntoView) = default;
};
struct ShowContextMenu {
  friend bool operator==(ShowContextMenu, ShowContextMenu) = default;
};
}  // namespace actions

// An action a node accepts, or one asked of it from outside the pointer and keyboard. The
// alternatives keep the order of their kind numbers (Click is 0, ShowContextMenu 11).
using Action = std::variant<actions::Click, actions::Focus, actions::Toggle, actions::Increment,
                            actions::Decrement, actions::SetNumber, actions::SetText,
                            actions::SetSelection, actions::Expand, actions::Collapse,
                            actions::ScrollIntoView, actions::ShowContextMenu>;

// A node's actions in order, the first two held inline: a frame builds every node again, and
// nearly all accept none, one or two, so most frames allocate no list at all. Only the listed
// inline actions are alive, so an empty list moves and goes as cheaply as an empty vector.
class ActionList {
 public:
  using value_type = Action;
  using iterator = Action*;
  using const_iterator = const Action*;

  ActionList() noexcept {}
  ActionList(std::initializer_list<Action> list) { assign(list); }
  ActionList(const ActionList& other) : spilled_(other.spilled_), size_(other.size_) {
    if (!spilled()) std::uninitialized_copy_n(other.inline_, size_, inline_);
  }
  ActionList(ActionList&& other) noexcept
      : spilled_(std::move(other.spilled_)), size_(other.size_) {
    if (!spilled()) std::uninitialized_move_n(other.inline_, size_, inline_);
    other.clear();
  }
  ActionList& operator=(const ActionList& other) {
    if (this != &other) assign(other);
    return *this;
  }
  ActionList& operator=(ActionList&& other) noexcept {
    if (this == &other) return *this;
    clear();
    spilled_.swap(other.spilled_);
    size_ = other.size_;
    if (!spilled()) std::uninitialized_move_n(other.inline_, size_, inline_);
    other.clear();
    return *this;
  }
  ActionList& operator=(std::initializer_list<Action> list) {
    assign(list);
    return *this;
  }
  ActionList& operator=(std::span<const Action> list) {
    assign(list);
    return *this;
  }
  ~ActionList() { destroy_inline(); }

  void push_back(Action action);
  void clear() noexcept {
    destroy_inline();
    spilled_.clear();
    size_ = 0;
  }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  Action* data() { return spilled() ? spilled_.data() : inline_; }
  const Action* data() const { return spilled() ? spilled_.data() : inline_; }
  Action* begin() { return data(); }
  Action* end() { return data() + size_; }
  const Action* begin() const { return data(); }
  const Action* end() const { return data() + size_; }
  Action& operator[](std::size_t i) { return data()[i]; }
  const Action& operator[](std::size_t i) const { return data()[i]; }

  friend bool operator==(const ActionList& a, const ActionList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const ActionList& a, const std::vector<Action>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  // Three, so a dropdown's field (click, expand, collapse) needs no list of its own.
  static constexpr std::size_t kInline = 3;

  bool spilled() const { return size_ > kInline; }
  void destroy_inline() noexcept {
    if (!spilled()) std::destroy_n(inline_, size_);
  }
  void assign(std::span<const Action> list);

  union {
    Action inline_[kInline];  // the first `size_` are alive while they fit
  };
  std::vector<Action> spilled_;  // every action, once there are more than fit inline
  std::size_t size_ = 0;
};

// Whether the list holds an equal action: same kind and equal payload.
bool slice_contains(const Action& action, std::span<const Action> list);
// Appends the action unless an equal one is listed.
void add_once(ActionList& list, Action action);

namespace values {
struct Number {
  float value = 0;
  float min = 0;
  float max = 0;
  float step = 0;
};
struct Text {
  std::string text;
};
}  // namespace values
using AccessValue = std::variant<std::monostate, values::Number, values::Text>;

// A node's accessibility record. Copies are deep: names, texts and action payloads are owned.
struct AccessNode {
  // Numeric properties the widget library fills for its own widgets; carried along here.
  std::array<std::optional<float>, 5> numbers{};
  ActionList actions;
  std::optional<std::string> name;
  std::optional<std::string> description;  // a widget's tooltip text lands here
  AccessValue value;
  AccessRole role = AccessRole::None;
  std::uint8_t role_detail = 0;  // carried along
  bool disabled = false;
  bool selected = false;  // also selects the node's selected style state
  bool focused = false;   // has keyboard focus, shown or not
  bool modal = false;
  std::array<bool, 4> other_states{};                          // carried along
  std::optional<bool> expanded;                                // none: the node cannot expand
  std::array<std::optional<bool>, 3> other_optional_states{};  // carried along
  // The option among this node's popup that the keys act on, while it is open.
  std::optional<tovu_core::Id> active_descendant;

  AccessNode&& with_name(std::string_view text) && {
    name.emplace(text);
    return std::move(*this);
  }
  AccessNode& with_name(std::string_view text) & {
    name.emplace(text);
    return *this;
  }
};

// Marks a node that opens and closes: its expanded state, plus Expand and Collapse once each.
void mark_expandable(AccessNode& node, bool expanded);

}  // namespace tovu_ui::access
