/*
 * Maps a built-in widget kind to its spelling through a constant table indexed by the enum value,
 * so the table and the enum in the header must change together.
 */
#include "tovu_ui/style/widget_kind.h"

namespace tovu_ui::style {

// The result views a string literal, so a caller may keep it for the life of the program.
std::string_view builtin_kind_name(WidgetKind::Builtin kind) {
  // Order must match Builtin exactly: Label is 1 and names[1] is "Label". Too many names fail to
  // compile, but a missing one compiles, shifts the names after it and leaves an empty view at the
  // end.
  static constexpr std::string_view names[WidgetKind::BUILTIN_COUNT] = {
      "Plain", "Label", "Heading", "Button", "Checkbox", "CheckboxBox", "CheckMarkLong",
      "CheckMarkShort", "Slider", "SliderTrack", "SliderFill", "SliderThumb", "Row", "Column",
      "Stack", "Grid", "Canvas", "HorizontalSeparator", "VerticalSeparator", "Image", "Icon",
      "ScrollArea", "ScrollContent", "ScrollBar", "ScrollThumb", "Scrim", "Popup", "Tooltip",
      "Modal", "Toast", "MenuItem", "MenuBarItem", "TextInput", "SelectionHandle", "Radio",
      "RadioCircle", "RadioDot", "Toggle", "ToggleTrack", "ToggleThumb", "Segmented", "Segment",
      "SegmentIndicator", "NumberField", "StepperButton", "Dropdown", "DropdownChevron",
      "DropdownOption", "TabBar", "Tab", "TabIndicator", "TabPanel", "DisclosureHeader",
      "DisclosureChevron", "TreeItem", "Table", "TableRow", "TableCell", "ColumnResizer",
      "ProgressBar", "ProgressFill", "Badge", "Chip", "ChipRemove", "Avatar", "StatusDot",
      "ColorSwatch", "ColorPicker", "ColorArea", "ColorSlider", "ColorPopover", "ColorHandle",
      "Window", "WindowTitleBar", "WindowButton", "WindowContent", "Splitter", "CalendarHeader",
      "PickerButton", "CalendarDay", "CalendarWeek", "Plot", "PlotArea", "PlotLegend",
      "LegendItem", "LegendSwatch"};
  return names[kind];
}

}  // namespace tovu_ui::style
