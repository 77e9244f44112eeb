/*
 * Drives a single text field through whole frames: a test queues keys, text, pointer or
 * accessibility input, builds a frame, then reads the text, the response, the claimed keys and the
 * field's stored state. The string belongs to the test and is lent to the field for each build,
 * while selection, undo, composition and scroll persist between frames. Queued input is applied in
 * the order it was sent, but only when the next frame runs. Selections are byte offsets, whereas
 * length limits count grapheme clusters.
 */
#include "tovu_ui/widget/text_input.h"

#include <gtest/gtest.h>

#include "test_support/alloc_counter.h"
#include "tovu_ui/tests/widget/text_input_fixture.h"

namespace tovu_ui::widget {
namespace {

using namespace testing;
using access::actions::SetSelection;
using access::actions::SetText;

// A discarded pass makes the same input reach the field twice. The first pass applies the edit and
// reports it; the second must claim the same keys without applying or reporting anything again.
TEST(TextInput, AFrameBuiltTwiceEditsOnceAndAnswersInThePassThatEdited) {
  FieldScreen s("ab");
  s.focus();
  // Order matters: x replaces bytes 0 to 2, which leaves a bare caret, so the copy that follows
  // finds no selection, and Enter submits the text already edited.
  s.set_selection(0, 2);
  s.type("x");
  s.key(Key::from_char(U'c'), kCmd);  // nothing left to copy once x replaced the selection
  s.key(NamedKey::Enter);
  std::vector<Response> answers;
  std::vector<std::vector<Key>> claimed;
  s.now += 16;
  s.out = s.Screen::frame(s.now, [&](Ui& ui) {
    answers.push_back(ui.text_input(s.text).with_id(FieldScreen::kField).show());
    claimed.push_back(s.state().interaction.claimed_keys);
    if (answers.size() == 1) ui.request_discard();
  });
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(s.text, "x");
  EXPECT_TRUE(answers[0].changed);
  EXPECT_TRUE(answers[0].submitted);
  EXPECT_FALSE(answers[1].changed);
  EXPECT_FALSE(answers[1].submitted);
  EXPECT_EQ(claimed[0], claimed[1]);
  // Command C and Enter. The copy is claimed even with nothing to copy, and typed text is not a
  // key.
  EXPECT_EQ(claimed[1].size(), 2u);

  // Copied text is replayed too: the slot holds it after the second pass.
  s.set_selection(0, 1);
  s.key(Key::from_char(U'c'), kCmd);
  answers.clear();
  s.now += 16;
  s.out = s.Screen::frame(s.now, [&](Ui& ui) {
    answers.push_back(ui.text_input(s.text).with_id(FieldScreen::kField).show());
    if (answers.size() == 1) ui.request_discard();
  });
  EXPECT_EQ(s.out.copied_text, "x");
  EXPECT_FALSE(answers[1].changed);
  EXPECT_FALSE(answers[1].submitted);

  // Submission belongs to its frame only.
  EXPECT_FALSE(s.frame().submitted);
}

// One key press on a focused field. The claimed column says whether the field itself consumes the
// key, which is independent of whether the text changes: select all is claimed and changes
// nothing.
struct KeyCase {
  const char* name;
  bool multiline;
  Key key;
  Modifiers mods;
  std::string text_after;
  std::pair<std::size_t, std::size_t> selection_after;  // anchor, caret
  bool claimed;
  bool submitted;
};

// Offsets are bytes in a five-byte text. Control backspace removes bytes 3 to 5 and leaves "ab "
// with the caret at 3, while shift left keeps the anchor at 5 and moves the caret to 4, so that
// expected pair runs backwards.
TEST(TextInput, KeysEditSubmitOrPassThrough) {
  const Key enter = Key::from_named(NamedKey::Enter);
  const Key escape = Key::from_named(NamedKey::Escape);
  const Key left = Key::from_named(NamedKey::ArrowLeft);
  const Key back = Key::from_named(NamedKey::Backspace);
  const Key tab = Key::from_named(NamedKey::Tab);
  // The field holds "ab cd" with the caret at its end.
  const KeyCase cases[] = {
      {"enter submits a single line", false, enter, {}, "ab cd", {5, 5}, true, true},
      {"shift enter does nothing", false, enter, kShift, "ab cd", {5, 5}, false, false},
      {"enter breaks a multi-line text", true, enter, {}, "ab cd\n", {6, 6}, true, false},
      {"command enter submits a multi-line text", true, enter, kCmd, "ab cd", {5, 5}, true, true},
      {"escape without a selection is left alone",
       false,
       escape,
       {},
       "ab cd",
       {5, 5},
       false,
       false},
      {"backspace", false, back, {}, "ab c", {4, 4}, true, false},
      {"ctrl backspace takes a word", false, back, {.cmd = true}, "ab ", {3, 3}, true, false},
      {"shift left extends", false, left, kShift, "ab cd", {5, 4}, true, false},
      {"select all", false, Key::from_char(U'A'), kCmd, "ab cd", {0, 5}, true, false},
      {"tab is not the field's", false, tab, {}, "ab cd", {5, 5}, false, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    FieldScreen s("ab cd");
    const bool multi = c.multiline;
    s.configure = [multi](TextInput t) { return std::move(t).multiline(multi); };
    s.focus();
    s.key(c.key, c.mods);
    const Response r = s.frame();
    EXPECT_EQ(s.text, c.text_after);
    EXPECT_EQ(ends(s.selection()), c.selection_after);
    EXPECT_EQ(Key::slice_contains(s.field_memory().outcome.consumed_keys, c.key), c.claimed);
    // A key the field leaves is checked against the field's own outcome only; the wider list is
    // consulted just to prove that a consumed key was published there.
    if (c.claimed) {
      EXPECT_TRUE(Key::slice_contains(s.claimed(), c.key));
    }
    EXPECT_EQ(r.submitted, c.submitted);
    EXPECT_EQ(r.changed, c.text_after != "ab cd");
  }
}

// The selection collapses to its caret end, 4, and not to its anchor at 1.
TEST(TextInput, EscapeCollapsesASelectionAndKeepsTheKey) {
  FieldScreen s("ab cd");
  s.focus();
  s.set_selection(1, 4);
  s.key(NamedKey::Escape);
  s.frame();
  EXPECT_EQ(ends(s.selection()), caret(4));
  EXPECT_TRUE(Key::slice_contains(s.claimed(), Key::from_named(NamedKey::Escape)));
}

TEST(TextInput, KeysClaimedEarlierOrDuringACompositionAreNotTheFields) {
  FieldScreen s("abc");
  s.focus();
  s.key(NamedKey::Backspace);
  s.frame(16, [](Ui& ui) {
    // Proves the key is there to be taken, so the unchanged text below is due to the claim and not
    // to a lost event.
    EXPECT_TRUE(ui.key_pressed(NamedKey::Backspace));
    ui.shortcut({{}, Key::from_named(NamedKey::Backspace)});  // an earlier widget takes it
  });
  EXPECT_EQ(s.text, "abc");

  s.compose("ka");
  s.frame();
  s.key(NamedKey::ArrowLeft);
  s.key(NamedKey::Backspace);
  s.frame();
  EXPECT_EQ(s.text, "abc");
  EXPECT_EQ(ends(s.selection()), caret(3));
  EXPECT_TRUE(s.claimed().empty());
  ASSERT_TRUE(s.edit_state().composition);
  EXPECT_EQ(s.edit_state().composition->text, "ka");

  // The committed text ends the composition as one undo step.
  s.type("か");
  s.frame();
  EXPECT_EQ(s.text, "abcか");
  EXPECT_FALSE(s.edit_state().composition);
  // One undo must remove all three bytes of the committed character and bring back no preedit
  // text.
  s.key(Key::from_char(U'z'), kCmd);
  s.frame();
  EXPECT_EQ(s.text, "abc");
}

// One insertion into a field holding before. The selected bytes are replaced by the insertion; an
// empty max_length means no limit, and a set one counts clusters.
struct FitCase {
  const char* name;
  bool multiline;
  std::optional<std::uint64_t> max_length;
  std::string before;
  std::pair<std::size_t, std::size_t> selection;
  bool paste;
  std::string inserted;
  std::string after;
};

// A limit is applied with the selection already taken out: with four of four clusters selected,
// "xyz" fits whole. With a limit of 3 and one cluster present there is room for two, so two
// accented letters go in, six bytes of the nine offered. A carriage return and line feed together
// become a single space.
TEST(TextInput, InsertedTextIsFittedToTheField) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one cluster
  const FitCase cases[] = {
      {"crlf and lf become spaces on one line",
       false,
       {},
       "",
       {0, 0},
       true,
       "a\r\nb\nc\rd",
       "a b c d"},
      {"a multi-line field keeps the breaks", true, {}, "", {0, 0}, true, "a\r\nb\nc", "a\r\nb\nc"},
      {"a full field takes nothing more", false, 4, "abcd", {4, 4}, false, "e", "abcd"},
      {"typing over everything replaces it", false, 4, "abcd", {0, 4}, false, "xyz", "xyz"},
      {"the cut falls between clusters",
       false,
       3,
       "a",
       {1, 1},
       true,
       "e\u0301e\u0301e\u0301",
       "ae\u0301e\u0301"},
      {"a family emoji counts once", false, 2, family, {0, 0}, false, "ab", "a" + family},
      {"pasted text is cut like typed text", false, 5, "ab", {2, 2}, true, "cdefg", "abcde"},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    FieldScreen s(c.before);
    const bool multi = c.multiline;
    const std::optional<std::uint64_t> max = c.max_length;
    s.configure = [multi, max](TextInput t) {
      TextInput u = std::move(t).multiline(multi);
      u.max_length_ = max;
      return u;
    };
    s.focus();
    // This has to follow the focus, since gaining focus from outside moves the caret to the end
    // and would undo the selection.
    s.set_selection(c.selection.first, c.selection.second);
    if (c.paste) {
      s.paste(c.inserted);
    } else {
      s.type(c.inserted);
    }
    s.frame();
    EXPECT_EQ(s.text, c.after);
  }
}

// The text is 20 bytes but three clusters: a, b and the 18-byte family. Masking draws one bullet
// per cluster, and the accessibility value carries the same bullets so that it does not give the
// text away.
TEST(TextInput, PasswordShowsBulletsAndNeverCopies) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  FieldScreen s("ab" + family);
  s.configure = [](TextInput t) { return std::move(t).password(); };
  s.focus();
  const std::string three_bullets = "\u2022\u2022\u2022";
  EXPECT_EQ(s.editor().text, three_bullets);
  const auto* value =
      std::get_if<access::values::Text>(&s.node(FieldScreen::kField.value).access->value);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->text, three_bullets);
  EXPECT_EQ(s.out.text_input.kind, 1);  // secure

