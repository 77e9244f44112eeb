// The default looks checked as data: each case resolves one node of a kind, variant and
// state through resolve_style and compares one property with a formula of tokens. Every case
// runs with the dark tokens and again with tokens that each have their own unusual value, so a
// stored dark colour, a swapped token or a missing nested override fails the second run.

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>

#include "theme_dump.h"
#include "token_formula.h"
#include "tovu_ui/style/preset/carbon.h"
#include "tovu_ui/style/resolve.h"
#include "tovu_ui/style/token_styles/common.h"
#include "tovu_ui/style/token_styles/scrolling.h"
#include "tovu_ui/style/token_styles/state_looks.h"

namespace tovu_ui::style {
namespace {

using testing::evaluate;
using testing::Value;
using tovu_core::color::Color;
using tovu_gfx::Paint;
using K = WidgetKind;

// One row of the tables below: run_cases resolves kind, variant and states into a style, and check
// compares the named property with the value of the formula. A look is covered only as far as it
// has rows, so a new property of a look needs a row of its own.
struct Case {
  WidgetKind::Builtin kind;
  // With an empty string run_cases passes an empty optional and builds no Variant. A name with a
  // space, such as classic horizontal, is handed over whole as one variant.
  const char* variant;  // "" for none
  // Read by flags_of, which searches for the state names inside the text, so their order and the
  // sign between them do not matter.
  const char* states;   // "hover", "selected+focus", … ; "" for none
  // Must be one of the names that check compares against; another name is reported as a failure.
  // The name look stands for several properties that are checked together.
  const char* property;
  // Evaluated anew for each token set, so a value that follows a token has to be written with the
  // token's name. A plain number such as 24 or 0.5 says that the look keeps this value whatever
  // the tokens are.
  const char* formula;
};

// No token shares a value with another, colours are far apart and some are translucent, and
// the background is light.
ThemeTokens unusual_tokens() {
  using namespace std::chrono_literals;
  ThemeTokens t;
  // Whole milliseconds pass through the float of Formula::ms and back through millis without loss:
  // 70 ms is 70,000,000 ticks, then 70, then 70,000,000 again. The presence rows compare durations
  // exactly, so keep these free of fractions.
  t.duration_fast = 70ms;
  t.duration_normal = 230ms;
  t.duration_slow = 450ms;
  // The light background makes on_dark_else take its second argument, so the online dot is
  // expected as #15803D here, while the dark tokens lead to #4ADE80. The two runs together cover
  // both branches.
  t.background = {0.93f, 0.91f, 0.85f, 1};
  t.surface = {0.2f, 0.3f, 0.7f, 1};
  t.surface_raised = {0.6f, 0.2f, 0.25f, 1};
  // An alpha below 1 shows how a look uses the text colour: a row with plain text has to keep the
  // 0.9, while alpha(text, 0.15) has to end at 0.15.
  t.text = {0.1f, 0.5f, 0.2f, 0.9f};
  t.text_muted = {0.45f, 0.4f, 0.1f, 0.8f};
  t.accent = {0.2f, 0.8f, 0.9f, 1};
  t.on_accent = {0.9f, 0.3f, 0.6f, 1};
  // With a border alpha of 0.7 two ways of fading part: halved(border) gives 0.35 for a hovered
  // Splitter, and a look that set a fixed alpha of 0.5 would not match.
  t.border = {0.3f, 0.6f, 0.35f, 0.7f};
  t.focus_ring = {0.8f, 0.75f, 0.1f, 1};
  t.danger = {0.55f, 0.05f, 0.95f, 1};
  t.selection = {0.7f, 0.5f, 0.05f, 0.45f};
  t.radius_small = 1.5f;
  t.radius_medium = 2.5f;
  t.radius_large = 5.5f;
  t.radius_full = 77;
  // The tooltip's padding shows why a second set is needed. With the dark tokens space_xs +
  // 0.5*space_sm is 2 + 2 = 4, the same as space_sm alone; here it is 3 + 2.5 = 5.5 against 5, so
  // a mix-up of the two shows.
  t.space_xs = 3;
  t.space_sm = 5;
  t.space_md = 7;
  t.space_lg = 13;
  // Together with space_sm and border_width this sets the toggle's sizes: the track is 2*19 + 5 =
  // 43 wide and 19 + 5 = 24 high, and the thumb is 24 - 2*(1.5 + 2) = 17.
  t.space_xl = 19;
  t.text_small = 9;
  t.text_body = 12.5f;
  t.text_large = 17;
  t.text_title = 23;
  t.text_display = 37;
  t.border_width = 1.5f;
  // Wider than border_width, so max(border_width, focus_ring_width) in the header cell rows picks
  // 2.25, and a look that took the plain border width of 1.5 fails.
  t.focus_ring_width = 2.25f;
  // Differs from the fixed 24 of SelectionHandle, which has to stay as it is while PickerButton
  // becomes 31 and CalendarDay 31 + 7 = 38.
  t.control_height = 31;
  // The input variants take different parts of this width: 0.6*210 = 126 for number, 0.75*210 =
  // 157.5 for date and 0.3*210 = 63 for time unit.
  t.control_width = 210;
  // In the scroll thumb rows 12*0.39999998*0.5 is about 2.4 and rounds to an inset of 2, so the
  // thumb is 12 - 2*2 = 8 thick, above the lower limit of 4.
  t.scrollbar_thickness = 12;
  t.scroll_thumb_min = 27;
  return t;
}

// Each flag is set when its word occurs anywhere in the text, so hover+focus sets two flags and an
// empty text sets none. This works because none of the five words is part of another; keep that
// true when a state is added. A word that is not known here sets nothing and is not reported.
StateFlags flags_of(std::string_view states) {
  StateFlags f;
  f.hovered = states.find("hover") != std::string_view::npos;
  f.active = states.find("active") != std::string_view::npos;
  f.focused = states.find("focus") != std::string_view::npos;
  f.disabled = states.find("disabled") != std::string_view::npos;
  f.selected = states.find("selected") != std::string_view::npos;
  return f;
}

// [SECTION] reading one property against its formula

float number(const Value& v) {
  // EXPECT_EQ records the failure and lets the function return, here with the 0 that a Value of
  // another kind holds. The row goes on to its comparison, so one wrong formula can show up as two
  // failures.
  EXPECT_EQ(v.kind, Value::Kind::Number);
  return v.number;
}
Color colour(const Value& v) {
  // As in number, the function still returns after a failure, here with the default Color.
  EXPECT_EQ(v.kind, Value::Kind::Colour);
  return v.colour;
}
// Only asks and records no failure, so the readers below can try several forms in turn. The
// argument count is part of the match: line with 2 arguments and line with 5 are different forms,
// and the default of 0 fits bare words such as none.
bool is_call(const Value& v, std::string_view name, std::size_t args = 0) {
  return v.kind == Value::Kind::Call && v.name == name && v.args.size() == args;
}

// Builds the whole expected border, paint and widths together, so a line of the right colour but
// the wrong width fails too. A form that is not known is a failure and gives an empty border.
Border border_of(const Value& v) {
  // No border and an invisible one are different answers: none is the default Border, while
  // line(transparent, border_width) carries a paint and a width on all four sides.
  if (is_call(v, "none")) return Border{};
  if (is_call(v, "line", 2)) {
    const float w = number(v.args[1]);
    return Border{Paint::solid(colour(v.args[0])), {w, w, w, w}};
  }
  if (is_call(v, "line", 5)) {
    // The four widths go over in the order of Sides. The table's header row asks for line(border,
    // 0, 0, border_width, 0), which becomes {0, 0, 1.5, 0} with the unusual tokens, an edge on the
    // third side alone.
    return Border{Paint::solid(colour(v.args[0])),
                  {number(v.args[1]), number(v.args[2]), number(v.args[3]), number(v.args[4])}};
  }
  ADD_FAILURE() << "not a border: " << v.name;
  return {};
}

// The size helpers used here are those of token_styles itself. A row therefore proves that a look
// chose the right helper with the right number, not how the helper fills a Size; the loop over
// boxes further down reads kind and value directly.
layout::Size size_of(const Value& v) {
  using namespace token_styles;
  if (is_call(v, "auto")) return layout::Size::automatic();
  // The count is checked first because args[0] is read before the name is known. A nested formula,
  // as in fixed(control_height + space_md), has already become a plain number at this point.
  if (v.kind == Value::Kind::Call && v.args.size() == 1) {
    const float n = number(v.args[0]);
    if (v.name == "fixed") return fixed(n);
    if (v.name == "at_most") return at_most(n);
    if (v.name == "share") return share(n);
    if (v.name == "percent") return percent(n);
  }
  ADD_FAILURE() << "not a size: " << v.name;
  return {};
}

// Serves padding, margin and corner radii alike. A single number stands for four equal values, so
// a padding of 2 becomes {2, 2, 2, 2}; anything but a number or a sides call with four arguments
// is a failure.
Sides sides_of(const Value& v) {
  if (v.kind == Value::Kind::Number) return {v.number, v.number, v.number, v.number};
  if (is_call(v, "sides", 4)) {
    return {number(v.args[0]), number(v.args[1]), number(v.args[2]), number(v.args[3])};
  }
  ADD_FAILURE() << "not four sides";
  return {};
}

// Gives the complete list, so a look with one shadow too many fails as well. An unknown form
// returns the same empty list as none, but only after recording a failure.
std::vector<tovu_gfx::BoxShadow> shadows_of(const Value& v, const ThemeTokens& t) {
  if (is_call(v, "none")) return {};
  // The ring has no offset and a 0 before its width; width and colour are both tokens, so a stored
  // ring colour fails with the unusual set.
  if (is_call(v, "ring")) return {{{0, 0}, 0, t.focus_ring_width, t.focus_ring, false}};
  if (is_call(v, "drop", 2)) {
    // drop(4, 12) becomes the offset {0, 4} followed by 12 and 0. The black at alpha 0.3 is fixed
    // here, so each drop shadow in the tables has to use it.
    return {{{0, number(v.args[0])}, number(v.args[1]), 0, {0, 0, 0, 0.3f}, false}};
  }
  ADD_FAILURE() << "not a shadow list: " << v.name;
  return {};
}

// The way back from Formula::ms. It goes through double, so a whole number of milliseconds gives
// exactly the ticks the tokens hold; duration_cast cuts off a fraction of a tick.
Duration millis(float ms) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(ms));
}

// presence(duration, in|out, opacity, scale, offset_y)
Presence presence_of(const Value& v) {
  Presence p;
  if (!is_call(v, "presence", 5)) {
    ADD_FAILURE() << "not a presence: " << v.name;
    return p;
  }
  p.duration = millis(number(v.args[0]));
  // Only the bare word in selects ease-in; any other second argument counts as out. The tables use
  // out for each enter and in for each exit.
  p.easing = is_call(v.args[1], "in") ? Easing::ease_in() : Easing::ease_out();
  p.opacity = number(v.args[2]);
  // A scale of 1 and an offset of 0 change nothing, so presence(duration_fast, out, 0, 1, 0) is a
  // plain fade. Modal adds a scale of 0.96 and Toast an offset of 12.
  p.scale = number(v.args[3]);
  p.offset_y = number(v.args[4]);
  return p;
}

