/*
 * Turns each drawn frame into a text dump of named rectangles and input counts, and parses that
 * text back. Writer::pass runs while a frame is being built: it adds the frame's input to the
 * Shared record and, the first time, wraps the toolkit's frame pieces in DumpingPieces. When that
 * wrapper paints, it calls Shared::drawn, which joins the counts with the frame's rectangles,
 * decides whether the frame is settled and writes the file. A frame's input has to be counted
 * before it is painted, because drawn copies the counts as they stand.
 */
#include "ui/window/layout_dump.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <variant>

#include "fs/files.h"
#include "tovu_ui/context_state.h"
#include "tovu_ui/widget/state_view.h"

namespace orvik::ui::window::layout_dump {

std::vector<NamedRect> named_rects(const tovu_ui::frame::RetainedFrame& frame) {
  std::vector<NamedRect> out;
  const auto& nodes = frame.tree.nodes;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const tovu_ui::frame::Node& node = nodes[i];
    std::string name;
    // An accessible name wins even when it is empty: the node is then dropped below without its
    // text being tried.
    if (node.access->name) {
      name = *node.access->name;
    } else if (const auto* text = std::get_if<tovu_ui::frame::content::Text>(&node.content)) {
      name = text->text;
    }
    if (name.empty()) continue;
    // The dump holds one node a line, so a line break inside a name would split its entry in two.
    for (char& c : name) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    out.push_back({std::move(name), frame.drawn_bounds(static_cast<tovu_ui::NodeIndex>(i))});
  }
  return out;
}

namespace {

// The order of the fields and their labels is what state_from_text reads back; change both
// together.
std::string state_line(const FrameState& state) {
  std::string out = fmt::format("# frame {} presses {} releases {} keys {} pointer ", state.frame,
                                state.presses, state.releases, state.keys);
  out += state.pointer ? fmt::format("{} {}", state.pointer->first, state.pointer->second)
                       : std::string("none");
  out += fmt::format(" settled {} pid {}\n", state.settled ? 1 : 0, state.process);
  return out;
}

std::string rect_lines(const std::vector<NamedRect>& rects) {
  std::string out;
  for (const NamedRect& r : rects) {
    // Position and size are rounded separately, so x plus width can miss the rounded right edge by
    // a pixel: min.x 10.4 and width 20.4 give 10 and 20, though the edge at 30.8 rounds to 31.
    out += fmt::format("{} {} {} {} {}\n", std::lround(r.rect.min.x), std::lround(r.rect.min.y),
                       std::lround(r.rect.width()), std::lround(r.rect.height()), r.name);
  }
  return out;
}

}  // namespace

std::string to_text(const FrameState& state, const std::vector<NamedRect>& rects) {
  return state_line(state) + rect_lines(rects);
}

std::vector<NamedRect> from_text(std::string_view text) {
  std::vector<NamedRect> out;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    float x = 0, y = 0, w = 0, h = 0;
    // The state line falls out here too, since its leading "#" is not a number.
    if (!(fields >> x >> y >> w >> h)) continue;
    std::string name;
    // The name is the rest of the line, so spaces within it survive; only those before it are
    // dropped.
    std::getline(fields >> std::ws, name);
    out.push_back({std::move(name), tovu_core::geom::Rect::from_xywh(x, y, w, h)});
  }
  return out;
}

std::optional<FrameState> state_from_text(std::string_view text) {
  // Without a line break find gives npos and the whole text is taken as the state line.
  std::istringstream fields{std::string(text.substr(0, text.find('\n')))};
  FrameState s;
  std::string hash, f, p, r, k, at, x, st;
  int settled = 0;
  if (!(fields >> hash >> f >> s.frame >> p >> s.presses >> r >> s.releases >> k >> s.keys >> at >>
        x)) {
    return std::nullopt;
  }
  if (hash != "#" || f != "frame" || at != "pointer") return std::nullopt;
  // Read as a word because this place holds either "none" or the x coordinate; only a coordinate
  // is followed by a y.
  if (x != "none") {
    int y = 0;
    if (!(fields >> y)) return std::nullopt;
    s.pointer = std::pair{std::atoi(x.c_str()), y};
  }
  if (!(fields >> st >> settled) || st != "settled") return std::nullopt;
  s.settled = settled != 0;
  std::string pid;
  if (!(fields >> pid >> s.process) || pid != "pid") return std::nullopt;
  return s;
}

bool next_frame_follows(const tovu_ui::widget::StateView& state) {
  bool focus_moves = false;
  if (const tovu_ui::frame::RetainedFrame* drawn = state.previous_frame()) {
    // A copy, so that end_frame can be tried out here without moving the real focus.
    tovu_ui::interaction::FocusState focus = state.interaction().focus;
    const std::optional<tovu_ui::Id> before = focus.focused;
    focus.end_frame(drawn->focus_order);
    focus_moves = focus.focused != before;
  }
  return state.redraw_wanted() || focus_moves;
}

namespace {

bool is_modifier(const tovu_core::input::Key& key) {
  using tovu_core::input::NamedKey;
  if (key.kind != tovu_core::input::KeyKind::Named) return false;
  switch (key.named) {
    case NamedKey::Shift:
    case NamedKey::Control:
    case NamedKey::Alt:
    case NamedKey::Super:
    case NamedKey::CapsLock:
    case NamedKey::NumLock:
      return true;
    default:
      return false;
  }
}

}  // namespace