  // Copy and cut are pressed with everything selected, so the missing copied text comes from the
  // mask and not from an empty selection. Both keys are still claimed, and the cut must leave the
  // text whole.
  s.set_selection(0, s.text.size());
  s.key(Key::from_char(U'c'), kCmd);
  s.key(Key::from_char(U'x'), kCmd);
  const Response r = s.frame();
  EXPECT_EQ(s.out.copied_text, std::nullopt);
  EXPECT_EQ(s.text, "ab" + family);
  EXPECT_FALSE(r.changed);
  EXPECT_TRUE(Key::slice_contains(s.claimed(), Key::from_char(U'c')));
  EXPECT_TRUE(Key::slice_contains(s.claimed(), Key::from_char(U'x')));

  // Revealed, the same field copies and shows its text.
  s.configure = [](TextInput t) { return std::move(t).password().reveal(); };
  // The selection made while masked still stands, so the copy yields the whole string. Revealing
  // changes what is drawn but not the input kind, which stays secure.
  s.key(Key::from_char(U'c'), kCmd);
  s.frame();
  EXPECT_EQ(s.out.copied_text, "ab" + family);
  EXPECT_EQ(s.editor().text, "ab" + family);
  EXPECT_EQ(s.out.text_input.kind, 1);
}

TEST(TextInput, ReadOnlySelectsAndCopiesButNeverChanges) {
  FieldScreen s("abc def");
  s.configure = [](TextInput t) { return std::move(t).read_only(); };
  s.focus();
  s.key(NamedKey::Backspace);
  s.type("x");
  s.paste("y");
  s.key(Key::from_char(U'z'), kCmd);
  s.frame();
  EXPECT_TRUE(Key::slice_contains(s.claimed(), Key::from_char(U'z')));  // taken, dropped
  s.ctx.request_action(FieldScreen::kField, SetText{"new"});
  s.frame();
  EXPECT_EQ(s.text, "abc def");

  // Three keys in one frame build on each other: select all gives 0 to 7, shift left pulls the
  // caret back to 6, and the copy takes "abc de".
  s.key(Key::from_char(U'a'), kCmd);
  s.key(NamedKey::ArrowLeft, kShift);
  s.key(Key::from_char(U'c'), kCmd);
  const FrameOutput& out = (s.frame(), s.out);
  EXPECT_EQ(ends(s.selection()), sel(0, 6));
  EXPECT_EQ(out.copied_text, "abc de");
  EXPECT_EQ(s.editor().caret, std::nullopt);
  EXPECT_EQ(out.wake_after, std::nullopt);  // no blinking
  EXPECT_EQ(out.text_input.kind, TextInputRequest::kNone);
  // Without this check an empty action list would let the loop pass without testing anything.
  EXPECT_FALSE(s.node(FieldScreen::kField.value).access->actions.empty());
  for (const access::Action& a : s.node(FieldScreen::kField.value).access->actions) {
    EXPECT_FALSE(std::holds_alternative<SetText>(a));
  }
}

