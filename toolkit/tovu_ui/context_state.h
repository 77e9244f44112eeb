#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovu_core/geom/rect.h"
#include "tovu_core/input/input_state.h"
#include "tovu_gfx/display/canvas.h"
#include "tovu_ui/frame/answered_rect.h"
#include "tovu_ui/frame/id_registry.h"
#include "tovu_ui/frame_output.h"
#include "tovu_ui/id_scope.h"
#include "tovu_ui/memory.h"
#include "tovu_ui/overlay/floating_order.h"
#include "tovu_ui/overlay/overlay_state.h"
#include "tovu_ui/style/theme.h"

// [SECTION] frame input and requests
// [SECTION] the pieces a pass calls into
// [SECTION] the context state
// [SECTION] rules of the pass cycle

namespace tovu_ui {

using tovu_core::geom::Rect;
using tovu_core::geom::Vec2;
using tovu_core::input::Event;
using tovu_core::input::TimedEvent;

// [SECTION] frame input and requests

struct WindowState {
  bool maximized = false;
  bool minimized = false;
  bool focused = true;
};

// What the shell hands every pass of a frame.
struct FrameInput {
  Duration time{};  // on the shell's clock
  Rect viewport;    // logical pixels
  float scale = 1;  // device pixels per logical pixel
  WindowState window;
};

// A request for a scroll area to move. Tags as the scroll areas number them; the cycle itself
// only asks to bring a node into view.
struct ScrollRequest {
  enum class Kind : std::uint8_t { Top = 0, Bottom = 1, Reveal = 2, Horizontal = 3, Row = 4 };
  Id id;
  Kind kind = Kind::Reveal;
  float offset = 0;       // Horizontal
  std::uint32_t row = 0;  // Row

  friend bool operator==(const ScrollRequest&, const ScrollRequest&) = default;
};

// An accessibility action aimed at a node.
struct AccessRequest {
  static constexpr std::uint8_t kScrollIntoView = 10;
  Id id;
  std::uint8_t kind = 0;
  std::string text;                  // set value
  std::uint32_t start = 0, end = 0;  // set selection
};

// The press interaction holds, as far as a long press cares.
struct PendingPress {
  Duration time{};
  Vec2 position;
  bool long_press_fired = false;
  bool dragging = false;
  bool panning = false;
};

// Focus as the frame was built with it and as the end of the pass settled it.
struct FocusSettled {
  std::optional<Id> before;
  std::optional<Id> after;
  bool visible = false;  // keyboard focus
};

// The frame tree of the pass in progress, as far as the cycle keeps it.
struct PassFrame {
  ImplicitIdCounters implicit_ids;
  frame::IdRegistry ids;
  std::vector<frame::AnsweredRect> answered;
};

struct ContextState;

// [SECTION] the pieces a pass calls into

// The frame tree, layout, interaction, hover intent, editing, text and painting plug into the
// pass cycle here; the cycle keeps the order of the calls and every decision between them. The
// defaults stand for an interface that builds, lays out and paints nothing and is never hovered.
class FramePieces {
 public:
  virtual ~FramePieces() = default;

  // A frame's first pass, before its events: edit target, edit events and the per-frame
  // interaction records start afresh.
  virtual void begin_frame(ContextState&) {}
  // A press or key press closes the open tooltip and keeps it from reopening on that anchor.
  virtual void close_tooltip(ContextState&) {}
  // One queued event, after the input state took it: editing and interaction.
  virtual void apply_event(ContextState&, const TimedEvent&) {}
  // A press or touch start: hit-tests the retained frame and tells the overlays. Returns the
  // hit node's id followed by its ancestors' ids; empty when nothing was hit.
  virtual std::vector<Id> press_at(ContextState&, Vec2) { return {}; }
  virtual void apply_action(ContextState&, const AccessRequest&) {}
  // A held press may turn into a long press.
  virtual void update_time(ContextState&, Duration) {}

  // The pass ends and no tooltip drove the hover intent.
  virtual void tooltip_unhovered(ContextState&, Duration, Vec2) {}
  // One rectangle per node of the pass.
  virtual std::vector<Rect> layout(ContextState&, PassFrame&) { return {}; }
  // The pass and its rectangles become the retained frame, replacing the stored one.
  virtual void retain(ContextState&, PassFrame&&, std::vector<Rect>&&) {}
  virtual bool retained_contains(Id) const { return false; }
  // Exit ghosts, the seven layers and the debug overlay.
  virtual void paint(ContextState&, tovu_gfx::Canvas&) {}
  virtual std::optional<Id> hovered() const { return std::nullopt; }
  // The resolved cursor of the retained node with that id; none when there is no such node.
  virtual std::optional<std::uint8_t> cursor_of(Id) const { return std::nullopt; }
  // Ends the frame's focus against the retained focus order.
  virtual FocusSettled end_focus(ContextState&) { return {}; }
  virtual void end_text_frame(ContextState&) {}
  virtual std::optional<PendingPress> pending_press() const { return std::nullopt; }
  // When the pointer rests on a tooltip candidate: the time it opens.
  virtual std::optional<Duration> tooltip_wake_at() const { return std::nullopt; }
  virtual bool ghosts_running() const { return false; }
};

// [SECTION] the context state

// Everything one window's UI keeps between frames and during a pass.
struct ContextState {
  explicit ContextState(style::Theme theme);

  // look
  style::Theme theme;
  // input
  tovu_core::input::InputState input;
  std::vector<TimedEvent> events;
  std::vector<AccessRequest> access_actions;
  // overlays
  overlay::OverlayState overlays;
  overlay::FloatingOrder floating_order;
  // memory
  Memory memory;
  // frame
  std::optional<PassFrame> frame;  // present exactly while a pass runs
  std::vector<Id> animating;
  bool reduced_motion = false;
  FrameInput frame_input;
  // counters
  std::uint64_t frame_number = 0;
  std::uint8_t passes = 0;
  // requests
  bool redraw_requested = false;
  bool discard_requested = false;
  std::optional<Duration> redraw_after;  // absolute frame time; only moves earlier in a frame
  bool tooltip_driven = false;
  bool quit_requested = false;
  // outputs
  std::vector<WindowRequest> window_requests;
  std::optional<std::string> copied_text;
  TextInputRequest text_input;
  std::vector<ScrollRequest> scroll_requests;

  std::unique_ptr<FramePieces> pieces;

  void begin_pass(const FrameInput& input);
  // The finished frame, or none: the pass was discarded and must be built again.
  std::optional<FrameOutput> end_pass();

  // Lowers the redraw-after deadline to `at` (absolute frame time).
  void request_redraw_at(Duration at);
  bool pass_in_progress() const { return frame.has_value(); }
};

// [SECTION] rules of the pass cycle

// Whether any rectangle a widget read while building disagrees with the new layout. Exact f32
// comparisons: a NaN never matches.
bool is_stale(std::span<const frame::AnsweredRect> answered, std::span<const Rect> rects);

// When a held press becomes a long press, if it still can: no drag or pan, the pointer known
// and within 6 logical pixels of the press.
std::optional<Duration> long_press_deadline(const std::optional<PendingPress>& press,
                                            const std::optional<Vec2>& pointer);

// How long the shell may sleep: the earliest deadline minus now, zero when it is past, none
// without deadlines.
std::optional<Duration> wake_after(std::span<const std::optional<Duration>> deadlines,
                                   Duration now);

}  // namespace tovu_ui