struct Writer::Shared {
  std::filesystem::path path;
  bool painter_installed = false;
  FrameState taken;  // the input counted so far; frame and pointer filled in when drawn
  // The last state that reached the file, empty until a write succeeds.
  std::optional<FrameState> written_state;
  std::string written_rects;

  // Set while the extra frame asked for by a quiet frame is still to be drawn.
  bool echo_asked = false;

  // Once the frame is drawn: it is the one the next input is aimed at.
  void drawn(const tovu_ui::widget::StateEdit& state) {
    // Asked before request_redraw below, so the answer does not include the redraw this function
    // requests itself.
    bool follows = next_frame_follows(state);
    if (!follows && !echo_asked) {
      // The shell carries out a frame's requests (text input on, the window's state) after
      // drawing it: the frame drawn after they took effect is the settled one.
      state.request_redraw();
      echo_asked = true;
      follows = true;
    } else {
      // Reached by the extra frame, or by one that more frames follow. If frame 7 is quiet it asks
      // for frame 8 and is written as unsettled; if 8 is quiet too, it is the settled one. If 8 is
      // followed by others, the next quiet frame has to ask again.
      echo_asked = false;
    }
    FrameState now = taken;
    now.frame = state.frame_number();
    now.process = ::getpid();
    if (const auto& pointer = state.input().pointer) {
      now.pointer = std::pair{static_cast<int>(std::lround(pointer->x)),
                              static_cast<int>(std::lround(pointer->y))};
    }
    now.settled = !follows;
    std::string rects = rect_lines(named_rects(*state.previous_frame()));
    FrameState unnumbered = now;
    // Takes over the written frame's number, so that a new number alone does not count as a
    // change.
    if (written_state) unnumbered.frame = written_state->frame;
    // While more frames follow, each is written: a test waiting for the frames after its input
    // sees them go by.
    if (now.settled && written_state && unnumbered == *written_state && rects == written_rects) {
      return;
    }
    // On failure the record keeps the last successful write, so later frames are still compared
    // with what was really written.
    if (!fs::write_atomic(path, state_line(now) + rects)) return;
    written_state = now;
    written_rects = std::move(rects);
  }
};

namespace {

// The toolkit's own layout and painting, then the dump of the frame just drawn.
class DumpingPieces final : public tovu_ui::FramePieces {
 public:
  DumpingPieces(std::unique_ptr<tovu_ui::FramePieces> inner, std::shared_ptr<Writer::Shared> to)
      : inner_(std::move(inner)), to_(std::move(to)) {}

  tovu_ui::frame::LaidOut layout(tovu_ui::ContextState& state,
                                 const tovu_ui::frame::FrameTree& tree) override {
    return inner_->layout(state, tree);
  }
  void paint(tovu_ui::ContextState& state, tovu_gfx::Canvas& canvas) override {
    inner_->paint(state, canvas);
    // Must come after the inner paint, as drawn reads the finished frame through previous_frame().
    to_->drawn(tovu_ui::widget::StateEdit(state));
  }

 private:
  std::unique_ptr<tovu_ui::FramePieces> inner_;
  // Shared with the Writer, so the record lives as long as either of them.
  std::shared_ptr<Writer::Shared> to_;
};

}  // namespace

Writer::Writer(std::filesystem::path path) : shared_(std::make_shared<Shared>()) {
  shared_->path = std::move(path);
}

std::optional<Writer> Writer::from_env() {
  const char* path = std::getenv("ORVIK_LAYOUT_DUMP");
  if (!path || !*path) return std::nullopt;
  return Writer(path);
}

void Writer::pass(const tovu_ui::ui::Ui& ui) {
  tovu_ui::widget::edit_state(ui.context, "layout dump", [&](const tovu_ui::widget::StateEdit& s) {
    // Wrapping again on a later pass would nest the wrappers and call drawn several times a frame.
    if (!shared_->painter_installed) {
      s.wrap_pieces([&](std::unique_ptr<tovu_ui::FramePieces> inner) {
        return std::make_unique<DumpingPieces>(std::move(inner), shared_);
      });
      shared_->painter_installed = true;
    }
    // A repeated pass of a frame takes no input.
    if (s.frame_number() == shared_->taken.frame) return;
    FrameState& taken = shared_->taken;
    // Marks the frame as counted, which makes its later passes return above.
    taken.frame = s.frame_number();
    taken.presses += s.input().buttons_pressed.size();
    taken.releases += s.input().buttons_released.size();
    if (s.edit_events().target) {
      // A field takes every press, a key typed twice within the frame too.
      for (const auto& e : s.edit_events().events) {
        const auto* k = std::get_if<tovu_ui::interaction::edit_event::KeyPress>(&e);
        // Repeats from a held key are left out, so holding a key down adds one.
        if (k && !k->repeat && !is_modifier(k->key)) ++taken.keys;
      }
    } else {
      for (const auto& key : s.input().keys_pressed) {
        if (!is_modifier(key)) ++taken.keys;
      }
    }
  });
}

}  // namespace orvik::ui::window::layout_dump
