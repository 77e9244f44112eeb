#pragma once

// Where each named node of the last laid-out frame sits: what tests click on instead of
// guessed pixels. The program writes it only when ORVIK_LAYOUT_DUMP names a file.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tovu_core/geom/rect.h"
#include "tovu_ui/frame/retained_frame.h"
#include "tovu_ui/ui/ui.h"

namespace orvik::ui::window::layout_dump {

struct NamedRect {
  std::string name;            // the accessible name, else the node's text
  tovu_core::geom::Rect rect;  // window coordinates, after transforms
};

// The frame's nodes that have a name or a text, in frame order.
std::vector<NamedRect> named_rects(const tovu_ui::frame::RetainedFrame& frame);
// One line a node: "x y width height name", whole logical pixels.
std::string to_text(const std::vector<NamedRect>& rects);
// Reads the lines back; a malformed line is skipped.
std::vector<NamedRect> from_text(std::string_view text);

// Writes the dump at the start of a pass whenever the last frame's layout changed, and asks
// for one more frame so the dump catches up with the frame just built.
class Writer {
 public:
  explicit Writer(std::filesystem::path path) : path_(std::move(path)) {}
  // The variable's file, when set.
  static std::optional<Writer> from_env();
  void pass(const tovu_ui::ui::Ui& ui);

 private:
  std::filesystem::path path_;
  std::string written_;
};

}  // namespace orvik::ui::window::layout_dump
