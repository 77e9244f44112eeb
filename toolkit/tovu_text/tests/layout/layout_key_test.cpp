/*
 * Checks that two layout requests that count as equal also hash alike, and that a key stored from
 * one request matches just the requests equal to it. A Request owns the text, style, spans and
 * options, and lends them out through view(). One request is turned into a LayoutKey by to_key(),
 * and the key's own view() is then compared with a second request. Widths that cannot be used,
 * signed zeros, NaN and element order are the edges where hash and equality could drift apart.
 */
#include "tovu_text/layout/layout_key.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace tovu_text::layout {
namespace {

// Neither a width nor a line limit is set, so a test that sets one of them changes the request
// from absent to present.
LayoutOptions base_options() {
  return LayoutOptions{std::nullopt, TextAlign::Start, WrapMode::Word, std::nullopt,
                       TextOverflow::Clip, TextDirection::Auto};
}

TextSpan span_of(std::size_t start, std::size_t end, float size) {
  TextSpan s;
  s.style.size = size;
  s.range = {start, end};
  return s;
}

struct Request {
  std::string text = "hello world";
  TextStyle style;
  std::vector<TextSpan> spans;
  LayoutOptions options = base_options();

  // The spans are lent, not copied, so the Request has to outlive the view. Calling
  // view().to_key() in one expression keeps to that.
  LayoutRequest view() const { return {text, style, spans, options}; }
};

TEST(LayoutKey, HashAndMatchAgree) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(Request&)> change;
    // Equal requests must hash alike. Unequal ones could collide in principle, so false here is a
    // statement about these particular inputs.
    bool same_hash;
    bool matches;
  };
  const Case cases[] = {
      {"unchanged", [](Request&) {}, true, true},
      {"width -5 is no width", [](Request& r) { r.options.width = -5; }, true, true},
      {"infinite width is no width",
       [](Request& r) { r.options.width = std::numeric_limits<float>::infinity(); }, true, true},
      {"a width", [](Request& r) { r.options.width = 100; }, false, false},
      {"another text", [](Request& r) { r.text = "hello world!"; }, false, false},
      {"a size", [](Request& r) { r.style.size = 15; }, false, false},
      {"a named family against its generic kind",
       [](Request& r) { r.style.family = collection::FontFamily::named("Inter"); }, false, false},
      {"a feature", [](Request& r) { r.style.features.push_back({{'k', 'e', 'r', 'n'}, 0}); },
       false, false},
      {"a span", [](Request& r) { r.spans.push_back(span_of(0, 2, 20)); }, false, false},
      {"max lines", [](Request& r) { r.options.max_lines = 2; }, false, false},
      {"direction", [](Request& r) { r.options.direction = TextDirection::Ltr; }, false, false},
      {"alignment", [](Request& r) { r.options.align = TextAlign::Center; }, false, false},
      {"a colour", [](Request& r) { r.style.paint = tovu_gfx::Paint::solid({1, 0, 0, 1}); },
       false, false},
      {"a NaN size never matches", [nan](Request& r) { r.style.size = nan; }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only asked is changed. In the NaN row a NaN size therefore meets the default size; NaN on
    // both sides is tried in EdgesOfEquality.
    Request stored, asked;
    c.change(asked);
    const LayoutKey key = stored.view().to_key();
    EXPECT_EQ(stored.view().hash_value() == asked.view().hash_value(), c.same_hash);
    // The stored side goes through to_key() and back while the asked side does not, so a width of
    // -5 in asked has to equal the absent width held by the key.
    EXPECT_EQ(key.view() == asked.view(), c.matches);
  }
}

TEST(LayoutKey, EdgesOfEquality) {
  // 0 and -0 are equal, in every float of the key, and so hash alike: one cache entry.
  const std::vector<std::function<void(Request&, float)>> zeros = {
      [](Request& r, float z) { r.options.width = z; },
      [](Request& r, float z) { r.style.size = z; },
      [](Request& r, float z) { r.style.letter_spacing = z; },
      [](Request& r, float z) { r.style.paint.opacity = z; },
      [](Request& r, float z) { r.style.line_height = {LineHeight::Kind::Pixels, z}; },
      [](Request& r, float z) { r.style.paint = tovu_gfx::Paint::solid({z, z, z, z}); },
      [](Request& r, float z) { r.spans = {span_of(0, 2, z)}; },
  };
  // 0.0f and -0.0f compare equal but differ in their sign bit, so a hash over the raw bits would
  // fail the second check. For the width, -0 must be treated as 0 is, not dropped like -5 while 0
  // stays.
  for (std::size_t i = 0; i < zeros.size(); ++i) {
    Request zero, negative_zero;
    zeros[i](zero, 0.0f);
    zeros[i](negative_zero, -0.0f);
    EXPECT_TRUE(zero.view().to_key().view() == negative_zero.view()) << i;
    EXPECT_EQ(zero.view().hash_value(), negative_zero.view().hash_value()) << i;
  }

  // A key with a NaN size never matches, not even its own request.
  Request nan;
  nan.style.size = std::numeric_limits<float>::quiet_NaN();
  // Both sides hold the same NaN, so comparing bytes would report a match; comparing values does
  // not.
  EXPECT_FALSE(nan.view().to_key().view() == nan.view());

  // Span order and feature order matter although the result would be the same.
  Request ab, ba;
  ab.spans = {span_of(0, 2, 20), span_of(4, 6, 30)};
  ba.spans = {span_of(4, 6, 30), span_of(0, 2, 20)};
  // Lists are compared position by position: the first span is 0 to 2 at size 20 on one side and 4
  // to 6 at size 30 on the other.
  EXPECT_FALSE(ab.view().to_key().view() == ba.view());
  Request f1, f2;
  f1.style.features = {{{'k', 'e', 'r', 'n'}, 0}, {{'l', 'i', 'g', 'a'}, 0}};
  f2.style.features = {{{'l', 'i', 'g', 'a'}, 0}, {{'k', 'e', 'r', 'n'}, 0}};
  EXPECT_FALSE(f1.view().to_key().view() == f2.view());
  EXPECT_NE(f1.view().hash_value(), f2.view().hash_value());

  // The key owns its copies: the request may go away.
  LayoutKey key = [] {
    // This request is destroyed when the lambda returns, so a key that still pointed at its text
    // would dangle by the comparison below.
    Request r;
    r.options.width = -3;
    return r.view().to_key();
  }();
  // The -3 is turned into no width when the key is made, not just skipped over when keys are
  // compared.
  EXPECT_FALSE(key.options.width.has_value());
  Request again;
  EXPECT_TRUE(key.view() == again.view());
}

}  // namespace
}  // namespace tovu_text::layout