// The position of a name in the array is taken as the number of its enumerator, and the template
// reads the length from the array. An unknown name records a failure and gives -1, which then goes
// into the comparison as well.
template <std::size_t N>
int index_of(const Value& v, const char* const (&names)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (is_call(v, names[i])) return static_cast<int>(i);
  }
  ADD_FAILURE() << "unknown name " << v.name;
  return -1;
}

// Keeps an unset limit apart from a limit of 0: none gives an empty optional and 0 gives one that
// holds 0. The horizontal ScrollThumb rows ask for a min_height of 0, so there an unset value is
// not what they expect.
std::optional<float> optional_number(const Value& v) {
  if (is_call(v, "none")) return std::nullopt;
  return number(v);
}

// Picks the reader that fits the property, since the same Value means different things for a
// width, a border or a cursor. Most branches compare one field; look compares several. The tokens
// are needed beside the formula's value for the ring, the quick transition and the shared looks,
// whose parts are not written out in the row.
void check(const ResolvedStyle& r, std::string_view p, const Value& v, const ThemeTokens& t) {
  // These four arrays have to list their names in the order of the enums, because index_of turns a
  // position into the expected number: Grid is expected as 3. A new enumerator in the middle of an
  // enum shifts the ones after it and needs the same change here.
  static constexpr const char* kDirections[] = {"Row", "Column", "Stack", "Grid"};
  static constexpr const char* kAligns[] = {"Start", "Center", "End", "Stretch"};
  static constexpr const char* kJustifies[] = {"Start",        "Center",      "End",
                                               "SpaceBetween", "SpaceAround", "SpaceEvenly"};
  static constexpr const char* kCursors[] = {
      "Default",  "Pointer",    "Text",       "Move",      "Grab",       "Grabbing", "ResizeEw",
      "ResizeNs", "ResizeNesw", "ResizeNwse", "Crosshair", "NotAllowed", "Wait",     "Hidden"};
  using token_styles::line;
  if (p == "background") {
    if (is_call(v, "none")) {
      // An unset background and a transparent one are told apart: DropdownOption at rest expects
      // none, while PickerButton expects transparent, a paint that is set and has alpha 0.
      EXPECT_FALSE(r.background);
    } else {
      EXPECT_EQ(r.background, Paint::solid(colour(v)));
    }
  } else if (p == "text_paint") {
    EXPECT_EQ(r.text_paint, Paint::solid(colour(v)));
  } else if (p == "border") {
    EXPECT_EQ(r.border, border_of(v));
  } else if (p == "width") {
    // Sizes are compared exactly and not within a tolerance. This holds because the formula
    // computes in the same single-precision steps as the derivation, so the order of operations in
    // a row matters: 1.5*control_width*0.7 should not be shortened to 1.05*control_width.
    EXPECT_EQ(r.width, size_of(v));
  } else if (p == "height") {
    EXPECT_EQ(r.height, size_of(v));
  } else if (p == "padding") {
    EXPECT_EQ(r.padding, sides_of(v));
  } else if (p == "margin") {
    EXPECT_EQ(r.margin, sides_of(v));
  } else if (p == "corner_radii") {
    // The four values are corners here and not sides; the tables give them as one radius token,
    // which sides_of repeats four times.
    EXPECT_EQ(r.corner_radii, sides_of(v));
  } else if (p == "min_width") {
    EXPECT_EQ(r.min_width, optional_number(v));
  } else if (p == "min_height") {
    EXPECT_EQ(r.min_height, optional_number(v));
  } else if (p == "max_width") {
    EXPECT_EQ(r.max_width, optional_number(v));
  } else if (p == "gap") {
    EXPECT_EQ(r.gap, number(v));
  } else if (p == "opacity") {
    EXPECT_EQ(r.opacity, number(v));
  } else if (p == "font_size") {
    EXPECT_EQ(r.font_size, number(v));
  } else if (p == "font_weight") {
    EXPECT_EQ(r.font_weight, number(v));
  } else if (p == "text_align") {
    // The alignment is compared by its enumerator's number, as the rows for number and time unit
    // inputs write it with a plain 3.
    EXPECT_EQ(static_cast<int>(r.text_align), number(v));
  } else if (p == "max_lines") {
    // The formula gives a float, so it is converted to the integer type before the comparison; the
    // rows use 1.
    EXPECT_EQ(r.max_lines, static_cast<std::uint64_t>(number(v)));
  } else if (p == "direction") {
    EXPECT_EQ(static_cast<int>(r.direction), index_of(v, kDirections));
  } else if (p == "align_items") {
    EXPECT_EQ(static_cast<int>(r.align_items), index_of(v, kAligns));
  } else if (p == "justify") {
    EXPECT_EQ(static_cast<int>(r.justify), index_of(v, kJustifies));
  } else if (p == "cursor") {
    EXPECT_EQ(static_cast<int>(r.cursor), index_of(v, kCursors));
  } else if (p == "clip") {
    // The word true expects clipping, and any other word expects none. The menu popup uses false
    // to check that the variant turns off what the plain Popup sets.
    EXPECT_EQ(r.clip, is_call(v, "true"));
  } else if (p == "box_shadows") {
    EXPECT_EQ(r.box_shadows, shadows_of(v, t));
  } else if (p == "transition") {
    if (is_call(v, "none")) {
      EXPECT_FALSE(r.transition);
    } else {
      EXPECT_TRUE(is_call(v, "quick"));
      // The quick transition is spelt out in full: duration_fast, no delay and ease-out. With the
      // unusual tokens the duration is 70 ms, so a look that took duration_normal would show 230
      // ms and fail.
      EXPECT_EQ(r.transition, (Transition{t.duration_fast, Duration::zero(), Easing::ease_out()}));
    }
  } else if (p == "enter") {
    EXPECT_EQ(r.enter, presence_of(v));
  } else if (p == "exit") {
    EXPECT_EQ(r.exit, presence_of(v));
  } else if (p == "font_family") {
    using tovu_text::collection::GenericFamily;
    // ASSERT_TRUE leaves check at once, so generic() is read only from a family that is generic.
    // It can be used because check returns void; the loop in run_cases goes on with the next row.
    ASSERT_TRUE(r.font_family.is_generic());
    // Only the word monospace expects the monospace family; any other word is taken as sans serif.
    EXPECT_EQ(r.font_family.generic(),
              is_call(v, "monospace") ? GenericFamily::Monospace : GenericFamily::SansSerif);
  } else if (p == "transform") {
    ASSERT_TRUE(is_call(v, "turn", 1));
    // 0.70710677 is the sine and cosine of 45 degrees in single precision, so the first four
    // numbers are an eighth of a turn. The argument of turn is the shift along x in the fifth
    // place, and the shift along y has to be 0.
    EXPECT_EQ(r.transform, (tovu_core::geom::Transform{0.70710677f, 0.70710677f, -0.70710677f,
                                                       0.70710677f, number(v.args[0]), 0}));
  } else if (p == "look") {
    // The shared state looks as a whole.
    if (is_call(v, "ring_look")) {
      // Focus takes two properties together: the border takes on the background's colour, at its
      // usual width, and the ring is a shadow. A row with hover+focus therefore also proves that
      // the hover border does not win.
      EXPECT_EQ(r.border, line(t.background, t.border_width));
      // The call is built by hand because the row says ring_look and not ring; this way the shadow
      // stays defined in one place, in shadows_of.
      EXPECT_EQ(r.box_shadows, shadows_of(Value{Value::Kind::Call, 0, {}, "ring", {}}, t));
    } else if (is_call(v, "disabled_look")) {
      // Covers background, text and border only. Cursor and opacity differ between kinds that
      // share this look, so they need rows of their own; a disabled selected Chip, for instance,
      // has a second row for opacity 1.
      EXPECT_EQ(r.background, Paint::solid(t.surface));
      EXPECT_EQ(r.text_paint, Paint::solid(t.text_muted));
      // The border is halfway between border and surface. With the unusual tokens the red channel
      // is (0.3 + 0.2) / 2 = 0.25, so a look that kept the plain border colour fails.
      EXPECT_EQ(r.border, line(Color::lerp(t.border, t.surface, 0.5f), t.border_width));
    } else {
      ADD_FAILURE() << "unknown look " << v.name;
    }
  } else {
    // Without this branch a misspelt property name would compare nothing and the row would pass.
    ADD_FAILURE() << "unknown property " << p;
  }
}

// Resolves and checks each row on its own, so a failing row does not hide the ones after it. The
// formulas read the tokens stored in the theme, which keeps the expected values and the resolved
// style on the same set.
void run_cases(const Theme& theme, std::span<const Case> cases, const char* token_set) {
  for (const Case& c : cases) {
    // The comparisons sit in check, so a failure's own position is the same for many rows. This
    // trace adds the token set and the whole row to each failure raised until the end of the loop
    // body.
    SCOPED_TRACE(fmt::format("{} tokens: {} \"{}\" [{}] {} = {}", token_set,
                             builtin_kind_name(c.kind), c.variant, c.states, c.property,
                             c.formula));
    std::optional<Variant> variant;
    // Left empty for a row without a variant, so that the kind's own entry is tested and not a
    // variant with an empty name.
    if (*c.variant) variant = Variant(c.variant);
    // The arguments between variant and flags stay empty in each row, so differences between rows
    // come from kind, variant and state alone.
    const ResolvedStyle r =
        resolve_style(theme, theme.base, c.kind, variant, {}, Style{}, flags_of(c.states));
    // Evaluation happens before the comparison, so a formula that does not parse is reported under
    // the same trace as the row it belongs to.
    check(r, c.property, evaluate(c.formula, theme.tokens), theme.tokens);
  }
}

// [SECTION] the derived looks

