#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "tovu_ui/shared_state.h"

namespace tovu_ui {

namespace ui {
class Ui;
}

// The handle to one window's UI state. Copies share the state; the last one to go drops it.
// The count is a plain word: handles stay on the thread that made the context.
class Context {
 public:
  static Context with_theme(style::Theme theme);

  // Every Ui and node builder holds a copy, so copying and dropping a handle stay inline.
  Context(const Context& other) : box_(other.box_) { add_holder(box_); }
  Context& operator=(const Context& other);
  Context(Context&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
  Context& operator=(Context&& other) noexcept;
  ~Context() { release(); }

  // Queues an input event with its time on the shell's clock for the next frame's first pass.
  void event(Event event, Duration time);
  // Starts a pass and hands out its root Ui: the root node as parent, the scope seeded with the
  // root id. Defined with the Ui (ui/ui.cpp), which sits above the context.
  ui::Ui begin_pass(const FrameInput& input);
  // The finished frame, or none: build the frame again.
  std::optional<FrameOutput> end_pass();
  // Hands back a frame's display list once it is drawn, as it was handed out: the next frame
  // records into its storage instead of allocating its own, or hands it out again when it would
  // record the same.
  void recycle(tovu_gfx::DisplayList list);

  // Whether another frame is needed: asked after a message from another thread.
  bool wants_redraw();
  // An independent copy of the current theme.
  style::Theme theme();

  // Queues an accessibility action for the next frame's first pass.
  void request_action(Id id, access::Action action);

  template <class Fn>
  decltype(auto) with_text(Fn&& fn) {
    return shared().lend_mut("Context::with_text", [&](ContextState& s) -> decltype(auto) {
      return std::forward<Fn>(fn)(s.text);
    });
  }
  template <class Fn>
  decltype(auto) with_memory(Fn&& fn) {
    return shared().lend_mut("Context::with_memory", [&](ContextState& s) -> decltype(auto) {
      return std::forward<Fn>(fn)(s.memory);
    });
  }

  SharedState& shared() const { return box_->shared; }
  std::size_t holders() const { return box_->count; }

 private:
  struct Box {
    SharedState shared;
    std::size_t count = 1;
  };
  explicit Context(Box* box) : box_(box) {}
  static void add_holder(Box* box) {
    if (box->count == kMaxHolders) [[unlikely]]
      too_many_holders();
    box->count += 1;
  }
  void release() {
    if (box_ && --box_->count == 0) destroy(box_);
    box_ = nullptr;
  }
  [[noreturn]] static void too_many_holders();
  static void destroy(Box* box);

  static constexpr std::size_t kMaxHolders = std::numeric_limits<std::size_t>::max();

  Box* box_;
};

}  // namespace tovu_ui