TEST(TextInput, DisabledTakesNothing) {
  FieldScreen s("abc");
  s.configure = [](TextInput t) { return std::move(t).enabled(false); };
  s.frame();
  s.frame(16, [](Ui& ui) { ui.request_focus(FieldScreen::kField); });
  s.mouse_click({20, 20});
  s.type("x");
  const Response r = s.frame();
  EXPECT_EQ(s.text, "abc");
  EXPECT_FALSE(r.changed || r.focused || r.clicked);
  const frame::Node& n = s.node(FieldScreen::kField.value);
  EXPECT_TRUE(n.state.disabled);
  EXPECT_EQ(n.senses, (Senses{false, false, true, false, false}));
}

// The owner may rewrite the string between frames. Offsets, undo steps and a composition refer to
// the old text, so the next build has to drop or clamp them.
TEST(TextInput, AnOutsideChangeResetsEditing) {
  FieldScreen s("hello");
  s.focus();
  s.type("!");
  s.frame();
  s.compose("ka");
  s.frame();
  ASSERT_TRUE(s.edit_state().composition);
  s.text.clear();
  s.frame();
  const EditState e = s.edit_state();
  EXPECT_EQ(ends(e.selection), caret(0));
  EXPECT_TRUE(e.undo.undo.empty());
  EXPECT_FALSE(e.composition);

  // A shorter text from outside pulls the caret back inside it, onto a cluster boundary.
  s.text = "e\u0301e\u0301";
  s.set_selection(6, 6);
  s.frame();
  // The old caret at 6 lies beyond the new four bytes, so it is cut to 4, the end of the second
  // cluster.
  s.text = "e\u0301e";
  s.frame();
  EXPECT_EQ(ends(s.selection()), caret(4));
}

