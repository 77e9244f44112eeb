#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace tovu_ui::style {

// A name that is either static text or an owned copy; equal when the bytes are.
class StyleName {
 public:
  StyleName(const char* s) : value_(std::string_view(s)) {}  // NOLINT: static text
  static StyleName owned(std::string_view s) {
    StyleName n("");
    n.value_ = std::make_shared<const std::string>(s);
    return n;
  }
  std::string_view view() const {
    if (auto* s = std::get_if<std::string_view>(&value_)) return *s;
    return *std::get<std::shared_ptr<const std::string>>(value_);
  }
  friend bool operator==(const StyleName& a, const StyleName& b) { return a.view() == b.view(); }

 private:
  std::variant<std::string_view, std::shared_ptr<const std::string>> value_;
};

// What a frame node is: one of the built-in kinds, or a custom kind named by text.
class WidgetKind {
 public:
  enum Builtin : std::uint8_t {
    Plain, Label, Heading, Button, Checkbox, CheckboxBox, CheckMarkLong, CheckMarkShort, Slider,
    SliderTrack, SliderFill, SliderThumb, Row, Column, Stack, Grid, Canvas, HorizontalSeparator,
    VerticalSeparator, Image, Icon, ScrollArea, ScrollContent, ScrollBar, ScrollThumb, Scrim,
    Popup, Tooltip, Modal, Toast, MenuItem, MenuBarItem, TextInput, SelectionHandle, Radio,
    RadioCircle, RadioDot, Toggle, ToggleTrack, ToggleThumb, Segmented, Segment,
    SegmentIndicator, NumberField, StepperButton, Dropdown, DropdownChevron, DropdownOption,
    TabBar, Tab, TabIndicator, TabPanel, DisclosureHeader, DisclosureChevron, TreeItem, Table,
    TableRow, TableCell, ColumnResizer, ProgressBar, ProgressFill, Badge, Chip, ChipRemove,
    Avatar, StatusDot, ColorSwatch, ColorPicker, ColorArea, ColorSlider, ColorPopover,
    ColorHandle, Window, WindowTitleBar, WindowButton, WindowContent, Splitter, CalendarHeader,
    PickerButton, CalendarDay, CalendarWeek, Plot, PlotArea, PlotLegend, LegendItem,
    LegendSwatch,
  };
  static constexpr int BUILTIN_COUNT = 86;

  WidgetKind(Builtin b = Plain) : value_(b) {}  // NOLINT: built-in kinds convert
  static WidgetKind custom(StyleName name) {
    WidgetKind k;
    k.value_ = std::move(name);
    return k;
  }

  bool is_builtin() const { return std::holds_alternative<Builtin>(value_); }
  Builtin builtin() const { return std::get<Builtin>(value_); }
  std::string_view custom_name() const {
    auto* n = std::get_if<StyleName>(&value_);
    return n ? n->view() : std::string_view{};
  }

  // Built-in kinds, nearly every node's, compare as two bytes.
  [[gnu::always_inline]] friend bool operator==(const WidgetKind& a, const WidgetKind& b) {
    const Builtin* x = std::get_if<Builtin>(&a.value_);
    const Builtin* y = std::get_if<Builtin>(&b.value_);
    if (x || y) return x && y && *x == *y;
    return a.custom_name() == b.custom_name();
  }

 private:
  std::variant<Builtin, StyleName> value_;
};

// The name of the built-in kind, as the code spells it ("TableRow").
std::string_view builtin_kind_name(WidgetKind::Builtin kind);

}  // namespace tovu_ui::style