const Case kDerived[] = {
    // Kinds without an entry take the base style.
    {K::Plain, "", "", "text_paint", "text"},
    {K::Plain, "", "", "font_size", "text_body"},
    {K::Icon, "", "hover", "background", "none"},
    {K::WindowContent, "", "", "text_paint", "text"},
    {K::WindowContent, "", "", "border", "none"},

    // Text
    {K::Heading, "", "", "font_size", "text_large"},
    {K::Heading, "", "", "font_weight", "700"},
    {K::Heading, "muted", "", "text_paint", "text_muted"},
    {K::Heading, "muted", "", "font_size", "text_large"},
    {K::Label, "muted", "", "text_paint", "text_muted"},
    {K::TextInput, "", "", "background", "surface"},
    {K::TextInput, "", "", "border", "line(border, border_width)"},
    {K::TextInput, "", "", "width", "at_most(control_width)"},
    {K::TextInput, "", "", "min_height", "control_height"},
    {K::TextInput, "", "", "padding", "sides(space_xs, space_md, space_xs, space_md)"},
    {K::TextInput, "", "", "corner_radii", "radius_medium"},
    {K::TextInput, "", "", "transition", "quick"},
    {K::TextInput, "", "", "cursor", "Text"},
    {K::TextInput, "", "hover", "border", "line(mix(border, text, 0.16), border_width)"},
    {K::TextInput, "", "focus", "look", "ring_look"},
    {K::TextInput, "", "hover+focus", "look", "ring_look"},
    {K::TextInput, "", "disabled", "look", "disabled_look"},
    {K::TextInput, "", "hover+disabled", "look", "disabled_look"},
    {K::TextInput, "", "disabled", "cursor", "NotAllowed"},
    {K::TextInput, "number", "", "width", "at_most(0.6*control_width)"},
    {K::TextInput, "number", "", "text_align", "3"},
    {K::TextInput, "number", "", "background", "surface"},
    {K::SelectionHandle, "", "", "width", "fixed(24)"},
    {K::SelectionHandle, "", "", "height", "fixed(24)"},
    {K::SelectionHandle, "", "", "border", "line(background, space_sm)"},
    {K::SelectionHandle, "", "", "background", "accent"},
    {K::SelectionHandle, "", "active", "cursor", "Grabbing"},

    // Choice lists
    {K::Dropdown, "", "", "min_width", "control_width"},
    {K::Dropdown, "", "", "gap", "space_md"},
    {K::Dropdown, "", "", "justify", "SpaceBetween"},
    {K::Dropdown, "", "", "min_height", "control_height"},
    {K::Dropdown, "", "hover", "background", "mix(surface_raised, text, 0.08)"},
    {K::Dropdown, "", "active", "background", "mix(surface, accent, 0.2)"},
    {K::Dropdown, "", "focus", "look", "ring_look"},
    {K::Dropdown, "", "disabled", "look", "disabled_look"},
    {K::Dropdown, "", "selected", "background", "accent"},
    {K::Dropdown, "", "selected+focus", "look", "ring_look"},
    {K::Dropdown, "", "selected+disabled", "opacity", "0.5"},
    {K::DropdownChevron, "", "", "width", "fixed(space_xl)"},
    {K::DropdownChevron, "", "disabled", "opacity", "0.5"},
    {K::DropdownOption, "", "", "padding", "sides(0, space_md, 0, space_md)"},
    {K::DropdownOption, "", "", "background", "none"},
    {K::DropdownOption, "", "hover", "background", "surface_raised"},
    {K::DropdownOption, "", "disabled", "text_paint", "text_muted"},
    {K::DropdownOption, "", "disabled", "cursor", "Default"},
    {K::DropdownOption, "", "disabled", "background", "none"},
    {K::DropdownOption, "", "selected", "background", "accent"},
    {K::DropdownOption, "", "selected", "text_paint", "on_accent"},
    {K::DropdownOption, "", "selected+hover", "background", "mix(accent, text, 0.08)"},
    {K::DropdownOption, "highlighted", "", "background", "surface_raised"},
    {K::DropdownOption, "highlighted", "selected", "background", "mix(accent, text, 0.08)"},
    {K::Popup, "choice list", "", "padding", "space_xs"},

    // Calendar
    {K::CalendarHeader, "", "", "gap", "space_xs"},
    {K::CalendarWeek, "", "", "gap", "space_sm"},
    {K::PickerButton, "", "", "width", "fixed(control_height)"},
    {K::PickerButton, "", "", "background", "transparent"},
    {K::PickerButton, "", "", "border", "line(transparent, border_width)"},
    {K::PickerButton, "", "hover", "background", "surface_raised"},
    {K::PickerButton, "", "active", "background", "mix(surface, accent, 0.2)"},
    {K::PickerButton, "", "focus", "look", "ring_look"},
    {K::PickerButton, "", "disabled", "opacity", "0.4"},
    {K::PickerButton, "", "disabled", "cursor", "Default"},
    {K::PickerButton, "spin", "", "width", "fixed(0.3*control_width)"},
    {K::PickerButton, "spin", "", "height", "fixed(control_height - space_sm)"},
    {K::CalendarDay, "", "", "width", "fixed(control_height + space_md)"},
    {K::CalendarDay, "", "", "height", "fixed(control_height + space_md)"},
    {K::CalendarDay, "", "hover", "background", "surface_raised"},
    {K::CalendarDay, "", "active", "background", "mix(surface, accent, 0.2)"},
    {K::CalendarDay, "", "focus", "look", "ring_look"},
    {K::CalendarDay, "", "disabled", "opacity", "0.4"},
    {K::CalendarDay, "", "disabled", "text_paint", "text_muted"},
    {K::CalendarDay, "", "disabled", "cursor", "Default"},
    {K::CalendarDay, "", "selected", "background", "accent"},
    {K::CalendarDay, "", "selected", "text_paint", "on_accent"},
    {K::CalendarDay, "", "selected+hover", "background", "mix(accent, on_accent, 0.08)"},
    {K::CalendarDay, "", "selected+focus", "look", "ring_look"},
    {K::CalendarDay, "weekday", "", "font_size", "text_small"},
    {K::CalendarDay, "weekday", "", "text_paint", "text_muted"},
    {K::CalendarDay, "weekday", "", "height", "fixed(control_height)"},
    {K::CalendarDay, "weekday", "", "width", "fixed(control_height + space_md)"},
    {K::CalendarDay, "weekday", "", "cursor", "Default"},
    {K::CalendarDay, "today", "", "border", "line(accent, border_width)"},
    {K::Popup, "calendar", "", "gap", "space_sm"},
    {K::Popup, "calendar", "", "padding", "space_md"},
    {K::TextInput, "date", "", "width", "fixed(0.75*control_width)"},
    {K::TextInput, "invalid date", "", "border", "line(danger, border_width)"},
    {K::TextInput, "invalid date", "hover", "border", "line(danger, border_width)"},
    {K::TextInput, "invalid date", "focus", "look", "ring_look"},
    {K::TextInput, "invalid date", "", "width", "fixed(0.75*control_width)"},
    {K::TextInput, "time unit", "", "width", "fixed(0.3*control_width)"},
    {K::TextInput, "time unit", "", "text_align", "3"},

    // Colour editing
    {K::ColorPicker, "", "", "width", "fixed(1.5*control_width)"},
    {K::ColorPicker, "", "", "gap", "space_md"},
    {K::ColorPopover, "", "", "width", "fixed(1.5*control_width + 0.7*control_height)"},
    {K::ColorPopover, "", "", "padding", "sides(0, 0.35*control_height, 0, 0.35*control_height)"},
    {K::ColorArea, "", "", "height", "fixed(1.5*control_width*0.7)"},
    {K::ColorArea, "", "", "width", "share(1)"},
    {K::ColorArea, "", "", "background", "none"},
    {K::ColorArea, "", "", "border", "line(border, border_width)"},
    {K::ColorArea, "", "", "cursor", "Crosshair"},
    {K::ColorArea, "", "focus", "look", "ring_look"},
    {K::ColorArea, "", "disabled", "border", "line(mix(border, surface, 0.5), border_width)"},
    {K::ColorArea, "", "disabled", "opacity", "0.5"},
    {K::ColorArea, "", "disabled", "cursor", "NotAllowed"},
    {K::ColorSlider, "", "", "height", "fixed(space_xl)"},
    {K::ColorSlider, "", "", "cursor", "Default"},
    {K::ColorSlider, "", "disabled", "cursor", "NotAllowed"},
    {K::ColorSlider, "", "focus", "look", "ring_look"},
    {K::ColorSlider, "", "disabled", "opacity", "0.5"},
    {K::ColorSlider, "", "disabled", "border", "line(mix(border, surface, 0.5), border_width)"},
    {K::ColorSwatch, "", "", "width", "fixed(1.5*control_height)"},
    {K::ColorSwatch, "", "", "height", "fixed(control_height)"},
    {K::ColorSwatch, "", "hover", "border", "line(mix(border, text, 0.32), border_width)"},
    {K::ColorSwatch, "", "active", "border", "line(accent, border_width)"},
    {K::ColorSwatch, "", "focus", "look", "ring_look"},
    {K::ColorSwatch, "", "disabled", "opacity", "0.5"},
    {K::ColorSwatch, "recent", "", "width", "fixed(0.75*control_height)"},
    {K::ColorSwatch, "recent", "", "height", "fixed(0.75*control_height)"},
    {K::ColorHandle, "", "", "width", "fixed(0.7*control_height)"},
    {K::ColorHandle, "", "", "border", "line(text, 2*border_width)"},
    {K::ColorHandle, "", "hover", "border", "line(accent, 2*border_width)"},
    {K::ColorHandle, "", "active", "cursor", "Grabbing"},
    {K::ColorHandle, "", "focus", "look", "ring_look"},
    {K::ColorHandle, "", "disabled", "opacity", "0.5"},
    {K::ColorHandle, "", "disabled", "cursor", "NotAllowed"},
    {K::ColorHandle, "", "selected", "border", "line(accent, 2*border_width)"},
    {K::ColorHandle, "", "selected+focus", "look", "ring_look"},
    {K::TextInput, "invalid", "", "border", "line(danger, border_width)"},
    {K::TextInput, "invalid", "focus", "look", "ring_look"},

    // Containers
    {K::Row, "", "", "gap", "space_sm"},
    {K::Row, "", "", "direction", "Row"},
    {K::Column, "", "", "gap", "space_sm"},
    {K::Grid, "", "", "gap", "space_sm"},
    {K::Canvas, "", "", "clip", "true"},
    {K::HorizontalSeparator, "", "", "background", "border"},
    {K::HorizontalSeparator, "", "", "height", "fixed(border_width)"},
    {K::HorizontalSeparator, "", "", "width", "share(1)"},
    {K::HorizontalSeparator, "", "", "margin", "sides(space_xs, 0, space_xs, 0)"},
    {K::VerticalSeparator, "", "", "width", "fixed(border_width)"},
    {K::VerticalSeparator, "", "", "margin", "sides(0, space_xs, 0, space_xs)"},
    {K::Column, "card", "", "background", "surface"},
    {K::Column, "card", "", "border", "line(border, border_width)"},
    {K::Column, "card", "", "padding", "space_md"},
    {K::Column, "card", "", "corner_radii", "radius_large"},
    {K::Grid, "card", "", "background", "surface"},
    {K::Grid, "card", "", "direction", "Grid"},

    // Controls
    {K::Button, "", "", "background", "surface_raised"},
    {K::Button, "", "", "border", "line(border, border_width)"},
    {K::Button, "", "", "min_height", "control_height"},
    {K::Button, "", "", "gap", "space_sm"},
    {K::Button, "", "", "padding", "sides(space_xs, space_md, space_xs, space_md)"},
    {K::Button, "", "", "corner_radii", "radius_medium"},
    {K::Button, "", "", "transition", "quick"},
    {K::Button, "", "hover", "background", "mix(surface_raised, text, 0.08)"},
    {K::Button, "", "active", "background", "mix(surface, accent, 0.2)"},
    {K::Button, "", "active", "border", "line(accent, border_width)"},
    {K::Button, "", "focus", "look", "ring_look"},
    {K::Button, "", "disabled", "look", "disabled_look"},
    {K::Button, "", "disabled", "cursor", "NotAllowed"},
    {K::Button, "", "selected", "background", "accent"},
    {K::Button, "", "selected", "text_paint", "on_accent"},
    {K::Button, "", "selected", "border", "line(accent, border_width)"},
    {K::Button, "", "selected+focus", "look", "ring_look"},
    {K::Button, "", "selected+disabled", "opacity", "0.5"},
    {K::Button, "primary", "", "background", "accent"},
    {K::Button, "primary", "", "text_paint", "on_accent"},
    {K::Button, "primary", "", "border", "line(accent, border_width)"},
    {K::Button, "primary", "", "padding", "sides(space_xs, space_md, space_xs, space_md)"},
    {K::Button, "primary", "hover", "background", "mix(accent, on_accent, 0.08)"},
    {K::Button, "primary", "active", "background", "pressed(accent)"},
    {K::Button, "primary", "active", "border", "line(pressed(accent), border_width)"},
    {K::Button, "primary", "focus", "look", "ring_look"},
    {K::Button, "primary", "disabled", "look", "disabled_look"},
    {K::Button, "primary", "disabled", "cursor", "NotAllowed"},
    {K::Button, "primary", "selected", "background", "pressed(accent)"},
    {K::Button, "primary", "selected", "border", "line(on_accent, border_width)"},
    {K::Button, "primary", "selected+focus", "look", "ring_look"},
    {K::Button, "primary", "selected+disabled", "opacity", "0.5"},
    {K::Button, "primary", "selected+disabled", "background", "pressed(accent)"},
    {K::Button, "danger", "", "background", "danger"},
    {K::Button, "danger", "", "text_paint", "on_accent"},
    {K::Button, "danger", "hover", "background", "mix(danger, on_accent, 0.08)"},
    {K::Button, "danger", "active", "background", "pressed(danger)"},
    {K::Button, "danger", "active", "border", "line(pressed(danger), border_width)"},
    {K::Button, "danger", "selected", "background", "pressed(danger)"},
    {K::Button, "danger", "selected+disabled", "opacity", "0.5"},
    {K::Button, "muted", "", "background", "transparent"},
    {K::Button, "muted", "", "text_paint", "text_muted"},
    {K::Button, "muted", "", "border", "line(transparent, border_width)"},
    {K::Button, "muted", "hover", "background", "surface_raised"},
    {K::Button, "muted", "hover", "border", "line(border, border_width)"},
    {K::Button, "muted", "active", "background", "mix(surface, accent, 0.2)"},
    // The variant's own border comes after the kind's state looks: pressed or focused, a
    // muted button keeps its transparent border (beside the ring when focused).
    {K::Button, "muted", "active", "border", "line(transparent, border_width)"},
    {K::Button, "muted", "focus", "border", "line(transparent, border_width)"},
    {K::Button, "muted", "focus", "box_shadows", "ring"},
    {K::Button, "muted", "disabled", "background", "transparent"},
    {K::Button, "muted", "disabled", "text_paint", "mix(text_muted, surface, 0.5)"},
    {K::Button, "muted", "disabled", "border", "line(transparent, border_width)"},
    {K::Button, "muted", "selected", "background", "accent"},
    {K::Button, "muted", "selected", "text_paint", "on_accent"},
    {K::Button, "muted", "selected+focus", "look", "ring_look"},
    {K::Button, "muted", "selected+disabled", "opacity", "0.5"},
    {K::Checkbox, "", "", "min_height", "control_height"},
    {K::Checkbox, "", "", "gap", "space_md"},
    {K::Checkbox, "", "disabled", "text_paint", "text_muted"},
    {K::Checkbox, "", "disabled", "cursor", "NotAllowed"},
    {K::CheckboxBox, "", "", "background", "surface_raised"},
    {K::CheckboxBox, "", "", "width", "fixed(space_xl)"},
    {K::CheckboxBox, "", "", "corner_radii", "radius_small"},
    {K::CheckboxBox, "", "hover", "background", "mix(surface_raised, text, 0.08)"},
    {K::CheckboxBox, "", "active", "background", "mix(surface, accent, 0.2)"},
    {K::CheckboxBox, "", "active", "border", "line(accent, border_width)"},
    {K::CheckboxBox, "", "focus", "look", "ring_look"},
    {K::CheckboxBox, "", "disabled", "opacity", "0.5"},
    {K::CheckboxBox, "", "disabled", "background", "surface"},
    {K::CheckboxBox, "", "selected", "background", "accent"},
    {K::CheckboxBox, "", "selected", "border", "line(accent, border_width)"},
    {K::CheckboxBox, "", "selected+focus", "look", "ring_look"},
    {K::CheckMarkLong, "", "", "opacity", "0"},
    {K::CheckMarkLong, "", "selected", "opacity", "1"},
    {K::CheckMarkLong, "", "", "background", "on_accent"},
    {K::CheckMarkLong, "", "", "width", "fixed(0.125*space_xl)"},
    {K::CheckMarkLong, "", "", "height", "fixed(0.5*space_xl)"},
    {K::CheckMarkLong, "", "", "transform",
     "turn(((0.3*space_xl) - (0.125*space_xl))*0.5*0.70710677)"},
    {K::CheckMarkShort, "", "", "background", "on_accent"},
    {K::CheckMarkShort, "", "", "width", "fixed(0.3*space_xl)"},
    {K::CheckMarkShort, "", "", "height", "fixed(0.125*space_xl)"},
    {K::Slider, "", "", "width", "at_most(control_width)"},
    {K::Slider, "", "", "cursor", "Grab"},
    {K::Slider, "", "disabled", "cursor", "NotAllowed"},
    {K::SliderTrack, "", "", "background", "surface_raised"},
    {K::SliderTrack, "", "", "height", "fixed(space_sm)"},
    {K::SliderTrack, "", "", "width", "share(1)"},
    {K::SliderTrack, "", "disabled", "background", "surface"},
    {K::SliderTrack, "", "disabled", "border", "line(mix(border, surface, 0.5), border_width)"},
    {K::SliderFill, "", "", "background", "accent"},
    {K::SliderFill, "", "", "height", "percent(100)"},
    {K::SliderFill, "", "disabled", "background", "text_muted"},
    {K::SliderThumb, "", "", "background", "accent"},
    {K::SliderThumb, "", "", "border", "line(background, border_width)"},
    {K::SliderThumb, "", "", "width", "fixed(space_xl)"},
    {K::SliderThumb, "", "hover", "background", "mix(accent, text, 0.08)"},
    {K::SliderThumb, "", "active", "background", "pressed(accent)"},
    {K::SliderThumb, "", "active", "cursor", "Grabbing"},
    {K::SliderThumb, "", "focus", "look", "ring_look"},
    {K::SliderThumb, "", "disabled", "background", "text_muted"},
    {K::SliderThumb, "", "disabled", "cursor", "NotAllowed"},

    // Selection controls
    {K::Radio, "", "", "min_height", "control_height"},
    {K::Radio, "", "", "gap", "space_md"},
    {K::Radio, "", "disabled", "text_paint", "text_muted"},
    {K::Radio, "", "disabled", "cursor", "NotAllowed"},
    {K::Toggle, "", "disabled", "text_paint", "text_muted"},
    {K::Toggle, "", "", "gap", "space_md"},
    {K::RadioCircle, "", "", "width", "fixed(space_xl)"},
    {K::RadioCircle, "", "", "background", "surface_raised"},
    {K::RadioCircle, "", "hover", "background", "mix(surface_raised, text, 0.08)"},
    {K::RadioCircle, "", "active", "background", "mix(surface, accent, 0.2)"},
    {K::RadioCircle, "", "active", "border", "line(accent, border_width)"},
    {K::RadioCircle, "", "focus", "look", "ring_look"},
    {K::RadioCircle, "", "disabled", "background", "surface"},
    {K::RadioCircle, "", "disabled", "opacity", "0.5"},
    {K::RadioCircle, "", "selected", "border", "line(accent, border_width)"},
    {K::RadioCircle, "", "selected", "background", "surface_raised"},
    {K::RadioCircle, "", "selected+focus", "look", "ring_look"},
    // Disabled and selected: the disabled fill stays, the accent border comes, half opacity.
    {K::RadioCircle, "", "selected+disabled", "background", "surface"},
    {K::RadioCircle, "", "selected+disabled", "border", "line(accent, border_width)"},
    {K::RadioCircle, "", "selected+disabled", "opacity", "0.5"},
    {K::RadioDot, "", "", "opacity", "0"},
    {K::RadioDot, "", "selected", "opacity", "1"},
    {K::RadioDot, "", "", "width", "fixed(0.5*space_xl)"},
    {K::RadioDot, "", "", "background", "accent"},
    {K::RadioDot, "", "", "transition", "quick"},
    {K::ToggleTrack, "", "", "width", "fixed(2*space_xl + space_sm)"},
    {K::ToggleTrack, "", "", "height", "fixed(space_xl + space_sm)"},
    {K::ToggleTrack, "", "", "padding", "2"},
    {K::ToggleTrack, "", "hover", "background", "mix(surface_raised, text, 0.08)"},
    {K::ToggleTrack, "", "active", "background", "mix(surface, accent, 0.2)"},
    {K::ToggleTrack, "", "focus", "look", "ring_look"},
    {K::ToggleTrack, "", "disabled", "background", "surface"},
    {K::ToggleTrack, "", "selected", "background", "accent"},
    {K::ToggleTrack, "", "selected", "border", "line(accent, border_width)"},
    {K::ToggleTrack, "", "selected+focus", "look", "ring_look"},
    {K::ToggleTrack, "", "selected+disabled", "background", "accent"},
    {K::ToggleTrack, "", "selected+disabled", "opacity", "0.5"},
    {K::ToggleThumb, "", "", "width", "fixed((space_xl + space_sm) - 2*(border_width + 2))"},
    {K::ToggleThumb, "", "", "height", "fixed((space_xl + space_sm) - 2*(border_width + 2))"},
    {K::ToggleThumb, "", "", "background", "text_muted"},
    {K::ToggleThumb, "", "hover", "background", "text"},
    {K::ToggleThumb, "", "selected", "background", "on_accent"},
    {K::ToggleThumb, "", "selected+hover", "background", "on_accent"},
    {K::Segmented, "", "", "background", "surface"},
    {K::Segmented, "", "", "min_height", "control_height"},
    {K::Segmented, "", "", "padding", "2"},
    {K::Segmented, "", "", "corner_radii", "radius_medium"},
    {K::Segment, "", "", "text_paint", "text_muted"},
    {K::Segment, "", "", "border", "line(transparent, border_width)"},
    {K::Segment, "", "", "padding", "sides(0, space_lg, 0, space_lg)"},
    {K::Segment, "", "hover", "text_paint", "text"},
    {K::Segment, "", "focus", "look", "ring_look"},
    {K::Segment, "", "disabled", "text_paint", "text_muted"},
    {K::Segment, "", "disabled", "cursor", "NotAllowed"},
    {K::Segment, "", "selected", "text_paint", "on_accent"},
    {K::Segment, "", "selected+hover", "text_paint", "on_accent"},
    // A disabled selected segment shows the muted text, not the accent lettering.
    {K::Segment, "", "selected+disabled", "text_paint", "text_muted"},
    {K::SegmentIndicator, "", "", "background", "accent"},
    {K::SegmentIndicator, "", "", "corner_radii", "radius_small"},
    {K::SegmentIndicator, "", "disabled", "background", "surface_raised"},

    // Disclosure
    {K::DisclosureHeader, "", "", "min_height", "control_height"},
    {K::DisclosureHeader, "", "", "padding", "sides(0, space_sm, 0, space_sm)"},
    {K::DisclosureHeader, "", "", "border", "line(transparent, border_width)"},
    {K::DisclosureHeader, "", "hover", "background", "surface_raised"},
    {K::DisclosureHeader, "", "active", "background", "mix(surface, accent, 0.2)"},
    {K::DisclosureHeader, "", "focus", "look", "ring_look"},
    {K::DisclosureHeader, "", "disabled", "text_paint", "text_muted"},
    {K::DisclosureHeader, "", "disabled", "cursor", "NotAllowed"},
    {K::DisclosureChevron, "", "", "height", "fixed(space_xl)"},
    {K::DisclosureChevron, "", "disabled", "opacity", "0.5"},

    // Indicators
    {K::ProgressBar, "", "", "background", "surface_raised"},
    {K::ProgressBar, "", "", "width", "at_most(control_width)"},
    {K::ProgressBar, "", "", "height", "fixed(space_md)"},
    {K::ProgressBar, "", "", "corner_radii", "radius_full"},
    {K::ProgressBar, "", "disabled", "border", "line(mix(border, surface, 0.5), border_width)"},
    {K::ProgressBar, "", "disabled", "background", "surface_raised"},
    {K::ProgressFill, "", "", "background", "accent"},
    {K::ProgressFill, "", "", "height", "percent(100)"},
    {K::ProgressFill, "danger", "", "background", "danger"},
    {K::Badge, "", "", "min_width", "space_xl"},
    {K::Badge, "", "", "min_height", "space_xl"},
    {K::Badge, "", "", "font_size", "text_small"},
    {K::Badge, "", "", "text_paint", "text"},
    {K::Badge, "", "", "padding", "sides(0, space_sm, 0, space_sm)"},
    {K::Badge, "primary", "", "background", "accent"},
    {K::Badge, "primary", "", "text_paint", "on_accent"},
    {K::Badge, "primary", "", "border", "line(accent, border_width)"},
    {K::Badge, "danger", "", "background", "danger"},
    {K::Badge, "danger", "", "border", "line(danger, border_width)"},
    {K::Avatar, "", "", "background", "surface_raised"},
    {K::Avatar, "", "", "font_weight", "600"},
    {K::Avatar, "", "", "width", "auto"},
    {K::StatusDot, "", "", "background", "text_muted"},
    {K::StatusDot, "", "", "border", "line(background, 2)"},
    {K::StatusDot, "online", "", "background", "on_dark_else(#4ADE80, #15803D)"},
    {K::StatusDot, "away", "", "background", "on_dark_else(#F5B83D, #A16207)"},
    {K::StatusDot, "busy", "", "background", "danger"},
    {K::StatusDot, "offline", "", "background", "text_muted"},
    {K::StatusDot, "busy", "", "border", "line(background, 2)"},
    {K::Chip, "", "", "min_height", "control_height - space_sm"},
    {K::Chip, "", "", "padding", "sides(0, space_md, 0, space_md)"},
    {K::Chip, "", "", "corner_radii", "radius_full"},
    {K::Chip, "", "", "gap", "space_sm"},
    {K::Chip, "", "", "background", "surface_raised"},
    {K::Chip, "", "hover", "background", "mix(surface_raised, text, 0.08)"},
    {K::Chip, "", "active", "background", "mix(surface, accent, 0.2)"},
    {K::Chip, "", "active", "border", "line(accent, border_width)"},
    {K::Chip, "", "focus", "look", "ring_look"},
    {K::Chip, "", "disabled", "look", "disabled_look"},
    {K::Chip, "", "disabled", "cursor", "NotAllowed"},
    {K::Chip, "", "selected", "background", "accent"},
    {K::Chip, "", "selected", "text_paint", "on_accent"},
    {K::Chip, "", "selected+focus", "look", "ring_look"},
    // A disabled selected chip shows the disabled-control look, not the faded button.
    {K::Chip, "", "selected+disabled", "look", "disabled_look"},
    {K::Chip, "", "selected+disabled", "opacity", "1"},
    {K::ChipRemove, "", "", "width", "fixed(space_xl)"},
    {K::ChipRemove, "", "", "background", "none"},
    {K::ChipRemove, "", "hover", "background", "alpha(text, 0.15)"},
    {K::ChipRemove, "", "active", "background", "alpha(text, 0.25)"},
    {K::ChipRemove, "", "disabled", "opacity", "0.5"},
    {K::ChipRemove, "", "disabled", "cursor", "NotAllowed"},

    // Navigation
    {K::TabBar, "", "", "align_items", "Stretch"},
    {K::Tab, "", "", "text_paint", "text_muted"},
    {K::Tab, "", "", "min_height", "control_height"},
    {K::Tab, "", "", "max_lines", "1"},
    {K::Tab, "", "", "padding", "sides(0, space_lg, 0, space_lg)"},
    {K::Tab, "", "", "border", "line(transparent, border_width)"},
    {K::Tab, "", "hover", "text_paint", "text"},
    {K::Tab, "", "focus", "look", "ring_look"},
    {K::Tab, "", "selected", "text_paint", "text"},
    {K::Tab, "", "selected", "background", "none"},
    {K::TabIndicator, "", "", "background", "accent"},
    {K::TabIndicator, "", "", "height", "fixed(2*border_width)"},
    {K::TabPanel, "", "", "padding", "sides(space_md, 0, 0, 0)"},
    {K::TreeItem, "", "", "gap", "space_sm"},
    {K::TreeItem, "", "", "padding", "sides(0, space_sm, 0, space_sm)"},
    {K::TreeItem, "", "", "background", "none"},
    {K::TreeItem, "", "hover", "background", "surface_raised"},
    {K::TreeItem, "", "focus", "look", "ring_look"},
    {K::TreeItem, "", "selected", "background", "selection"},
    {K::TreeItem, "", "selected+hover", "background", "selection"},

    // Number fields
    {K::NumberField, "", "", "gap", "space_xs"},
    {K::NumberField, "", "", "direction", "Row"},
    {K::StepperButton, "", "", "width", "fixed(control_height)"},
    {K::StepperButton, "", "", "height", "fixed(control_height)"},
    {K::StepperButton, "", "", "padding", "0"},
    {K::StepperButton, "", "hover", "background", "mix(surface_raised, text, 0.08)"},
    {K::StepperButton, "", "active", "background", "mix(surface, accent, 0.2)"},
    {K::StepperButton, "", "disabled", "look", "disabled_look"},
    {K::StepperButton, "", "focus", "look", "ring_look"},
    {K::StepperButton, "", "selected", "background", "accent"},
    {K::StepperButton, "", "selected+focus", "look", "ring_look"},
    {K::StepperButton, "", "selected+disabled", "opacity", "0.5"},

    // Scrolling
    {K::ScrollArea, "", "", "border", "line(transparent, border_width)"},
    {K::ScrollArea, "", "", "clip", "true"},
    {K::ScrollArea, "", "focus", "look", "ring_look"},
    {K::ScrollContent, "", "", "gap", "space_sm"},
    {K::ScrollBar, "", "", "width", "fixed(scrollbar_thickness)"},
    {K::ScrollBar, "", "", "background", "transparent"},
    {K::ScrollBar, "horizontal", "", "height", "fixed(scrollbar_thickness)"},
    {K::ScrollBar, "horizontal", "", "width", "fixed(scrollbar_thickness)"},
    {K::ScrollBar, "classic", "", "background", "alpha(border, 0.25)"},
    {K::ScrollBar, "classic horizontal", "", "background", "alpha(border, 0.25)"},
    {K::ScrollBar, "classic horizontal", "", "height", "fixed(scrollbar_thickness)"},
    {K::ScrollThumb, "", "", "min_height", "scroll_thumb_min"},
    {K::ScrollThumb, "", "", "background", "alpha(text_muted, 0.55)"},
    {K::ScrollThumb, "", "", "width",
     "fixed(max(scrollbar_thickness - 2*round(scrollbar_thickness*0.39999998*0.5), 4))"},
    {K::ScrollThumb, "", "", "corner_radii", "radius_full"},
    {K::ScrollThumb, "", "hover", "background", "text_muted"},
    {K::ScrollThumb, "", "active", "background", "text"},
    {K::ScrollThumb, "horizontal", "", "min_width", "scroll_thumb_min"},
    {K::ScrollThumb, "horizontal", "", "min_height", "0"},
    {K::ScrollThumb, "horizontal", "", "height",
     "fixed(max(scrollbar_thickness - 2*round(scrollbar_thickness*0.39999998*0.5), 4))"},
    {K::ScrollThumb, "horizontal", "", "transition", "quick"},
    {K::ScrollThumb, "classic", "", "background", "border"},
    {K::ScrollThumb, "classic", "hover", "background", "text_muted"},
    {K::ScrollThumb, "classic", "active", "background", "text"},
    {K::ScrollThumb, "classic horizontal", "", "background", "border"},
    {K::ScrollThumb, "classic horizontal", "", "min_height", "0"},
    {K::ScrollThumb, "classic horizontal", "hover", "background", "text_muted"},
    {K::ScrollThumb, "classic horizontal", "active", "background", "text"},

    // Overlays, with their presences
    {K::Popup, "", "", "background", "surface"},
    {K::Popup, "", "", "border", "line(border, border_width)"},
    {K::Popup, "", "", "box_shadows", "drop(4, 12)"},
    {K::Popup, "", "", "gap", "space_xs"},
    {K::Popup, "", "", "padding", "space_sm"},
    {K::Popup, "", "", "corner_radii", "radius_large"},
    {K::Popup, "", "", "clip", "true"},
    {K::Popup, "", "", "enter", "presence(duration_fast, out, 0, 1, 0)"},
    {K::Popup, "", "", "exit", "presence(duration_fast, in, 0, 1, 0)"},
    {K::Popup, "menu", "", "min_width", "control_width"},
    {K::Popup, "menu", "", "gap", "0"},
    {K::Popup, "menu", "", "clip", "false"},
    {K::Popup, "menu", "", "padding", "space_xs"},
    {K::Popup, "menu", "", "corner_radii", "radius_medium"},
    {K::Popup, "menu", "", "align_items", "Stretch"},
    {K::Popup, "menu", "", "enter", "presence(duration_fast, out, 0, 1, 0)"},
    {K::Tooltip, "", "", "background", "text"},
    {K::Tooltip, "", "", "text_paint", "background"},
    {K::Tooltip, "", "", "font_size", "text_small"},
    {K::Tooltip, "", "", "padding",
     "sides(space_xs + 0.5*space_sm, space_md, space_xs + 0.5*space_sm, space_md)"},
    {K::Tooltip, "", "", "enter", "presence(duration_fast, out, 0, 1, 0)"},
    {K::Tooltip, "", "", "exit", "presence(duration_fast, in, 0, 1, 0)"},
    {K::Scrim, "", "", "background", "black(0.4)"},
    {K::Scrim, "", "", "enter", "presence(duration_normal, out, 0, 1, 0)"},
    {K::Scrim, "", "", "exit", "presence(duration_fast, in, 0, 1, 0)"},
    {K::Modal, "", "", "min_width", "2*control_width"},
    {K::Modal, "", "", "box_shadows", "drop(8, 24)"},
    {K::Modal, "", "", "gap", "space_lg"},
    {K::Modal, "", "", "padding", "space_xl"},
    {K::Modal, "", "", "background", "surface"},
    {K::Modal, "", "", "enter", "presence(duration_normal, out, 0, 0.96, 0)"},
    {K::Modal, "", "", "exit", "presence(duration_fast, in, 0, 0.96, 0)"},
    {K::Toast, "", "", "background", "surface_raised"},
    {K::Toast, "", "", "max_width", "360"},
    {K::Toast, "", "", "padding", "sides(space_sm, space_lg, space_sm, space_lg)"},
    {K::Toast, "", "", "box_shadows", "drop(4, 12)"},
    {K::Toast, "", "", "enter", "presence(duration_normal, out, 0, 1, 12)"},
    {K::Toast, "", "", "exit", "presence(duration_fast, in, 0, 1, 12)"},
    {K::Toast, "danger", "", "border", "line(danger, 2*border_width)"},
    {K::Toast, "danger", "", "background", "surface_raised"},
    {K::Toast, "danger", "", "enter", "presence(duration_normal, out, 0, 1, 12)"},
    {K::MenuItem, "", "", "min_height", "control_height"},
    {K::MenuItem, "", "", "gap", "space_md"},
    {K::MenuItem, "", "", "padding", "sides(space_xs, space_md, space_xs, space_md)"},
    {K::MenuItem, "", "", "background", "none"},
    {K::MenuItem, "", "hover", "background", "surface_raised"},
    {K::MenuItem, "", "active", "background", "mix(surface, accent, 0.2)"},
    // Focus fills like hover and draws no ring.
    {K::MenuItem, "", "focus", "background", "surface_raised"},
    {K::MenuItem, "", "focus", "box_shadows", "none"},
    {K::MenuItem, "", "disabled", "background", "transparent"},
    {K::MenuItem, "", "disabled", "text_paint", "text_muted"},
    {K::MenuItem, "", "disabled", "cursor", "NotAllowed"},
    // A disabled row stays transparent under hover and focus.
    {K::MenuItem, "", "hover+focus+disabled", "background", "transparent"},
    {K::MenuItem, "", "selected", "background", "surface_raised"},
    {K::MenuItem, "", "selected+disabled", "background", "surface_raised"},
    {K::MenuItem, "", "selected+disabled", "text_paint", "text_muted"},
    {K::MenuBarItem, "", "", "gap", "0"},
    {K::MenuBarItem, "", "", "justify", "Center"},
    {K::MenuBarItem, "", "focus", "background", "surface_raised"},
    {K::MenuBarItem, "", "hover", "background", "surface_raised"},
    {K::MenuBarItem, "", "disabled", "text_paint", "text_muted"},
    {K::MenuBarItem, "", "disabled", "cursor", "NotAllowed"},
    {K::MenuBarItem, "", "hover+disabled", "background", "transparent"},
    {K::MenuBarItem, "", "active", "background", "mix(surface, accent, 0.2)"},
    {K::MenuBarItem, "", "selected", "background", "surface_raised"},
    {K::Row, "menu bar", "", "background", "surface"},
    {K::Row, "menu bar", "", "width", "share(1)"},
    {K::Row, "menu bar", "", "gap", "space_xs"},
    {K::Row, "menu bar", "", "padding", "sides(space_xs, space_sm, space_xs, space_sm)"},

    // Windows
    {K::Window, "", "", "background", "surface"},
    {K::Window, "", "", "box_shadows", "drop(8, 24)"},
    {K::Window, "", "", "corner_radii", "radius_large"},
    {K::WindowTitleBar, "", "", "background", "surface_raised"},
    {K::WindowTitleBar, "", "", "border", "line(transparent, border_width)"},
    {K::WindowTitleBar, "", "", "padding", "sides(0, space_md, 0, space_md)"},
    {K::WindowTitleBar, "", "focus", "background", "mix(surface_raised, focus_ring, 0.35)"},
    {K::WindowTitleBar, "", "focus", "border", "line(focus_ring, border_width)"},
    // A focused title bar lights up but shows no ring shadow.
    {K::WindowTitleBar, "", "focus", "box_shadows", "none"},
    {K::WindowButton, "", "", "background", "none"},
    {K::WindowButton, "", "hover", "background", "alpha(text, 0.12)"},
    {K::WindowButton, "", "active", "background", "alpha(text, 0.22)"},
    {K::WindowButton, "", "focus", "look", "ring_look"},
    {K::Splitter, "", "", "background", "none"},
    {K::Splitter, "", "", "transition", "quick"},
    {K::Splitter, "", "hover", "background", "halved(border)"},
    {K::Splitter, "", "active", "background", "border"},
    {K::Splitter, "", "focus", "background", "alpha(focus_ring, 0.35)"},

    // Tables
    {K::Table, "", "", "background", "surface"},
    {K::Table, "", "", "corner_radii", "radius_medium"},
    {K::Table, "", "", "gap", "0"},
    {K::TableRow, "", "", "height", "fixed(control_height)"},
    {K::TableRow, "", "", "direction", "Grid"},
    {K::TableRow, "", "", "background", "none"},
    {K::TableRow, "", "hover", "background", "surface_raised"},
    {K::TableRow, "", "selected", "background", "selection"},
    {K::TableRow, "", "selected+hover", "background", "selection"},
    {K::TableRow, "odd", "", "background", "alpha(text, 0.04)"},
    {K::TableRow, "odd", "hover", "background", "surface_raised"},
    {K::TableRow, "odd", "selected", "background", "selection"},
    {K::TableRow, "odd", "selected+hover", "background", "selection"},
    {K::TableRow, "header", "", "background", "surface_raised"},
    {K::TableRow, "header", "", "border", "line(border, 0, 0, border_width, 0)"},
    {K::TableCell, "", "", "padding", "sides(0, space_md, 0, space_md)"},
    {K::TableCell, "", "", "gap", "space_sm"},
    {K::TableCell, "", "", "max_lines", "1"},
    {K::TableCell, "header", "", "text_paint", "text_muted"},
    {K::TableCell, "header", "", "font_weight", "700"},
    {K::TableCell, "header", "", "border",
     "line(transparent, max(border_width, focus_ring_width))"},
    {K::TableCell, "header", "hover", "text_paint", "text"},
    {K::TableCell, "header", "hover", "background", "mix(surface_raised, text, 0.08)"},
    {K::TableCell, "header", "focus", "text_paint", "text"},
    {K::TableCell, "header", "focus", "border", "line(focus_ring, focus_ring_width)"},
    {K::TableCell, "header", "focus", "box_shadows", "none"},
    {K::ColumnResizer, "", "", "width", "fixed(6)"},
    {K::ColumnResizer, "", "", "background", "transparent"},
    {K::ColumnResizer, "", "", "cursor", "ResizeEw"},
    {K::ColumnResizer, "", "hover", "background", "border"},
    {K::ColumnResizer, "", "active", "background", "accent"},

    // Plots
    {K::Plot, "", "", "background", "surface"},
    {K::Plot, "", "", "padding", "space_sm"},
    {K::Plot, "", "", "gap", "space_sm"},
    {K::Plot, "", "", "corner_radii", "radius_large"},
    {K::PlotArea, "", "", "cursor", "Crosshair"},
    {K::PlotArea, "", "", "corner_radii", "radius_medium"},
    {K::PlotArea, "", "active", "cursor", "Grabbing"},
    {K::PlotArea, "", "focus", "look", "ring_look"},
    {K::PlotLegend, "", "", "gap", "space_sm"},
    {K::LegendItem, "", "", "font_size", "text_small"},
    {K::LegendItem, "", "", "padding", "sides(space_xs, space_md, space_xs, space_md)"},
    {K::LegendItem, "", "hover", "background", "alpha(text, 0.08)"},
    {K::LegendItem, "", "focus", "look", "ring_look"},
    {K::LegendSwatch, "", "", "width", "fixed(10)"},
    {K::LegendSwatch, "", "", "height", "fixed(10)"},
    {K::LegendSwatch, "", "", "corner_radii", "radius_small"},
};

