#include "ui/markdown.h"

#include <fmt/format.h>

#include "common/overloaded.h"
#include "format/text.h"
#include "tovu_ui/widget/container.h"
#include "tovu_ui/widget/label.h"
#include "tovu_ui/widget/separator.h"
#include "ui/theme.h"

// [SECTION] white space and lines
// [SECTION] inline markup
// [SECTION] blocks
// [SECTION] showing

namespace orvik::ui::markdown {

namespace {

// [SECTION] white space and lines

// Byte length of the Unicode white space character starting at `i`, or 0.
std::size_t space_at(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const std::size_t left = s.size() - i;
  const unsigned char c = b(0);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c < 0xC2 || left < 2) return 0;
  if (c == 0xC2) return b(1) == 0x85 || b(1) == 0xA0 ? 2 : 0;
  if (left < 3) return 0;
  if (c == 0xE1) return b(1) == 0x9A && b(2) == 0x80 ? 3 : 0;
  if (c == 0xE2 && b(1) == 0x80) {
    const unsigned char d = b(2);
    return d <= 0x8A || d == 0xA8 || d == 0xA9 || d == 0xAF ? 3 : 0;
  }
  if (c == 0xE2) return b(1) == 0x81 && b(2) == 0x9F ? 3 : 0;
  if (c == 0xE3) return b(1) == 0x80 && b(2) == 0x80 ? 3 : 0;
  return 0;
}

// Byte length of the white space character ending just before `end`, or 0.
std::size_t space_before(std::string_view s, std::size_t end) {
  for (std::size_t len : {1, 2, 3}) {
    if (end >= len && space_at(s, end - len) == len) return len;
  }
  return 0;
}

std::string_view trim(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    const std::size_t n = space_at(s, start);
    if (n == 0) break;
    start += n;
  }
  std::size_t end = s.size();
  while (end > start) {
    const std::size_t n = space_before(s, end);
    if (n == 0) break;
    end -= n;
  }
  return s.substr(start, end - start);
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Lines at each line feed; a carriage return before one goes with it, and a final line feed
// ends the last line rather than starting an empty one.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  format::Lines walk(text);
  for (std::string_view line; walk.next(line);) lines.push_back(line);
  return lines;
}

bool is_fence(std::string_view trimmed) {
  return trimmed.starts_with("```");
}

bool is_rule(std::string_view t) {
  return t.size() >= 3 && t.find_first_not_of("*-_") == std::string_view::npos;
}

// "#" to "######" and a space: the level; anything else is no heading.
std::optional<std::uint8_t> heading_level(std::string_view t) {
  const std::size_t hashes = std::min(t.find_first_not_of('#'), t.size());
  if (hashes < 1 || hashes > 6 || hashes >= t.size() || t[hashes] != ' ') return std::nullopt;
  return static_cast<std::uint8_t>(hashes);
}

// Whether "<" at `open` and the ">" at `close` hold only letters, digits, "-" and "/".
bool is_simple_tag(std::string_view s, std::size_t open, std::size_t close) {
  if (close == std::string_view::npos) return false;
  for (std::size_t i = open + 1; i < close; ++i) {
    const char c = s[i];
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '-' || c == '/';
    if (!ok) return false;
  }
  return true;
}

// The characters the inline pass looks at; everything else is copied as it is.
bool is_mark(char c) {
  return c == '!' || c == '[' || c == '*' || c == '`' || c == '_' || c == '<';
}

// The first occurrence of a needle at or after a position, for positions that only grow.
class NextOf {
 public:
  NextOf(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}
  std::size_t from(std::size_t at) {
    if (!searched_ || (found_ != std::string_view::npos && found_ < at)) {
      found_ = text_.find(needle_, at);
      searched_ = true;
    }
    return found_;
  }

 private:
  std::string_view text_;
  std::string_view needle_;
  std::size_t found_ = std::string_view::npos;
  bool searched_ = false;
};

}  // namespace

// [SECTION] inline markup