TEST(TextInput, FocusFromOutsideSelectsAllOrGoesToTheEnd) {
  for (const bool select_all : {false, true}) {
    SCOPED_TRACE(select_all);
    FieldScreen s("abc");
    s.configure = [select_all](TextInput t) {
      return std::move(t).select_all_on_focus(select_all);
    };
    s.frame();
    s.focus();
    EXPECT_EQ(s.selection().range(), (tovu_text::layout::TextRange{select_all ? 0u : 3u, 3}));
  }
  // Focus by a press on the field keeps the caret where the press put it.
  FieldScreen s("abc");
  // Select all on focus is switched on here to show that a press overrides it: the caret stays at
  // 1 although the field gains focus.
  s.configure = [](TextInput t) { return std::move(t).select_all_on_focus(); };
  s.frame();
  s.mouse_click(s.point_at(1));
  s.frame();
  s.frame();
  EXPECT_TRUE(s.response.focused);
  EXPECT_EQ(ends(s.selection()), caret(1));
}

TEST(TextInput, PointerSelectsWordsLinesAndDrags) {
  // A double click takes the word without the space after it.
  FieldScreen s("hello world again");
  s.frame();
  s.focus();
  const Vec2 in_world = s.point_at(8);
  s.mouse_click(in_world);
  s.mouse_click(in_world);
  s.frame();
  EXPECT_EQ(s.selection().range(), (tovu_text::layout::TextRange{6, 11}));

  // A third click takes the laid-out line without its break.
  FieldScreen m("one two\nthree");
  m.configure = [](TextInput t) { return std::move(t).multiline(); };
  m.layout->rects[FieldScreen::kField.value] = Rect::from_xywh(10, 10, 200, 80);
  m.frame();
  m.focus();
  const Vec2 in_two = m.point_at(5, true);
  // Three clicks at one spot: the line is bytes 0 to 7, and the break at 7 is left out.
  for (int i = 0; i < 3; ++i) m.mouse_click(in_two);
  m.frame();
  EXPECT_EQ(m.selection().range(), (tovu_text::layout::TextRange{0, 7}));

  // A mouse drag selects once it has gone more than 6 px; before that the caret stays put.
  FieldScreen d("hello world again");
  d.frame();
  d.focus();
  const Vec2 from = d.point_at(2);
  d.mouse_press(from);
  d.frame();
  EXPECT_EQ(ends(d.selection()), caret(2));
  d.event(input::PointerMoved{from + Vec2{4, 0}}, d.now + 1);
  d.frame();
  EXPECT_EQ(ends(d.selection()), caret(2));
  const Vec2 to = d.point_at(9);
  // The anchor is the byte that was pressed, 2, not the point where the drag passed its threshold.
  d.event(input::PointerMoved{to}, d.now + 1);
  d.frame();
  EXPECT_EQ(ends(d.selection()), sel(2, 9));
  d.mouse_release(to);
  d.frame();
  EXPECT_EQ(ends(d.selection()), sel(2, 9));
}