// [SECTION] the dark preset's rules

const Case kCarbonRules[] = {
    {K::Heading, "", "", "font_family", "monospace"},
    {K::Heading, "", "", "font_size", "text_large"},
    {K::Button, "", "", "background", "transparent"},
    {K::Button, "", "hover", "background", "surface_raised"},
    {K::Button, "", "disabled", "background", "transparent"},
    {K::Button, "", "disabled", "text_paint", "text_muted"},
    {K::Button, "", "active", "background", "mix(surface, accent, 0.2)"},
    {K::Button, "primary", "", "background", "accent"},
    {K::Button, "primary", "disabled", "background", "transparent"},
    {K::Button, "primary", "disabled", "text_paint", "text_muted"},
    {K::Button, "danger", "disabled", "background", "transparent"},
    {K::StepperButton, "", "", "background", "transparent"},
    {K::StepperButton, "", "hover", "background", "surface_raised"},
    {K::StepperButton, "", "disabled", "background", "transparent"},
    {K::TextInput, "", "", "background", "transparent"},
    {K::TextInput, "", "disabled", "background", "transparent"},
    {K::TextInput, "", "hover", "border", "line(mix(border, text, 0.16), border_width)"},
    {K::CheckboxBox, "", "", "background", "transparent"},
    {K::CheckboxBox, "", "hover", "background", "surface_raised"},
    {K::CheckboxBox, "", "disabled", "background", "transparent"},
    {K::CheckboxBox, "", "selected", "background", "transparent"},
    {K::CheckboxBox, "", "selected", "border", "line(accent, border_width)"},
    {K::RadioCircle, "", "", "background", "transparent"},
    {K::RadioCircle, "", "hover", "background", "surface_raised"},
    {K::RadioCircle, "", "selected", "background", "transparent"},
    {K::ToggleTrack, "", "", "background", "transparent"},
    {K::ToggleTrack, "", "hover", "background", "surface_raised"},
    {K::ToggleTrack, "", "disabled", "background", "transparent"},
    {K::ToggleTrack, "", "selected", "background", "accent"},
    {K::Segmented, "", "", "background", "transparent"},
    {K::ColorSwatch, "", "", "corner_radii", "radius_small"},
    {K::ColorArea, "", "", "corner_radii", "radius_small"},
    {K::ColorSlider, "", "", "corner_radii", "radius_small"},
    {K::Badge, "", "", "background", "transparent"},
    {K::Badge, "primary", "", "background", "accent"},
    {K::Chip, "", "", "background", "transparent"},
    {K::Chip, "", "hover", "background", "surface_raised"},
    {K::Chip, "", "disabled", "background", "transparent"},
    {K::CheckMarkLong, "", "", "background", "accent"},
    {K::CheckMarkShort, "", "", "background", "accent"},
    {K::SliderTrack, "", "", "background", "border"},
    {K::SliderTrack, "", "", "border", "none"},
    {K::SliderTrack, "", "", "height", "fixed(2)"},
    {K::SliderTrack, "", "", "corner_radii", "radius_small"},
    {K::SliderTrack, "", "disabled", "background", "mix(border, surface, 0.5)"},
    {K::SliderTrack, "", "disabled", "border", "none"},
    {K::SliderFill, "", "", "corner_radii", "radius_small"},
    {K::SliderThumb, "", "", "width", "fixed(8)"},
    {K::SliderThumb, "", "", "height", "fixed(space_xl)"},
    {K::SliderThumb, "", "", "corner_radii", "radius_small"},
    {K::Window, "", "", "box_shadows", "none"},
    {K::Window, "", "", "background", "surface"},
    {K::WindowTitleBar, "", "", "font_family", "monospace"},
    {K::ScrollThumb, "", "", "corner_radii", "radius_small"},
    {K::ScrollThumb, "", "", "background", "alpha(text_muted, 0.55)"},
};

