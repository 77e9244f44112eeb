#pragma once

// Where each named node of the last drawn frame sits, and what input the program had taken by
// then: what tests click on instead of guessed pixels, and what they wait on before their next
// input. The program writes it only when ORVIK_LAYOUT_DUMP names a file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovu_core/geom/rect.h"
#include "tovu_ui/frame/retained_frame.h"
#include "tovu_ui/ui/ui.h"

namespace tovu_ui::widget {
class StateView;
}

namespace orvik::ui::window::layout_dump {

struct NamedRect {
  std::string name;            // the accessible name, else the node's text
  tovu_core::geom::Rect rect;  // window coordinates, after transforms
};

// The input a drawn frame had taken, counted from the start, and whether another frame follows.
struct FrameState {
  std::uint64_t frame = 0;     // the frame's number
  std::uint64_t presses = 0;   // pointer button presses
  std::uint64_t releases = 0;  // pointer button releases
  // Presses of keys other than modifiers; outside a text field one key pressed twice within a
  // frame counts once.
  std::uint64_t keys = 0;
  // Whole logical pixels; none while the pointer is outside the window.
  std::optional<std::pair<int, int>> pointer;
  // No further frame was asked for and the previous frame's requests to the shell were carried
  // out: what the window shows stays until something happens.
  bool settled = false;
  // The program that drew it: a copy the program starts of itself writes to the same place.
  std::int64_t process = 0;

  friend bool operator==(const FrameState&, const FrameState&) = default;
};

// The frame's nodes that have a name or a text, in frame order.
std::vector<NamedRect> named_rects(const tovu_ui::frame::RetainedFrame& frame);
// A first line "# frame N presses N releases N keys N pointer X Y|none settled 0|1 pid N",
// then one line a node: "x y width height name", whole logical pixels.
std::string to_text(const FrameState& state, const std::vector<NamedRect>& rects);
// Reads the node lines back; the state line and malformed lines are skipped.
std::vector<NamedRect> from_text(std::string_view text);
// The state line; none when there is none or it is malformed.
std::optional<FrameState> state_from_text(std::string_view text);

// Counts the input each frame takes and writes the dump once a frame is drawn, whenever the
// layout, the input taken or the settledness changed, and every frame while more frames follow.
// A frame that asks for no other gets one more, drawn after the shell carried out its requests.
class Writer {
 public:
  explicit Writer(std::filesystem::path path);
  // The variable's file, when set.
  static std::optional<Writer> from_env();
  // Called at the start of every pass of every frame.
  void pass(const tovu_ui::ui::Ui& ui);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

// Whether the shell will draw another frame right after this one, as end_pass decides it: a
// redraw asked for, an animation or exit ghost running, an action waiting or the focus moving.
bool next_frame_follows(const tovu_ui::widget::StateView& state);

}  // namespace orvik::ui::window::layout_dump
