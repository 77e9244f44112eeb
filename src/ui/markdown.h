#pragma once

// A small markdown viewer for mod descriptions: line-based blocks, inline markup reduced to
// plain text, each block shown as ordinary labels. No rich text, no links, no images.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovu_ui/ui/ui.h"

namespace orvik::ui::markdown {

// One parsed block; every string is plain text.
struct Block {
  struct Heading {
    std::uint8_t level = 1;  // the number of "#", 1 to 6
    std::string text;
    friend bool operator==(const Heading&, const Heading&) = default;
  };
  struct Paragraph {
    std::string text;
    friend bool operator==(const Paragraph&, const Paragraph&) = default;
  };
  struct ListItem {
    std::string marker;  // "•", or the item's digits and "."
    std::string text;
    friend bool operator==(const ListItem&, const ListItem&) = default;
  };
  struct Quote {
    std::string text;
    friend bool operator==(const Quote&, const Quote&) = default;
  };
  struct Code {
    std::string text;  // the fenced lines as written, joined by line feeds
    friend bool operator==(const Code&, const Code&) = default;
  };
  struct Rule {
    friend bool operator==(const Rule&, const Rule&) = default;
  };

  std::variant<Heading, Paragraph, ListItem, Quote, Code, Rule> value;
  friend bool operator==(const Block&, const Block&) = default;
};

// The start of a list item: its marker and the rest of the line.
struct ListItemStart {
  std::string marker;
  std::string_view rest;
  friend bool operator==(const ListItemStart&, const ListItemStart&) = default;
};

// Shows the text's blocks in a column, parsed afresh on every call.
void show_markdown(const tovu_ui::ui::Ui& ui, std::string_view text);
void show_block(const tovu_ui::ui::Ui& ui, const Block& block);

// The blocks of the text, in order.
std::vector<Block> blocks(std::string_view text);
// The text with inline markup removed: emphasis marks, code ticks, link targets, images and
// simple tags. (`inline` itself is a keyword.)
std::string inline_(std::string_view text);
// Just past the ")" closing the first "](" … ")" in the text.
std::optional<std::size_t> link_end(std::string_view text);
// A trimmed line that starts a list item: "- ", "* ", "+ " or digits and ". ".
std::optional<ListItemStart> list_item(std::string_view line);

}  // namespace orvik::ui::markdown