// The same table runs against two themes derived in the same way, and only the tokens differ. A
// row that passes with dark and fails with unusual points to a value that does not come from the
// token named in its formula.
TEST(TokenStyles, DerivedLooksFollowTheirFormulas) {
  run_cases(Theme::from_tokens(preset::carbon::dark_tokens()), kDerived, "dark");
  run_cases(Theme::from_tokens(unusual_tokens()), kDerived, "unusual");
}

// The rules go on top of an already derived theme, and they too have to work from tokens, so they
// are tried on both sets. Some rows name values the rules leave alone, such as the Heading's
// font_size or the ScrollThumb's background, to show that a rule replaces no more than it means
// to.
TEST(TokenStyles, DarkPresetRulesFollowTheirFormulas) {
  run_cases(preset::carbon::with_rules(Theme::from_tokens(preset::carbon::dark_tokens())),
            kCarbonRules, "dark");
  run_cases(preset::carbon::with_rules(Theme::from_tokens(unusual_tokens())), kCarbonRules,
            "unusual");
}

// [SECTION] worked numbers

ResolvedStyle resolve(const Theme& theme, WidgetKind::Builtin kind, const char* variant = "",
                      StateFlags flags = {}) {
  // Makes the same call as run_cases, for tests that read several fields of one style or need a
  // number rather than a formula.
  std::optional<Variant> v;
  if (*variant) v = Variant(variant);
  return resolve_style(theme, theme.base, kind, v, {}, Style{}, flags);
}

