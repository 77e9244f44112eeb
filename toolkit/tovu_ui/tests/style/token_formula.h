/*
 * Turns a short text formula into a number, a colour or a named call, using one set of design
 * tokens. A recursive descent runs from sums through products to single factors; each word, with
 * its arguments already evaluated, is then looked up as a token, computed as a function or kept as
 * a call. The position in the text is the shared state that moves forward from step to step.
 * Errors are recorded as test failures and parsing runs on, so the caller gets a value back even
 * from a broken formula.
 */
#pragma once

// Expected values written as formulas of design tokens, the way the look tables read:
// "mix(surface, accent, 0.2)", "pressed(danger)", "2*space_xl + space_sm",
// "alpha(text_muted, 0.55)". A formula is evaluated against a token record, so one table of
// cases checks any token set. Words that are neither tokens nor functions stay as calls
// ("fixed(24)", "line(border, border_width)", "Row") for the property checks to read.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tovu_core/color/oklab.h"
#include "tovu_ui/style/resolved_style.h"
#include "tovu_ui/style/token_styles/common.h"
#include "tovu_ui/style/token_styles/state_looks.h"
#include "tovu_ui/style/tokens.h"

namespace tovu_ui::style::testing {

using tovu_core::color::Color;

// Only the field that fits kind carries the result, with name and args for a call. The others keep
// their defaults, so reading a call as a number gives 0.
struct Value {
  enum class Kind { Number, Colour, Call } kind = Kind::Number;
  float number = 0;
  Color colour;
  std::string name;  // of a call
  std::vector<Value> args;
};

class Formula {
 public:
  Formula(std::string_view text, const ThemeTokens& tokens) : text_(text), t_(tokens) {}

  Value parse() {
    Value v = sum();
    skip();
    if (pos_ != text_.size()) fail("trailing text");
    return v;
  }