// Touch has other rules than the mouse: two taps at byte 8 leave a caret at 8, where two clicks
// would select 6 to 11.
TEST(TextInput, TouchPlacesTheCaretOrSelectsAWordByALongPress) {
  FieldScreen s("hello world again");
  s.frame();
  s.focus();
  const Vec2 p = s.point_at(8);
  for (int i = 0; i < 2; ++i) {  // a double tap is two taps
    s.touch(p, input::TouchPhase::Started);
    s.frame();
    s.touch(p, input::TouchPhase::Ended);
    s.frame();
  }
  EXPECT_EQ(ends(s.selection()), caret(8));

  s.touch(p, input::TouchPhase::Started);
  s.frame();
  s.frame(600);  // held past the long-press delay
  EXPECT_EQ(s.selection().range(), (tovu_text::layout::TextRange{6, 11}));
  // Lifting the finger must not count as a tap, which would collapse the word to a caret at 8.
  s.touch(p, input::TouchPhase::Ended);
  s.frame();
  EXPECT_EQ(s.selection().range(), (tovu_text::layout::TextRange{6, 11}));
}

// The caret flips every 530 ms, counted from its last move. At 529 it is still shown with 1 ms to
// go, at 530 it hides, and at 1100 it is in the third period, 1060 to 1590, so it shows again and
// asks to be woken in 490 ms.
TEST(TextInput, TheCaretBlinksUntilAMoveAndNeverUnderReducedMotion) {
  FieldScreen s("abc");
  s.frame();
  s.focus();  // the caret moved to the end at now
  const int moved_at = s.now;
  EXPECT_TRUE(s.editor().caret_visible);
  EXPECT_EQ(s.out.wake_after, std::chrono::milliseconds(530));
  struct Step {
    int at;  // after the move
    bool visible;
    int wake;  // ms until the next flip
  };
  for (const Step& st :
       {Step{100, true, 430}, Step{529, true, 1}, Step{530, false, 530}, Step{1100, true, 490}}) {
    SCOPED_TRACE(st.at);
    // Steps give times after the move but frame takes an increment, so the step at 529, following
    // the one at 100, advances 429 ms.
    s.frame(moved_at + st.at - s.now);
    EXPECT_EQ(s.editor().caret_visible, st.visible);
    EXPECT_EQ(s.out.wake_after, std::chrono::milliseconds(st.wake));
  }
  s.key(NamedKey::ArrowLeft);
  s.frame(100);  // hidden period, but the move shows the caret at once
  EXPECT_TRUE(s.editor().caret_visible);

  s.state().reduced_motion = true;
  // A blinking caret would be hidden this long after a move. Under reduced motion it stays, and
  // with no flip to come no wake-up is requested.
  s.frame(530);
  EXPECT_TRUE(s.editor().caret_visible);
  EXPECT_EQ(s.out.wake_after, std::nullopt);
}