// Oklab lightness, chroma and hue in double precision, the published matrices, as a reference
// independent of the single-precision code under test.
struct Lch {
  // Lightness runs from 0 for black to about 1 for white; the hue is in radians, as atan2 gives
  // it.
  double l, c, h;
};
Lch lch(const Color& col) {
  // Undoes the sRGB curve, with a straight line for small values and a power above them. A channel
  // of 0.5 becomes (0.555 / 1.055)^2.4, about 0.214.
  auto lin = [](double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); };
  const double r = lin(col.r), g = lin(col.g), b = lin(col.b);
  // Each row of factors adds up to 1, so a grey gives the same number three times: 0.214 leads to
  // a cube root of about 0.598 in l, m and s.
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  // These factors add up to 1 as well, so the lightness of a grey is that cube root, about 0.598
  // for a channel of 0.5. The factors for A and B add up to almost 0, which leaves a grey next to
  // no chroma.
  const double L = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
  const double A = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
  const double B = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
  // Chroma is the distance from the grey axis and hue the angle around it. Close to the axis the
  // angle follows rounding noise, so it should be compared only for colours with some chroma.
  return {L, std::hypot(A, B), std::atan2(B, A)};
}

TEST(TokenStyles, PressedFillKeepsHueAndAlphaAndDarkensBy0_08) {
  using token_styles::state_looks::pressed_fill;
  // Chosen to cover strong and dull colours, two alphas below 1 and one pure grey. All are well
  // above a lightness of 0.08, since below it the simple subtraction checked in the loop no longer
  // applies.
  const Color inputs[] = {{1.0f, 0.5803922f, 0.2f, 1},
                          {1.0f, 0.4352941f, 0.5098039f, 0.6f},
                          {0.2f, 0.8f, 0.9f, 1},
                          {0.45f, 0.4f, 0.1f, 0.8f},
                          {0.5f, 0.5f, 0.5f, 1}};
  for (const Color& in : inputs) {
    SCOPED_TRACE(testing::dump_color(in));
    const Color out = pressed_fill(in);
    const Lch a = lch(in), b = lch(out);
    // The grey of 0.5 goes from about 0.598 to 0.518. The tolerance allows for the fill being
    // computed in single precision and the reference in double.
    EXPECT_NEAR(b.l, a.l - 0.08, 2e-4);
    EXPECT_NEAR(b.c, a.c, 2e-4);
    // Leaves out the grey input, whose chroma is almost 0 and whose hue therefore means nothing.
    if (a.c > 0.01) {
      EXPECT_NEAR(b.h, a.h, 2e-3);
    }
    // Compared exactly, unlike the colour: the alpha has to come through unchanged, 0.6 as 0.6,
    // and not be computed again.
    EXPECT_EQ(out.a, in.a);
  }
  // Black stays black; anything darker than 0.08 comes out black, at the input's alpha.
  EXPECT_EQ(pressed_fill({0, 0, 0, 0.3f}), (Color{0, 0, 0, 0.3f}));
  for (const Color& dark :
       {Color{0.005f, 0.005f, 0.005f, 0.7f}, Color{0.02f, 0, 0, 1}, Color{0, 0.004f, 0.01f, 1}}) {
    SCOPED_TRACE(testing::dump_color(dark));
    // Guards the choice of inputs: only colours whose lightness would fall below 0 test the lower
    // end. A grey of 0.005 is on the straight part of the curve, about 0.00039 linear, and has a
    // lightness of about 0.073.
    ASSERT_LT(lch(dark).l, 0.08);
    const Color out = pressed_fill(dark);
    // Black is accepted within half a step of an 8-bit channel, about 0.002, as the way through
    // Oklab and back may leave a small remainder of either sign. Anything inside this limit rounds
    // to 0 on an 8-bit display.
    for (float channel : {out.r, out.g, out.b}) EXPECT_LT(std::abs(channel), 0.5f / 255);
    EXPECT_EQ(out.a, dark.a);
  }
}

