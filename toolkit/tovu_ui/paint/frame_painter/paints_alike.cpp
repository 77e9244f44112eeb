#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <variant>

#include "tovu_ui/paint/frame_painter.h"
#include "tovu_ui/paint/frame_painter/parts.h"

namespace tovu_ui::paint {

namespace tl = tovu_text::layout;

namespace {

// content == content, with no content and text, most nodes', compared without a visit.
bool same_content(const frame::NodeContent& a, const frame::NodeContent& b) {
  if (a.index() != b.index()) return false;
  if (a.index() == kNoContent) return true;
  if (a.index() == kTextContent) {
    const auto& x = *std::get_if<frame::content::Text>(&a);
    const auto& y = *std::get_if<frame::content::Text>(&b);
    return x.wrap == y.wrap && x.text == y.text;
  }
  return a == b;
}

}  // namespace

bool paints_alike(const frame::RetainedFrame& now, const frame::RetainedFrame& before,
                  const style::ResolveMemo& memo) {
  const frame::NodeList& a = now.tree.nodes;
  const frame::NodeList& b = before.tree.nodes;
  const std::size_t n = a.size();
  if (b.size() != n) return false;
  // Places and text extents bit for bit: equal numbers of another sign or NaN may draw otherwise.
  const auto same_bits = [](const auto& x, const auto& y) {
    return x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
  };
  const std::size_t laid_out = now.text_layouts.size();
  if (!same_bits(now.rects.rects, before.rects.rects) ||
      !same_bits(now.text_sizes, before.text_sizes) || before.text_layouts.size() != laid_out) {
    return false;
  }
  // Many nodes share a look (a table's cells): a pair found alike is remembered by the new
  // look's address, so most nodes compare two addresses.
  struct Pair {
    const style::ResolvedStyle* now = nullptr;
    const style::ResolvedStyle* before = nullptr;
  };
  std::array<Pair, 256> alike{};
  for (std::size_t i = 0; i < n; ++i) {
    const frame::Node& x = a[i];
    const frame::Node& y = b[i];
    if (x.id != y.id || x.parent != y.parent || x.layer != y.layer || x.enter || y.enter) {
      return false;
    }
    const style::ResolvedStyle* s = &*x.style;
    const style::ResolvedStyle* t = &*y.style;
    const auto at = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(s));
    Pair& pair = alike[(at * 0x9E3779B97F4A7C15ull) >> 56];
    if (pair.now != s || pair.before != t) {
      // One address in both frames tells nothing of what it held before, but for a stable look.
      if (s->exit || (s == t ? !memo.is_stable(s) : !(*s == *t))) return false;
      pair = {s, t};
    }
    if (x.children != y.children || !same_content(x.content, y.content)) return false;
    if (i < laid_out) {
      // A layout handed on from frame to frame shares its data; one made again is drawn again.
      const std::optional<tl::TextLayout>& p = now.text_layouts[i];
      const std::optional<tl::TextLayout>& q = before.text_layouts[i];
      if (p.has_value() != q.has_value() || (p && &p->data() != &q->data())) return false;
    }
  }
  // Layouts past the nodes draw nothing.
  return true;
}

}  // namespace tovu_ui::paint