std::optional<std::size_t> link_end(std::string_view text) {
  const std::size_t open = text.find("](");
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = text.find(')', open + 2);
  if (close == std::string_view::npos) return std::nullopt;
  return close + 1;
}

std::string inline_(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The next "](", ")" and ">" at or after a position, found again only once passed, so text
  // full of unclosed brackets stays linear.
  NextOf link_open(text, "]("), link_close(text, ")"), tag_close(text, ">");
  // link_end of the text from `at`, as an offset into the whole text.
  auto link_end_from = [&](std::size_t at) -> std::optional<std::size_t> {
    const std::size_t open = link_open.from(at);
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = link_close.from(open + 2);
    if (close == std::string_view::npos) return std::nullopt;
    return close + 1;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t plain = i;
    while (plain < text.size() && !is_mark(text[plain])) ++plain;
    out.append(text.substr(i, plain - i));
    i = plain;
    if (i == text.size()) break;
    const char c = text[i];
    if (c == '!') {
      // Images vanish, their alternative text with them.
      std::optional<std::size_t> end;
      if (i + 1 < text.size() && text[i + 1] == '[') end = link_end_from(i);
      if (end) {
        i = *end;
      } else {
        out += c;
        ++i;
      }
    } else if (c == '[') {
      // A link shows its text as written; the target goes.
      if (std::optional<std::size_t> end = link_end_from(i + 1)) {
        out.append(text.substr(i + 1, link_open.from(i + 1) - (i + 1)));
        i = *end;
      } else {
        out += c;
        ++i;
      }
    } else if (c == '*' || c == '`' || (c == '_' && i + 1 < text.size() && text[i + 1] == '_')) {
      while (i < text.size() && text[i] == c) ++i;
    } else if (c == '<' && is_simple_tag(text, i, tag_close.from(i + 1))) {
      i = tag_close.from(i + 1) + 1;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::optional<ListItemStart> list_item(std::string_view line) {
  if (line.size() >= 2 && (line[0] == '-' || line[0] == '*' || line[0] == '+') && line[1] == ' ') {
    return ListItemStart{"\u2022", line.substr(2)};
  }
  std::size_t digits = 0;
  while (digits < line.size() && is_digit(line[digits])) ++digits;
  if (digits == 0 || !line.substr(digits).starts_with(". ")) return std::nullopt;
  // The number as written: items are never renumbered.
  return ListItemStart{fmt::format("{}.", line.substr(0, digits)), line.substr(digits + 2)};
}

// [SECTION] blocks

std::vector<Block> blocks(std::string_view text) {
  const std::vector<std::string_view> lines = split_lines(text);
  std::vector<Block> out;
  // Lines of a list item or paragraph joined, reused from block to block.
  std::string joined;
  std::size_t i = 0;
  // The next line, when there is one.
  auto next = [&]() -> std::optional<std::string_view> {
    if (i < lines.size()) return lines[i];
    return std::nullopt;
  };
  while (i < lines.size()) {
    const std::string_view t = trim(lines[i++]);
    if (t.empty()) continue;

    if (is_fence(t)) {
      std::string code;
      bool first = true;
      while (i < lines.size()) {
        const std::string_view line = lines[i++];
        if (is_fence(trim(line))) break;
        if (!first) code += '\n';
        code += line;
        first = false;
      }
      out.push_back({Block::Code{std::move(code)}});
      continue;
    }
    if (is_rule(t)) {
      out.push_back({Block::Rule{}});
      continue;
    }
    if (std::optional<std::uint8_t> level = heading_level(t)) {
      out.push_back({Block::Heading{*level, inline_(t.substr(*level + 1))}});
      continue;
    }
    if (t.starts_with('>')) {
      out.push_back({Block::Quote{inline_(trim(t.substr(1)))}});
      continue;
    }
    if (std::optional<ListItemStart> item = list_item(t)) {
      // Continued by indented lines (a leading space; a tab does not count).
      joined.assign(item->rest);
      while (std::optional<std::string_view> n = next()) {
        const std::string_view nt = trim(*n);
        if (n->empty() || !n->starts_with(' ') || nt.empty() || list_item(nt)) break;
        joined += ' ';
        joined += nt;
        ++i;
      }
      out.push_back({Block::ListItem{std::move(item->marker), inline_(joined)}});
      continue;
    }
    joined.assign(t);
    while (std::optional<std::string_view> n = next()) {
      const std::string_view nt = trim(*n);
      if (nt.empty() || is_fence(nt) || nt.starts_with('#') || nt.starts_with('>') ||
          list_item(nt)) {
        break;
      }
      joined += ' ';
      joined += nt;
      ++i;
    }
    std::string shown = inline_(joined);
    if (!trim(shown).empty()) out.push_back({Block::Paragraph{std::move(shown)}});
  }
  return out;
}

// [SECTION] showing

namespace {

using tovu_ui::layout::Size;
using tovu_ui::style::Style;
namespace palette = theme::palette;

Style code_style(Style s) {
  static const Style code = Style{}
                                .with_font_size(12)
                                .with_font_family(tovu_text::collection::GenericFamily::Monospace)
                                .color(palette::kText);
  return Style::merge(std::move(s), code);
}

}  // namespace

void show_block(const tovu_ui::ui::Ui& ui, const Block& block) {
  std::visit(common::Overloaded{
                 [&](const Block::Heading& h) {
                   const int size = h.level == 1 ? 17 : h.level == 2 ? 15 : 14;
                   ui.label(h.text).style([&](Style s) {
                     return s.with_font_size(static_cast<float>(size))
                         .with_font_weight(600)
                         .color(palette::kText);
                   });
                 },
                 [&](const Block::Paragraph& p) {
                   ui.label(p.text).style([](Style s) { return s.color(palette::kText); });
                 },
                 [&](const Block::ListItem& item) {
                   ui.row()
                       .style([](Style s) {
                         return s.with_gap(8)
                             .with_width(Size::fraction(1))
                             .with_align_items(tovu_ui::style::Align::Start);
                       })
                       .show([&](tovu_ui::ui::Ui& row) {
                         row.label(item.marker).style([](Style s) {
                           return s.color(palette::kTextMuted);
                         });
                         row.label(item.text).style([](Style s) {
                           return s.color(palette::kText).with_width(Size::fraction(1));
                         });
                       });
                 },
                 [&](const Block::Quote& q) {
                   ui.label(q.text).style([](Style s) {
                     return s.color(palette::kTextMuted)
                         .with_padding({0, 0, 0, 10})
                         .with_border(tovu_ui::style::Border{
                             tovu_gfx::Paint::solid(palette::kBorder), {0, 0, 0, 2}});
                   });
                 },
                 [&](const Block::Code& c) {
                   ui.column()
                       .style([](Style s) {
                         return s.with_width(Size::fraction(1))
                             .with_padding({10, 10, 10, 10})
                             .bg(palette::kSurface)
                             .with_corner_radii({4, 4, 4, 4})
                             .with_clip(true);
                       })
                       .show([&](tovu_ui::ui::Ui& column) {
                         tovu_ui::widget::Label code = column.label(c.text).style(code_style);
                         code.wrap = false;
                       });
                 },
                 [&](const Block::Rule&) { ui.separator(); },
             },
             block.value);
}

void show_markdown(const tovu_ui::ui::Ui& ui, std::string_view text) {
  ui.column()
      .style([](Style s) { return s.with_gap(8).with_width(Size::fraction(1)); })
      .show([&](tovu_ui::ui::Ui& column) {
        const std::vector<Block> parsed = blocks(text);
        for (std::size_t i = 0; i < parsed.size(); ++i) {
          show_block(column.with_scope(tovu_ui::Id::with(column.parent_id, std::uint64_t{i})),
                     parsed[i]);
        }
      });
}

}  // namespace orvik::ui::markdown