TEST(TokenStyles, WorkedSizesHoldInSinglePrecision) {
  const Theme dark = Theme::from_tokens(preset::carbon::dark_tokens());
  // The dark space_xl is 16, so the short stroke is 0.3*16 = 4.8 wide and the long one 0.125*16 =
  // 2. The shift is (4.8 - 2)*0.5*0.70710677 = 0.98994952, compared to the last bit, so another
  // order of operations in the derivation can break it.
  EXPECT_EQ(resolve(dark, K::CheckMarkLong).transform->e, 0.98994952f);

  // Thumb thickness from the bar's: the inset rounds t/5, halves down at .5 exactly.
  struct Thumb {
    // The thickness is what remains of the bar after the inset on both sides, but at least 4.
    float bar, inset, thickness;
  };
  // A bar of 10 keeps 10 - 2*2 = 6. Bars of 5 and 2.5 would keep 3 and 2.5 and are lifted to 4.
  // The halves matter most: 7.5 has to round to an inset of 1, and 12.5 to 2. The factor
  // 0.39999998 in the table's formula, just below 0.4, keeps 7.5 at 1.4999999; with 0.4 it would
  // reach 1.5, and std::round would give 2.
  for (const Thumb& c : {Thumb{10, 2, 6}, Thumb{12, 2, 8}, Thumb{5, 1, 4}, Thumb{2.5f, 0, 4},
                         Thumb{7.5f, 1, 5.5f}, Thumb{12.5f, 2, 8.5f}}) {
    EXPECT_EQ(token_styles::scrolling::thumb_inset(c.bar), c.inset) << c.bar;
    EXPECT_EQ(token_styles::scrolling::thumb_thickness(c.bar), c.thickness) << c.bar;
  }

  // Toggle: track 36 x 20 with a 14 thumb; the thumb plus padding and border fills the track.
  ThemeTokens big = preset::carbon::dark_tokens();
  // The second set changes the three tokens that the toggle's sizes are made of, so sizes that are
  // right for the dark tokens alone fail.
  big.space_xl = 20;
  big.space_sm = 6;
  big.border_width = 2;
  struct Toggle {
    const ThemeTokens tokens;
    float width, height, thumb;
  };
  // With the dark tokens space_xl is 16, space_sm 4 and border_width 1: 2*16 + 4 = 36, 16 + 4 = 20
  // and 20 - 2*(1 + 2) = 14. With the larger ones: 2*20 + 6 = 46, 20 + 6 = 26 and 26 - 2*(2 + 2) =
  // 18.
  for (const Toggle& c :
       {Toggle{preset::carbon::dark_tokens(), 36, 20, 14}, Toggle{big, 46, 26, 18}}) {
    const Theme theme = Theme::from_tokens(c.tokens);
    const ResolvedStyle track = resolve(theme, K::ToggleTrack);
    const ResolvedStyle thumb = resolve(theme, K::ToggleThumb);
    EXPECT_EQ(track.width, token_styles::fixed(c.width));
    EXPECT_EQ(track.height, token_styles::fixed(c.height));
    EXPECT_EQ(thumb.width, token_styles::fixed(c.thumb));
    EXPECT_EQ(thumb.height, token_styles::fixed(c.thumb));
    // Ties the two kinds together through the resolved padding and border: 14 + 2*(2 + 1) = 20 and
    // 18 + 2*(2 + 2) = 26. If the track's padding or border changes without the thumb, the thumb
    // no longer fits and this line fails, even where the sizes above still match.
    EXPECT_EQ(c.thumb + 2 * (track.padding[0] + track.border.widths[0]), c.height);
  }

  // Overlays with the dark tokens.
  EXPECT_EQ(resolve(dark, K::Tooltip).padding, (Sides{4, 8, 4, 8}));
  // The dark control_width is 160, so a modal is at least 2*160 wide and a menu at least as wide
  // as one control.
  EXPECT_EQ(resolve(dark, K::Modal).min_width, 320);
  EXPECT_EQ(resolve(dark, K::Popup, "menu").min_width, 160);

  // Colour editing and calendar with the dark tokens.
  struct Box {
    WidgetKind::Builtin kind;
    const char* variant;
    float width, height;  // 0: not set
  };
  // All of these follow from a control_width of 160 and a control_height of 24. The picker is
  // 1.5*160 = 240 wide and its area 240*0.7 = 168 high; the popover is 240 + 0.7*24 = 256.8 wide.
  // A swatch is 36 by 24, a recent one 0.75*24 = 18, a spin button 0.3*160 = 48 by 24 - 4 = 20,
  // and a calendar day 24 + 8 = 32.
  const Box boxes[] = {
      {K::ColorPicker, "", 240, 0},       {K::ColorPopover, "", 256.8f, 0},
      {K::ColorArea, "", 0, 168},         {K::ColorSlider, "", 0, 16},
      {K::ColorSwatch, "", 36, 24},       {K::ColorSwatch, "recent", 18, 18},
      {K::ColorHandle, "", 16.8f, 16.8f}, {K::PickerButton, "", 24, 24},
      {K::PickerButton, "spin", 48, 20},  {K::CalendarDay, "", 32, 32},
      {K::TextInput, "date", 120, 0},     {K::TextInput, "time unit", 48, 0},
  };
  for (const Box& b : boxes) {
    SCOPED_TRACE(fmt::format("{} \"{}\"", builtin_kind_name(b.kind), b.variant));
    const ResolvedStyle r = resolve(dark, b.kind, b.variant);
    // A 0 leaves the size out of the check. ColorArea, for example, is share(1) wide and has no
    // fixed number to compare.
    if (b.width) {
      // Reads kind and value directly instead of comparing with token_styles::fixed, so the helper
      // itself is checked here too. The kind is needed because the same number could also stand
      // for a share or a percentage.
      EXPECT_EQ(r.width.kind, layout::Size::Kind::Fixed);
      // Allows a few steps of rounding, since products such as 0.7*24 = 16.8 have no exact float.
      EXPECT_FLOAT_EQ(r.width.value, b.width);
    }
    if (b.height) {
      EXPECT_EQ(r.height.kind, layout::Size::Kind::Fixed);
      EXPECT_FLOAT_EQ(r.height.value, b.height);
    }
  }
  // 0.35*24 = 8.4 on the left and on the right add up to the 16.8 by which the popover is wider
  // than the picker, so the picker of 240 fits exactly inside it.
  EXPECT_FLOAT_EQ(resolve(dark, K::ColorPopover).padding[1], 8.4f);
  // The handle's line is twice the border_width of 1.
  EXPECT_EQ(resolve(dark, K::ColorHandle).border.widths[0], 2);

  // A header cell's resting border is already as wide as its focused one.
  ThemeTokens ring = preset::carbon::dark_tokens();
  // Raised above the border_width of 1 so that max(border_width, focus_ring_width) has to choose
  // the ring. If both were equal, the check could not tell which of them the look uses.
  ring.focus_ring_width = 2;
  const ResolvedStyle cell = resolve(Theme::from_tokens(ring), K::TableCell, "header");
  // The width is there at rest already, as a transparent line, so the focused cell changes the
  // colour of its border and not its width.
  EXPECT_EQ(cell.border.widths, (Sides{2, 2, 2, 2}));
}

