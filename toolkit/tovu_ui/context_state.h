#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "tovu_core/geom/rect.h"
#include "tovu_core/input/input_state.h"
#include "tovu_gfx/display/canvas.h"
#include "tovu_text/text_context.h"
#include "tovu_ui/access/access_node.h"
#include "tovu_ui/frame/frame_tree.h"
#include "tovu_ui/frame/retained_frame.h"
#include "tovu_ui/frame_output.h"
#include "tovu_ui/id_scope.h"
#include "tovu_ui/interaction/edit_events.h"
#include "tovu_ui/interaction/interaction_state.h"
#include "tovu_ui/layout/compute/pass.h"
#include "tovu_ui/layout/tree.h"
#include "tovu_ui/layout_bridge.h"
#include "tovu_ui/memory.h"
#include "tovu_ui/overlay/floating_order.h"
#include "tovu_ui/overlay/hover_intent.h"
#include "tovu_ui/overlay/overlay_state.h"
#include "tovu_ui/overlay/toast_queue.h"
#include "tovu_ui/paint/debug_overlay.h"
#include "tovu_ui/paint/exit_ghosts.h"
#include "tovu_ui/paint/painter_memory.h"
#include "tovu_ui/style/resolve.h"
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
  Id id;
  access::Action action;
};

struct ContextState;

// [SECTION] the pieces a pass calls into

// Layout, exit ghosts and painting plug into the pass cycle here; the cycle keeps the
// order of the calls and every decision between them. The default layout is the
// layout bridge; the default paints the seven layers with the exit ghosts, then the debug
// overlay.
class FramePieces {
 public:
  virtual ~FramePieces() = default;

  // One rectangle and content size per node of the pass, and the text layouts made on the way.
  virtual frame::LaidOut layout(ContextState& state, const frame::FrameTree& tree);
  // Exit ghosts, the seven layers and the debug overlay. When `state.drawn.alike`, the canvas
  // holds the last frame's drawing already, which this frame would record again: nothing more is
  // drawn.
  virtual void paint(ContextState& state, tovu_gfx::Canvas& canvas);
};

// [SECTION] the context state

using ActionsById =
    std::unordered_map<Id, std::vector<access::Action>, tovu_core::PassThroughHasher>;

// Everything one window's UI keeps between frames and during a pass.
struct ContextState {
  explicit ContextState(style::Theme theme);

  // look
  style::Theme theme;
  style::ThemeIndex theme_index;    // of `theme`, made at the start of every pass
  style::ResolveMemo resolve_memo;  // its stable looks stay while the theme does
  // text
  tovu_text::TextContext text;
  // input
  tovu_core::input::InputState input;
  std::vector<TimedEvent> events;
  std::vector<AccessRequest> access_actions;
  // interaction
  interaction::InteractionState interaction;
  interaction::EditEvents edit_events;
  overlay::HoverIntent tooltip_intent;
  ActionsById requested_actions;  // this frame's, for Ui::action_requested
  // overlays
  overlay::OverlayState overlays;
  overlay::FloatingOrder floating_order;
  overlay::ToastQueue toasts;
  // memory
  Memory memory;
  // frame
  std::optional<frame::FrameTree> frame;  // present exactly while a pass runs
  std::optional<frame::RetainedFrame> retained;
  // Layout's working lists, kept so a re-layout reuses their storage.
  layout::LayoutTree layout_tree;
  layout::PassScratch layout_scratch;
  frame::LaidOut spare_layout;  // the replaced frame's result lists, filled again
  // The frame before the retained one, emptied: the next pass builds into its lists and tables.
  frame::FrameTree spare_tree;
  std::optional<frame::RetainedFrame> spare_frame;
  // Text measurements of the layout that made `memo_layout`; layouts count up per end_pass.
  layout_bridge::TextMemo text_memo;
  std::uint64_t layouts_made = 0;
  std::optional<std::uint64_t> memo_layout;
  std::vector<Id> animating;
  // By place, the node last committed there and whether it had neither a style motion nor an
  // entrance then, as of memory's added stamp: such a node need not look in memory again.
  struct StillMotion {
    Id id;
    std::uint64_t stamp = 0;
    bool no_motion = false;
    bool no_entrance = false;
  };
  std::vector<StillMotion> still_motion;
  // How the node being committed is taken in, reused from node to node.
  frame::Append append;
  // The frame's canvas; a list handed back gives it its storage (Context::recycle).
  tovu_gfx::Canvas canvas{1};
  // The last list handed out, kept whole when it comes back drawn and as it went out: a frame
  // that paints what the frame it was painted from painted hands it out again instead of
  // recording it anew. Retained frames are counted to tell which one it was painted from.
  struct Drawn {
    tovu_gfx::DisplayList list;
    bool held = false;
    // How the list went out, to know it when it comes back.
    const void* out_at = nullptr;
    std::size_t out_len = 0;
    std::uint64_t retained_count = 0;  // retained frames made so far
    std::uint64_t painted = 0;         // the count of the frame last painted, 0 for none
    bool painted_plain = false;        // no ghost nor debug overlay drawn in it
    bool alike = false;                // this frame paints alike: the list is handed out again
    bool enabled = true;               // off, every frame is painted (tests compare both ways)
    std::uint64_t handed_again = 0;    // frames that handed the list out again
  } drawn;
  paint::ExitGhosts ghosts;
  paint::PainterMemory painter_memory;
  paint::DebugOverlay debug_overlay;
  bool reduced_motion = false;
  FrameInput frame_input;
  // counters
  std::uint64_t frame_number = 0;
  std::uint8_t passes = 0;
  // Memory's call-site ids, looked up when a pass begins; read only while a pass is in progress
  // (`frame` present), when it names the table of the current `memory`.
  CallSiteIds* call_sites = nullptr;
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
  // Whether the pass's end asks the shell for another frame at once: a redraw asked for, an
  // animation or exit ghost running, or an accessibility action waiting.
  bool redraw_wanted() const {
    return redraw_requested || !animating.empty() || ghosts.running() || !access_actions.empty();
  }
  // The root node every pass starts from: the theme's base look over the whole viewport. Its
  // look is `root_look`, which the tree copies when it restarts.
  frame::Node root_node();
  style::ResolvedStyle root_look;
};

// [SECTION] rules of the pass cycle

// Whether any rectangle a widget read while building disagrees with the new layout. Exact f32
// comparisons: a NaN never matches.
bool is_stale(std::span<const frame::AnsweredRect> answered, std::span<const Rect> rects);

// When a held press becomes a long press, if it still can: no drag or pan, the pointer known
// and within 6 logical pixels of the press.
std::optional<Duration> long_press_deadline(const interaction::InteractionState& state);

// How long the shell may sleep: the earliest deadline minus now, zero when it is past, none
// without deadlines.
std::optional<Duration> wake_after(std::span<const std::optional<Duration>> deadlines,
                                   Duration now);

}  // namespace tovu_ui