TEST(TextInput, ASingleLineKeepsTheCaretAMarginFromItsEdges) {
  FieldScreen s(std::string(60, 'm'), Rect::from_xywh(0, 0, 120, 30));
  s.frame();
  s.focus();
  const EditState at_end = s.edit_state();
  const frame::PreviousText prev = *s.retained().previous_text(FieldScreen::kField);
  const float w = prev.content_box.width();
  // Half the width caps the margin in a narrow box: at a width of 10 it would be 5, where both
  // limits meet, rather than 8, which no position could satisfy.
  const float margin = std::min(w / 2, 8.0f);
  text_input::Basis basis{prev.style, prev.content_box, prev.insets, prev.align};
  const auto layout = text_input::lay_out(s.ctx, s.text, at_end, false, basis);
  // At the end the text is scrolled as far as it goes.
  EXPECT_FLOAT_EQ(at_end.scroll, std::max(layout.width() - w, 0.0f));
  EXPECT_GT(at_end.scroll, 0);
  s.key(NamedKey::Home);
  s.frame();
  EXPECT_FLOAT_EQ(s.edit_state().scroll, 0);
  // Stepping right stays put until the caret comes within the margin of the right edge.
  for (int i = 0; i < 60; ++i) {
    s.key(NamedKey::ArrowRight);
    s.frame();
    const EditState e = s.edit_state();
    // The caret's place inside the visible box is its place in the whole line less the scroll. One
    // layout serves the loop because the text never changes.
    const float x = layout.caret_rect(e.selection.focus, e.selection.affinity).min.x - e.scroll;
    // Closer only where the text cannot scroll further.
    if (e.scroll > 0) {
      EXPECT_GE(x, margin - 0.01f);
    }
    if (e.scroll < at_end.scroll) {
      EXPECT_LE(x, w - margin + 0.01f);
    }
  }
  // The wheel moves nothing in a single line, and the field leaves it to what lies around it.
  EXPECT_FALSE(s.node(FieldScreen::kField.value).senses.scroll);
}