 private:
  // Jumping to the end of the text stops the loops and makes a later eat return false, so parsing
  // ends soon after a failure without an exception.
  void fail(std::string_view what) {
    ADD_FAILURE() << "formula \"" << text_ << "\": " << what << " at " << pos_;
    pos_ = text_.size();
  }
  void skip() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool eat(char c) {
    skip();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  float num(const Value& v) {
    if (v.kind != Value::Kind::Number) fail("expected a number");
    return v.number;
  }
  Color col(const Value& v) {
    if (v.kind != Value::Kind::Colour) fail("expected a colour");
    return v.colour;
  }
  static Value number(float n) { return Value{Value::Kind::Number, n, {}, {}, {}}; }
  static Value colour(Color c) { return Value{Value::Kind::Colour, 0, c, {}, {}}; }

  // Left to right, in single precision, as the derivation computes.
  Value sum() {
    // Products are read before sums, so 2*space_xl + space_sm is 2*19 + 5 = 43 with a space_xl of
    // 19 and a space_sm of 5.
    Value v = product();
    for (;;) {
      if (eat('+')) {
        v = number(num(v) + num(product()));
      } else if (eat('-')) {
        v = number(num(v) - num(product()));
      } else {
        return v;
      }
    }
  }
  Value product() {
    Value v = factor();
    while (eat('*')) v = number(num(v) * num(factor()));
    return v;
  }
  Value factor() {
    skip();
    if (pos_ >= text_.size()) {
      fail("unexpected end");
      return {};
    }
    const char c = text_[pos_];
    if (c == '(') {
      ++pos_;
      Value v = sum();
      if (!eat(')')) fail("expected )");
      return v;
    }
    if (c == '#') {
      // The six digits are copied out so that the conversion stops after them. #4ADE80 splits into
      // 0x4A, 0xDE and 0x80, and the position moves past the sign and all six digits.
      const unsigned long rgb =
          std::strtoul(std::string(text_.substr(pos_ + 1, 6)).c_str(), nullptr, 16);
      pos_ += 7;
      return colour(Color::from_rgba8((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      // strtof needs a terminated string, which a string_view does not promise, so the rest of the
      // text is copied; end then tells how many characters the number took.
      const std::string rest(text_.substr(pos_));
      char* end = nullptr;
      const float n = std::strtof(rest.c_str(), &end);
      pos_ += static_cast<std::size_t>(end - rest.c_str());
      return number(n);
    }
    std::size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
      ++pos_;
    }
    if (start == pos_) {
      fail("unexpected character");
      return {};
    }
    const std::string word(text_.substr(start, pos_ - start));
    std::vector<Value> args;
    if (eat('(')) {
      // Empty brackets leave args empty, which makes a word with them the same as the bare word.
      if (!eat(')')) {
        do args.push_back(sum());
        while (eat(','));
        if (!eat(')')) fail("expected )");
      }
    }
    return apply(word, std::move(args));
  }

  Value apply(const std::string& w, std::vector<Value> a) {
    if (a.empty()) {
      if (const Color* c = colour_token(w)) return colour(*c);
      if (const float* n = number_token(w)) return number(*n);
      if (w == "duration_fast") return number(ms(t_.duration_fast));
      if (w == "duration_normal") return number(ms(t_.duration_normal));
      if (w == "transparent") return colour({0, 0, 0, 0});
    }
    // Runs only once the name has matched, because && stops before it otherwise. A wrong count is
    // reported and the word falls through to the call at the end, so no missing argument is read.
    auto arity = [&](std::size_t n) {
      if (a.size() != n) fail("wrong number of arguments");
      return a.size() == n;
    };
    if (w == "mix" && arity(3)) return colour(Color::lerp(col(a[0]), col(a[1]), num(a[2])));
    if (w == "pressed" && arity(1))
      return colour(token_styles::state_looks::pressed_fill(col(a[0])));
    if (w == "alpha" && arity(2)) return colour(col(a[0]).with_alpha(num(a[1])));
    // Scales the colour's own alpha, where alpha() hands over a new one: a border with alpha 0.7
    // gives 0.35.
    if (w == "halved" && arity(1)) return colour(col(a[0]).with_alpha(col(a[0]).a * 0.5f));
    if (w == "black" && arity(1)) return colour({0, 0, 0, num(a[0])});
    if (w == "max" && arity(2)) return number(std::max(num(a[0]), num(a[1])));
    if (w == "round" && arity(1)) return number(std::round(num(a[0])));
    // A presence colour: the first on a dark background (Oklab lightness below 0.5).
    if (w == "on_dark_else" && arity(2)) {
      using tovu_core::color::srgb_to_linear;
      const Color& b = t_.background;
      const float l = tovu_core::color::Oklab::from_linear(srgb_to_linear(b.r), srgb_to_linear(b.g),
                                                           srgb_to_linear(b.b), b.a)
                          .l;
      return l < 0.5f ? a[0] : a[1];
    }
    // A misspelt token also lands here, as a call without arguments. No failure is raised yet;
    // inside mix or a sum it comes from col or num.
    return Value{Value::Kind::Call, 0, {}, w, std::move(a)};
  }

  // The divisor takes a tick as one nanosecond: 70 ms is 70,000,000 ticks and gives 70.
  static float ms(Duration d) { return static_cast<float>(d.count()) / 1e6f; }

  // Returns a pointer into the token record, or null for a word that has no row here. A colour
  // added to ThemeTokens can be used in formulas only once it has a row.
  const Color* colour_token(const std::string& w) const {
    struct Entry {
      const char* name;
      Color ThemeTokens::*field;
    };
    static constexpr Entry kColours[] = {{"background", &ThemeTokens::background},
                                         {"surface", &ThemeTokens::surface},
                                         {"surface_raised", &ThemeTokens::surface_raised},
                                         {"text", &ThemeTokens::text},
                                         {"text_muted", &ThemeTokens::text_muted},
                                         {"accent", &ThemeTokens::accent},
                                         {"on_accent", &ThemeTokens::on_accent},
                                         {"border", &ThemeTokens::border},
                                         {"focus_ring", &ThemeTokens::focus_ring},
                                         {"danger", &ThemeTokens::danger},
                                         {"selection", &ThemeTokens::selection}};
    for (const Entry& e : kColours) {
      if (w == e.name) return &(t_.*e.field);
    }
    return nullptr;
  }

  // Works like colour_token. text_title and text_display have no row, so a formula would read them
  // as calls.
  const float* number_token(const std::string& w) const {
    struct Entry {
      const char* name;
      float ThemeTokens::*field;
    };
    static constexpr Entry kNumbers[] = {{"radius_small", &ThemeTokens::radius_small},
                                         {"radius_medium", &ThemeTokens::radius_medium},
                                         {"radius_large", &ThemeTokens::radius_large},
                                         {"radius_full", &ThemeTokens::radius_full},
                                         {"space_xs", &ThemeTokens::space_xs},
                                         {"space_sm", &ThemeTokens::space_sm},
                                         {"space_md", &ThemeTokens::space_md},
                                         {"space_lg", &ThemeTokens::space_lg},
                                         {"space_xl", &ThemeTokens::space_xl},
                                         {"text_small", &ThemeTokens::text_small},
                                         {"text_body", &ThemeTokens::text_body},
                                         {"text_large", &ThemeTokens::text_large},
                                         {"border_width", &ThemeTokens::border_width},
                                         {"focus_ring_width", &ThemeTokens::focus_ring_width},
                                         {"control_height", &ThemeTokens::control_height},
                                         {"control_width", &ThemeTokens::control_width},
                                         {"scrollbar_thickness", &ThemeTokens::scrollbar_thickness},
                                         {"scroll_thumb_min", &ThemeTokens::scroll_thumb_min}};
    for (const Entry& e : kNumbers) {
      if (w == e.name) return &(t_.*e.field);
    }
    return nullptr;
  }

  std::string_view text_;
  // Held by reference, like the text view above, so both must outlive the Formula. The Value that
  // parse returns holds copies and may outlive them.
  const ThemeTokens& t_;
  std::size_t pos_ = 0;
};

inline Value evaluate(std::string_view formula, const ThemeTokens& tokens) {
  return Formula(formula, tokens).parse();
}

}  // namespace tovu_ui::style::testing
