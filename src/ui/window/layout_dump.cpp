#include "ui/window/layout_dump.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <variant>

#include "fs/files.h"
#include "tovu_ui/context_state.h"

namespace orvik::ui::window::layout_dump {

std::vector<NamedRect> named_rects(const tovu_ui::frame::RetainedFrame& frame) {
  std::vector<NamedRect> out;
  const auto& nodes = frame.tree.nodes;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const tovu_ui::frame::Node& node = nodes[i];
    std::string name;
    if (node.access.name) {
      name = *node.access.name;
    } else if (const auto* text = std::get_if<tovu_ui::frame::content::Text>(&node.content)) {
      name = text->text;
    }
    if (name.empty()) continue;
    for (char& c : name) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    out.push_back({std::move(name), frame.drawn_bounds(static_cast<tovu_ui::NodeIndex>(i))});
  }
  return out;
}

std::string to_text(const std::vector<NamedRect>& rects) {
  std::string out;
  for (const NamedRect& r : rects) {
    out += fmt::format("{} {} {} {} {}\n", std::lround(r.rect.min.x), std::lround(r.rect.min.y),
                       std::lround(r.rect.width()), std::lround(r.rect.height()), r.name);
  }
  return out;
}

std::vector<NamedRect> from_text(std::string_view text) {
  std::vector<NamedRect> out;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    float x = 0, y = 0, w = 0, h = 0;
    if (!(fields >> x >> y >> w >> h)) continue;
    std::string name;
    std::getline(fields >> std::ws, name);
    out.push_back({std::move(name), tovu_core::geom::Rect::from_xywh(x, y, w, h)});
  }
  return out;
}

std::optional<Writer> Writer::from_env() {
  const char* path = std::getenv("ORVIK_LAYOUT_DUMP");
  if (!path || !*path) return std::nullopt;
  return Writer(path);
}

void Writer::pass(const tovu_ui::ui::Ui& ui) {
  std::string text = ui.context.shared().lend("layout dump", [](const tovu_ui::ContextState& s) {
    return s.retained ? to_text(named_rects(*s.retained)) : std::string();
  });
  if (text.empty() || text == written_) return;
  if (fs::write_atomic(path_, text)) written_ = std::move(text);
  // The frame being built now lays out later: look again then.
  ui.request_redraw();
}

}  // namespace orvik::ui::window::layout_dump