// A field nobody touches lays nothing out and keeps its record's three actions in storage the
// frame handed back; only the field's own build is counted, not the harness's layout.
TEST(TextInput, AWarmIdleFieldAllocatesNothing) {
  FieldScreen s("filter text");
  // Overwritten by each build, so only the fourth frame counts. The earlier ones may allocate
  // while storage fills up.
  std::size_t allocations = 0;
  for (int i = 0; i < 4; ++i) {
    s.now += 16;
    s.out = s.Screen::frame(s.now, [&](Ui& ui) {
      test_support::AllocationCounter count;
      ui.text_input(s.text).with_id(FieldScreen::kField).placeholder("Filter").show();
      allocations = count.count();
    });
    s.ctx.recycle(std::move(s.out.display_list));
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(s.node(FieldScreen::kField.value).access->actions.size(), 3u);
}

TEST(TextInput, RowsFixTheHeightAndTheWheelScrollsWithinTheOverflow) {
  std::string lines;
  for (int i = 0; i < 12; ++i) lines += "line\n";
  FieldScreen s(lines, Rect::from_xywh(0, 0, 200, 60));
  s.configure = [](TextInput t) { return std::move(t).multiline().rows(3); };
  s.frame();
  s.frame();
  const frame::PreviousText prev = *s.retained().previous_text(FieldScreen::kField);
  text_input::Basis basis{prev.style, prev.content_box, prev.insets, prev.align};
  const auto layout = text_input::lay_out(s.ctx, s.text, s.edit_state(), true, basis);
  const frame::Node& n = s.node(FieldScreen::kField.value);
  EXPECT_EQ(n.style->height, layout::Size::fixed(layout.lines().front().height * 3 +
                                                 prev.insets[0] + prev.insets[2]));
  EXPECT_EQ(n.style->width, layout::Size::fraction(1));
  EXPECT_TRUE(n.senses.scroll);

  // The largest offset is text height less visible height. A text of 240 px in a box of 60 would
  // scroll by at most 180.
  const float most = layout.height() - prev.content_box.height();
  // A negative wheel delta moves towards the end, so -25 gives an offset of 25. The two large
  // deltas then overshoot and must stop at most and at 0.
  s.event(input::Scroll{input::ScrollUnit::Pixels, {0, -25}, {50, 30}}, s.now + 1);
  s.frame();
  EXPECT_FLOAT_EQ(s.field_memory().scroll_y, 25);  // at once, no easing
  EXPECT_FLOAT_EQ(s.editor().scroll.y, 25);
  s.event(input::Scroll{input::ScrollUnit::Pixels, {0, -5000}, {50, 30}}, s.now + 1);
  s.frame();
  EXPECT_FLOAT_EQ(s.field_memory().scroll_y, most);
  s.event(input::Scroll{input::ScrollUnit::Pixels, {0, 9000}, {50, 30}}, s.now + 1);
  s.frame();
  EXPECT_FLOAT_EQ(s.field_memory().scroll_y, 0);
}

// The id is keyed by the first of label, name, viewed name and placeholder that is present, else
// it is the call site. The accessible name has another order: name, then viewed name, with label
// or placeholder used when neither is set. So Label with Viewed is keyed by Label but announced as
// Viewed.
TEST(TextInput, IdsComeFromLabelNameOrPlaceholder) {
  struct IdCase {
    const char* label;
    const char* name;
    const char* placeholder;
    const char* key;  // none: the call site itself
    const char* access_name;
    const char* name_view;  // a name read in place, behind a copied one
  };
  const IdCase cases[] = {
      {"Label", "Name", "Hint", "Label", "Name", nullptr},
      {nullptr, "Name", "Hint", "Name", "Name", nullptr},
      {nullptr, nullptr, "Hint", "Hint", "Hint", nullptr},
      {"Label", nullptr, nullptr, "Label", "Label", nullptr},
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {nullptr, nullptr, "Hint", "Viewed", "Viewed", "Viewed"},
      {"Label", nullptr, "Hint", "Label", "Viewed", "Viewed"},
      {nullptr, "Name", "Hint", "Name", "Name", "Viewed"},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.key ? c.key : "call site") << " name " << (c.name ? c.name : "-") << " view "
                 << (c.name_view ? c.name_view : "-"));
    ui::testing::Screen s;
    std::string text;
    Response r;
    Id site;
    s.frame(0, [&](Ui& ui) {
      site = ui.scope_child_id();
      TextInput t = ui.text_input(text);
      t.attachment.call_site = site;
      if (c.label) t.label_ = c.label;
      if (c.name) t.name_ = c.name;
      if (c.name_view) t.name_view_ = c.name_view;
      if (c.placeholder) t.placeholder_ = c.placeholder;
      r = t.show();
    });
    const Id field = c.key ? Id::with(site, std::string_view(c.key)) : site;
    EXPECT_EQ(r.id, field);
    const frame::Node& n = s.node(field.value);
    EXPECT_EQ(n.access->name,
              c.access_name ? std::optional<std::string>(c.access_name) : std::nullopt);
    if (c.label) {
      const frame::Node& row = s.node(Id::with(field, "text input row").value);
      EXPECT_EQ(s.retained().tree.nodes.at(*n.parent).id, row.id);
    }
  }
}