// Uses the library's own single-precision conversion, the same expression as on_dark_else in the
// formulas, and not the double-precision lch. The search for the boundary below works on
// neighbouring floats, where the two could disagree about which side a grey is on.
float oklab_lightness(const Color& c) {
  using tovu_core::color::srgb_to_linear;
  return tovu_core::color::Oklab::from_linear(srgb_to_linear(c.r), srgb_to_linear(c.g),
                                              srgb_to_linear(c.b), c.a)
      .l;
}

TEST(TokenStyles, PresenceDotsFollowTheBackgroundsLightness) {
  const Color online_dark = Color::from_rgba8(0x4A, 0xDE, 0x80);
  const Color away_dark = Color::from_rgba8(0xF5, 0xB8, 0x3D);
  const Color online_light = Color::from_rgba8(0x15, 0x80, 0x3D);
  const Color away_light = Color::from_rgba8(0xA1, 0x62, 0x07);
  // Derives a whole theme from the dark tokens with another background and returns the online and
  // away fills. Only the background differs between calls, so a change of dot colour can come from
  // nothing else.
  auto dots = [](const Color& background) {
    ThemeTokens t = preset::carbon::dark_tokens();
    t.background = background;
    const Theme theme = Theme::from_tokens(t);
    // Both backgrounds are dereferenced without a check, so the two variants must have a fill.
    return std::pair{*resolve(theme, K::StatusDot, "online").background,
                     *resolve(theme, K::StatusDot, "away").background};
  };
  EXPECT_EQ(dots(preset::carbon::dark_tokens().background),
            std::pair(Paint::solid(online_dark), Paint::solid(away_dark)));
  // White has a lightness of about 1, far on the light side, so the darker pair of colours is
  // expected.
  EXPECT_EQ(dots({1, 1, 1, 1}), std::pair(Paint::solid(online_light), Paint::solid(away_light)));

  // The neighbouring greys either side of lightness 0.5: 0.5 itself counts as light.
  float lo = 0, hi = 1;
  // Halves the interval until lo and hi are neighbouring floats. Throughout, lo is a grey below a
  // lightness of 0.5 and hi one at or above it, starting from black and white. The boundary lies
  // near a channel of 0.389, since the linear value there is 0.5 cubed, 0.125.
  while (std::nextafter(lo, hi) < hi) {
    const float mid = lo + (hi - lo) / 2;
    // Between close floats the middle can round to one of the ends; without this exit the interval
    // would stop shrinking and the loop would not end.
    if (mid <= lo || mid >= hi) break;
    (oklab_lightness({mid, mid, mid, 1}) < 0.5f ? lo : hi) = mid;
  }
  // Confirms both ends before they are used, because the two checks after it mean something only
  // if the boundary really lies between these greys.
  ASSERT_LT(oklab_lightness({lo, lo, lo, 1}), 0.5f);
  ASSERT_GE(oklab_lightness({hi, hi, hi, 1}), 0.5f);
  // One float step in the background is enough to switch the colour, so a threshold other than
  // 0.5, or a comparison that counts 0.5 as dark, fails in one of these two lines.
  EXPECT_EQ(dots({lo, lo, lo, 1}).first, Paint::solid(online_dark));
  EXPECT_EQ(dots({hi, hi, hi, 1}).first, Paint::solid(online_light));
}

// Changes one token and compares the entries of the two themes, so it catches both a control that
// ignores the height and a look that depends on it by accident. A new kind sized from
// control_height has to be added to the list.
TEST(TokenStyles, ControlHeightChangesExactlyTheControlSizes) {
  const ThemeTokens dark_tokens = preset::carbon::dark_tokens();
  ThemeTokens tall = dark_tokens;
  // The dark tokens have 24, so the sizes that follow the token grow by 4 and the ones stored as
  // fixed numbers stay.
  tall.control_height = 28;
  const Theme before = Theme::from_tokens(dark_tokens);
  const Theme after = Theme::from_tokens(tall);
  const std::vector<std::string> list = testing::changed_entries(before, after);
  // Put into a set because only membership matters here, unlike the dark rules' test, which also
  // fixes the order of the entries.
  const std::set<std::string> changed(list.begin(), list.end());
  // Names 24 entries: 14 kinds with a minimum height, 6 entries with row or button sizes and 4 for
  // colour editing. Variants appear only where they hold a size of their own, as PickerButton spin
  // does; Button primary and Button danger are absent because the minimum height belongs to the
  // Button entry.
  const std::set<std::string> expected = {
      // minimum heights
      "Button", "TextInput", "Dropdown", "Checkbox", "Radio", "Toggle", "Segmented", "Tab",
      "TreeItem", "MenuItem", "MenuBarItem", "DisclosureHeader", "Chip", "Slider",
      // row heights and button sizes
      "TableRow", "StepperButton", "PickerButton", "PickerButton spin", "CalendarDay",
      "CalendarDay weekday",
      // colour editing sized from the control height
      "ColorPopover", "ColorSwatch", "ColorSwatch recent", "ColorHandle"};
  // Comparing whole sets fails for an entry too many as well as for one missing.
  EXPECT_EQ(changed, expected);

  // The list above says only that these entries changed; from here on the resolved sizes prove
  // that they changed to the new height.
  EXPECT_EQ(resolve(after, K::Button).min_height, 28);
  EXPECT_EQ(resolve(after, K::TextInput).min_height, 28);
  EXPECT_EQ(resolve(after, K::Dropdown).min_height, 28);
  EXPECT_EQ(resolve(after, K::MenuItem).min_height, 28);
  // Rows and stepper buttons take the height as a fixed size and not as a minimum, so it is the
  // size that is compared.
  EXPECT_EQ(resolve(after, K::TableRow).height, token_styles::fixed(28));
  EXPECT_EQ(resolve(after, K::StepperButton).width, token_styles::fixed(28));
  EXPECT_EQ(resolve(after, K::StepperButton).height, token_styles::fixed(28));
  // The handle's own size is a fixed 24, which equals the dark control_height. Only with another
  // height, such as the 28 here, can a test tell that it does not follow the token.
  EXPECT_EQ(resolve(after, K::SelectionHandle).width, token_styles::fixed(24));
  EXPECT_EQ(resolve(after, K::SelectionHandle).height, token_styles::fixed(24));
}

}  // namespace
}  // namespace tovu_ui::style
