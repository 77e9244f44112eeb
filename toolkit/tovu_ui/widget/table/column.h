#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tovu_ui/style/style.h"

namespace tovu_ui::widget::table {

// How a column's width is made: a kind and two parameters; b is the column's minimum (and the
// floor of a width the user dragged for every kind).
struct ColumnWidth {
  enum class Kind : std::uint32_t {
    Fixed = 0,
    Preferred = 1,
    FitContent = 2,
    Fill = 3,
    Percent = 4
  };
  Kind kind = Kind::Fixed;
  float a = 0;
  float b = 0;

  static constexpr ColumnWidth fixed(float px, float min = 0) { return {Kind::Fixed, px, min}; }
  static constexpr ColumnWidth preferred(float px, float min = 0) {
    return {Kind::Preferred, px, min};
  }
  static constexpr ColumnWidth fit_content(float min = 0) { return {Kind::FitContent, 0, min}; }
  static constexpr ColumnWidth fill(float weight = 1, float min = 0) {
    return {Kind::Fill, weight, min};
  }
  static constexpr ColumnWidth percent(float pct, float min = 0) {
    return {Kind::Percent, pct, min};
  }
};

// Horizontal placement of a column's header and cells.
enum class ColumnAlign : std::uint8_t { Start = 0, Centre = 1, End = 2 };

// The same placement as the layout names it: for the cells' content, and for a cell in its track.
constexpr style::Justify justify_of(ColumnAlign a) {
  switch (a) {
    case ColumnAlign::Centre:
      return style::Justify::Center;
    case ColumnAlign::End:
      return style::Justify::End;
    case ColumnAlign::Start:
      break;
  }
  return style::Justify::Start;
}
constexpr style::Align align_of(ColumnAlign a) {
  switch (a) {
    case ColumnAlign::Centre:
      return style::Align::Center;
    case ColumnAlign::End:
      return style::Align::End;
    case ColumnAlign::Start:
      break;
  }
  return style::Align::Start;
}

struct Column {
  std::string header_text;
  ColumnWidth width;
  bool sortable = false;
  bool resizable = false;
  ColumnAlign align = ColumnAlign::Start;

  static Column titled(std::string_view text, ColumnWidth width) {
    return Column{std::string(text), width};
  }
};

enum class SortOrder : std::uint8_t { Ascending = 0, Descending = 1 };

// The column and order the user chose; the caller orders its rows by it.
struct TableSort {
  std::uint64_t column = 0;
  SortOrder order = SortOrder::Ascending;
  friend bool operator==(const TableSort&, const TableSort&) = default;
};

enum class SelectionMode : std::uint8_t { None = 0, Single = 1, Multi = 2 };

}  // namespace tovu_ui::widget::table
