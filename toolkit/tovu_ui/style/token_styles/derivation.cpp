/*
 * Gathers the looks of the widget families into the base style, the widget list and the variant
 * list that make up a theme's defaults. Each family returns its own vector, and append moves the
 * entries onto the end of one result, so the order of the calls is the order of the entries.
 * Number fields have no family of their own and are written out here, with the stepper buttons
 * derived from the controls family.
 */
#include "tovu_ui/style/token_styles/derivation.h"

#include <iterator>

#include "tovu_ui/style/token_styles/calendar.h"
#include "tovu_ui/style/token_styles/choice_lists.h"
#include "tovu_ui/style/token_styles/color_editing.h"
#include "tovu_ui/style/token_styles/common.h"
#include "tovu_ui/style/token_styles/containers.h"
#include "tovu_ui/style/token_styles/controls.h"
#include "tovu_ui/style/token_styles/disclosure.h"
#include "tovu_ui/style/token_styles/indicators.h"
#include "tovu_ui/style/token_styles/navigation.h"
#include "tovu_ui/style/token_styles/overlays.h"
#include "tovu_ui/style/token_styles/plots.h"
#include "tovu_ui/style/token_styles/scrolling.h"
#include "tovu_ui/style/token_styles/selection_controls.h"
#include "tovu_ui/style/token_styles/tables.h"
#include "tovu_ui/style/token_styles/text.h"
#include "tovu_ui/style/token_styles/windows.h"

namespace tovu_ui::style::token_styles::derivation {

namespace {

// Takes the source by value, so a family's returned vector is moved in and its entries are then
// moved out one by one, sparing a copy of each style.
template <class T>
void append(std::vector<T>& into, std::vector<T> more) {
  into.insert(into.end(), std::make_move_iterator(more.begin()),
              std::make_move_iterator(more.end()));
}

}  // namespace

ResolvedStyle base_style(const ThemeTokens& t) {
  ResolvedStyle base;
  base.text_paint = solid(t.text);
  base.font_size = t.text_body;
  return base;
}

WidgetStyles widget_styles(const ThemeTokens& t) {
  WidgetStyles out;
  // Room for one entry per built-in kind avoids regrowth while appending. It is a hint and not a
  // limit: more entries would still fit, at the cost of a reallocation.
  out.reserve(WidgetKind::BUILTIN_COUNT);
  append(out, text::widget_styles(t));
  append(out, choice_lists::widget_styles(t));
  append(out, calendar::widget_styles(t));
  append(out, color_editing::widget_styles(t));
  append(out, containers::widget_styles(t));
  append(out, controls::widget_styles(t));
  append(out, selection_controls::widget_styles(t));
  append(out, disclosure::widget_styles(t));
  append(out, indicators::widget_styles(t));
  append(out, navigation::widget_styles(t));
  // Number fields: a row of the field and its two stepper buttons.
  out.push_back({WidgetKind::NumberField, Style{}
                                              .with_gap(t.space_xs)
                                              .with_direction(Direction::Row)
                                              .with_align_items(Align::Center)});
  // Keeps the button's state looks but fixes a square. With a control_height of 32 it is 32 by 32,
  // and zero padding leaves the inside to the symbol.
  out.push_back({WidgetKind::StepperButton, controls::button_style(t)
                                                .with_width(fixed(t.control_height))
                                                .with_height(fixed(t.control_height))
                                                .with_padding(all(0))});
  append(out, scrolling::widget_styles(t));
  append(out, overlays::widget_styles(t));
  append(out, windows::widget_styles(t));
  append(out, tables::widget_styles(t));
  append(out, plots::widget_styles(t));
  return out;
}

// A family that gains variants must be appended here as well as in widget_styles.
VariantStyles variant_styles(const ThemeTokens& t) {
  VariantStyles out;
  append(out, text::variant_styles(t));
  append(out, choice_lists::variant_styles(t));
  append(out, calendar::variant_styles(t));
  append(out, color_editing::variant_styles(t));
  append(out, containers::variant_styles(t));
  append(out, controls::variant_styles(t));
  append(out, indicators::variant_styles(t));
  // Narrower than a full control: a control_width of 200 gives at most 120.
  out.push_back(
      {WidgetKind::TextInput, "number",
       Style{}.with_width(at_most(0.6f * t.control_width)).with_text_align(TextAlign::Center)});
  append(out, scrolling::variant_styles(t));
  append(out, overlays::variant_styles(t));
  append(out, tables::variant_styles(t));
  return out;
}

}  // namespace tovu_ui::style::token_styles::derivation