TEST(TextInput, AccessibilitySetSelectionIsSnappedIntoTheText) {
  // "a" then "é" as e and a combining accent, then a two-byte "ß".
  const std::string text = "ae\u0301\u00DF";
  struct SelCase {
    std::uint32_t start, end;
    std::pair<std::size_t, std::size_t> expected;
  };
  // The text is six bytes with cluster starts at 0, 1 and 4. Each end is treated on its own, cut
  // to 6 or moved back to the start of its cluster: 5 becomes 4 and 3 becomes 1, so a backward
  // selection keeps its direction.
  const SelCase cases[] = {
      {1, 4, {1, 4}},      // in range, on boundaries
      {0, 99, {0, 6}},     // past the end
      {5, 3, {4, 1}},      // inside ß, inside the accent: back to each cluster's start
      {200, 200, {6, 6}},  // both past the end
  };
  for (const SelCase& c : cases) {
    SCOPED_TRACE(c.start);
    FieldScreen s(text);
    s.frame();
    s.ctx.request_action(FieldScreen::kField, SetSelection{c.start, c.end});
    s.frame();
    EXPECT_EQ(ends(s.selection()), c.expected);
    EXPECT_EQ(s.text, text);
  }
  // A masked field maps the snapped offsets through its bullets.
  FieldScreen p(text);
  p.configure = [](TextInput t) { return std::move(t).password(); };
  p.frame();
  // 2 falls back to 1 and 9 is cut to 6. One cluster lies before 1 and three before 6, and a
  // bullet has three bytes, so the drawn selection is 3 to 9.
  p.ctx.request_action(FieldScreen::kField, SetSelection{2, 9});
  p.frame();
  EXPECT_EQ(ends(p.selection()), sel(1, 6));
  EXPECT_EQ(p.editor().selection, (frame::ByteRange{3, 9}));
}

TEST(TextInput, AccessibilitySetValueReplacesTheTextWithinTheLimit) {
  FieldScreen s("old");
  s.configure = [](TextInput t) { return std::move(t).max_length(4); };
  s.frame();
  s.ctx.request_action(FieldScreen::kField, SetText{"brand new"});
  EXPECT_TRUE(s.frame().changed);
  EXPECT_EQ(s.text, "bran");
  s.key(Key::from_char(U'z'), kCmd);  // no focus: the key is not the field's
  s.frame();
  EXPECT_EQ(s.text, "bran");
}

}  // namespace
}  // namespace tovu_ui::widget
