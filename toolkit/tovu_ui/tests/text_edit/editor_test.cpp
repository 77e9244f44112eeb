/*
 * Runs edit commands against real text layouts and checks the text, the selection and the reported
 * change after them. Commands go through Field::apply, which lays out the current text and state
 * anew each time, so a command sees the result of the one before. Some are built directly and
 * others come from key presses through the keymap, which covers the bindings too. The last test
 * mixes random commands, checks the state's rules after every step and then undoes everything.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "tovu_text/segment/grapheme.h"
#include "tovu_ui/text_edit/keymap.h"
#include "tovu_ui/text_edit/movement.h"

namespace tovu_ui::text_edit {
namespace {

using testing::Field;
using namespace std::chrono_literals;
namespace cmd = edit_command;
using editor::EditResult;

// The first flag reports a change of text and the second a change of selection. A composition that
// is only updated or cancelled sets neither, although the shown text differs.
constexpr EditResult kNothing{false, false};
constexpr EditResult kSelectionOnly{false, true};
constexpr EditResult kBoth{true, true};
constexpr Affinity kUp = Affinity::Upstream;
constexpr Affinity kDown = Affinity::Downstream;

// Takes the command from the real keymap, so a test fails if a binding changes. The key must map
// to an EditCommand in the given kind of field.
EditCommand key(tovu_core::input::NamedKey k, tovu_core::input::Modifiers m, bool multiline) {
  const std::optional<KeyAction> a =
      keymap::key_action(tovu_core::input::Key::from_named(k), m, multiline);
  EXPECT_TRUE(a && std::holds_alternative<EditCommand>(*a));
  return std::get<EditCommand>(*a);
}

TEST(Editor, LeftAndRightCollapseASelection) {
  struct Case {
    Selection from;
    CaretMove motion;
    Selection expected;
  };
  // Left goes to the lower offset and Right to the higher one, whichever end is the focus. The
  // affinity comes from the motion and not from the old selection: Left leaves Downstream, Right
  // leaves Upstream.
  const std::vector<Case> cases = {
      {{2, 7, kDown}, CaretMove::Left, {2, 2, kDown}},
      {{7, 2, kUp}, CaretMove::Left, {2, 2, kDown}},
      {{2, 7, kDown}, CaretMove::Right, {7, 7, kUp}},
      {{7, 2, kDown}, CaretMove::Right, {7, 7, kUp}},
  };
  for (const Case& c : cases) {
    Field f("hello world");
    f.state.selection = c.from;
    EXPECT_EQ(f.apply(cmd::Move{false, c.motion}, 5s), kSelectionOnly);
    EXPECT_EQ(f.state.selection, c.expected);
    EXPECT_EQ(f.state.last_change, Duration(5s));
  }
  // With shift the focus moves by one cluster and the anchor stays.
  Field f("he\xcc\x81llo");
  // The e at 1 and its two-byte mark form one cluster, so a single step takes the focus from 1 to
  // 4.
  f.select(0, 1);
  f.apply(cmd::Move{true, CaretMove::Right});
  EXPECT_EQ(f.state.selection.anchor, 0u);
  EXPECT_EQ(f.state.selection.focus, 4u);
  // A move that lands where the caret is changes nothing.
  f.caret(0);
  EXPECT_EQ(f.apply(cmd::Move{false, CaretMove::Left}), kNothing);
}

TEST(Editor, TwoDownsThroughAShortLineKeepTheGoalX) {
  Field f("a long first line\nab\nanother long line", true);
  const std::size_t start = 12;
  f.caret(start);
  // Measured before any move, since this is the x that the vertical moves have to remember. Offset
  // 12 is just after "first".
  const float x0 = f.layout().caret_rect(start, kDown).min.x;
  f.apply(cmd::Move{false, CaretMove::Down});
  EXPECT_EQ(f.state.selection.focus, 20u) << "the short line's end";
  ASSERT_TRUE(f.state.goal_x);
  EXPECT_FLOAT_EQ(*f.state.goal_x, x0);
  f.apply(cmd::Move{false, CaretMove::Down});
  const std::size_t third = f.state.selection.focus;
  // The third line starts at 21, so a larger offset shows that the caret did not keep the short
  // line's x or fall back to the line start.
  EXPECT_GT(third, 21u);
  const tovu_text::layout::TextLayout l = f.layout();
  const float x = l.caret_rect(third, f.state.selection.affinity).min.x;
  // The nearest stop to the goal: no other stop of the line is closer.
  for (std::size_t o = 21; o <= f.text.size(); ++o) {
    EXPECT_LE(std::abs(x - x0), std::abs(l.caret_rect(o, kDown).min.x - x0) + 1e-3f) << o;
  }
  // Up twice comes back to the start; a horizontal move forgets the goal.
  f.apply(cmd::Move{false, CaretMove::Up});
  f.apply(cmd::Move{false, CaretMove::Up});
  // The way back crosses the short line again, so returning to exactly 12 shows that the upward
  // moves keep the goal too.
  EXPECT_EQ(f.state.selection.focus, start);
  f.apply(cmd::Move{false, CaretMove::Right});
  EXPECT_FALSE(f.state.goal_x);
  // Up on the first line goes to the start, Down on the last to the end.
  f.apply(cmd::Move{false, CaretMove::Up});
  EXPECT_EQ(f.state.selection, Selection::caret(0));
  // Offset 25 is inside the last line, which has no line below to take the goal x.
  f.caret(25);
  f.apply(cmd::Move{false, CaretMove::Down});
  EXPECT_EQ(f.state.selection, Selection::caret(f.text.size(), kUp));
}

TEST(Editor, KeysOfSingleAndMultilineFields) {
  using tovu_core::input::Modifiers;
  using tovu_core::input::NamedKey;
  // With a single line, Up and Down have no other line to reach and go to the ends of the text, 0
  // and 7.
  Field single("one two");
  single.caret(3);
  single.apply(key(NamedKey::ArrowUp, {}, false));
  EXPECT_EQ(single.state.selection.focus, 0u);
  single.apply(key(NamedKey::ArrowDown, {}, false));
  EXPECT_EQ(single.state.selection, Selection::caret(7, kUp));

  Field multi("one\ntwo", true);
  multi.caret(5);
  multi.apply(key(NamedKey::Enter, {}, true));
  EXPECT_EQ(multi.text, "one\nt\nwo");
  // Enter left the caret at 6, the start of "wo". The three moves go to 4, then to 0, and the last
  // stays at 0 because the first line has nothing above it.
  multi.apply(key(NamedKey::ArrowUp, {}, true));
  multi.apply(key(NamedKey::ArrowUp, {}, true));
  multi.apply(key(NamedKey::ArrowUp, {}, true));
  EXPECT_EQ(multi.state.selection.focus, 0u);
}

TEST(Editor, DeletingByUnit) {
  using tovu_core::input::Modifiers;
  using tovu_core::input::NamedKey;
  const Modifiers ctrl{.cmd = true};  // the shell reports Control as command
  struct Case {
    const char* name;
    std::string text;
    Selection selection;
    EditCommand command;
    std::string expected;
    std::size_t caret;
  };
  // Word deletes run from the caret to a word start: backward from 13 removes bytes 10 to 13, and
  // forward from 6 removes "big " with its space. Line deletes stop at the line break and leave it
  // in place, so "one two" cut at 2 keeps its newline. A selection overrides the unit: 4 to 9
  // removes "o big" and nothing more, in either direction.
  const std::vector<Case> cases = {
      {"ctrl backspace: to the previous word start", "hello big world", Selection::caret(13),
       key(NamedKey::Backspace, ctrl, false), "hello big ld", 10},
      {"ctrl backspace after spaces", "hello big  ", Selection::caret(11),
       key(NamedKey::Backspace, ctrl, false), "hello ", 6},
      {"ctrl delete: to the next word", "hello big world", Selection::caret(6),
       key(NamedKey::Delete, ctrl, false), "hello world", 6},
      {"a line backward: to the line start", "one\nhello world", Selection::caret(10),
       cmd::DeleteBackward{TextUnit::Line}, "one\nworld", 4},
      {"a line forward: to the line end", "one two\nthree", Selection::caret(2),
       cmd::DeleteForward{TextUnit::Line}, "on\nthree", 2},
      {"a selection goes whole, word unit or not",
       "hello big world",
       {4, 9, kDown},
       key(NamedKey::Backspace, ctrl, false),
       "hell world",
       4},
      {"a selection goes whole, line unit",
       "hello big world",
       {9, 4, kDown},
       cmd::DeleteForward{TextUnit::Line},
       "hell world",
       4},
      {"backspace takes a whole cluster", "ae\xcc\x81", Selection::caret(4),
       cmd::DeleteBackward{TextUnit::Grapheme}, "a", 1},
      {"delete takes a whole cluster", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7x",
       Selection::caret(0), cmd::DeleteForward{TextUnit::Grapheme}, "x", 0},
      {"backspace at the start deletes nothing", "abc", Selection::caret(0),
       cmd::DeleteBackward{TextUnit::Word}, "abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The field is multiline so that the line cases have real line edges to stop at.
    Field f(c.text, true);
    f.state.selection = c.selection;
    f.apply(c.command);
    EXPECT_EQ(f.text, c.expected);
    EXPECT_EQ(f.state.selection, Selection::caret(c.caret));
  }
}

TEST(Editor, AMaskedFieldHidesItsWords) {
  using tovu_core::input::Modifiers;
  using tovu_core::input::NamedKey;
  // A masked text counts as one single word, because stopping at the spaces would show where the
  // words lie. From 15, inside "battery", the word move goes to 0 and not to 14, and the deletes
  // likewise run to the end or the start of the text.
  Field f("correct horse battery", false, true);
  f.caret(15);
  f.apply(key(NamedKey::ArrowLeft, {.cmd = true}, false));
  EXPECT_EQ(f.state.selection, Selection::caret(0));
  f.apply(key(NamedKey::ArrowRight, {.cmd = true}, false));
  EXPECT_EQ(f.state.selection, Selection::caret(f.text.size(), kUp));
  f.caret(8);
  f.apply(key(NamedKey::Delete, {.cmd = true}, false));
  EXPECT_EQ(f.text, "correct ");
  f.apply(key(NamedKey::Backspace, {.cmd = true}, false));
  EXPECT_EQ(f.text, "");

  Field g("pass word", false, true);
  // Display offsets count bullets: the fourth bullet starts at 9.
  g.apply(cmd::SelectUnitAt{9, TextUnit::Word});
  // Display offset 9 is text offset 3, in "pass", yet the selection covers all nine bytes, space
  // included.
  EXPECT_EQ(g.state.selection, (Selection{0, 9, kUp}));
  g.apply(cmd::SelectAt{10, kDown, false});
  EXPECT_EQ(g.state.selection, Selection::caret(3)) << "inside a bullet: its cluster's start";
}

TEST(Editor, DoubleAndTripleClicksPickWordsAndLines) {
  struct Case {
    std::string text;
    std::size_t at;
    TextUnit unit;
    TextRange expected;
  };
  // A line range leaves out its break, also when that is CR LF: "two" is 5 to 8. After a final
  // newline there is an empty last line, so offset 4 of "end\n" gives 4 to 4. A grapheme click
  // selects nothing and only snaps, here from 1 back to 0, the start of e and its mark.
  const std::vector<Case> cases = {
      {"hello   world", 2, TextUnit::Word, {0, 5}},
      {"hello   world", 9, TextUnit::Word, {8, 13}},
      {"one\r\ntwo\r\n", 1, TextUnit::Line, {0, 3}},
      {"one\r\ntwo\r\n", 6, TextUnit::Line, {5, 8}},
      {"one\ntwo", 5, TextUnit::Line, {4, 7}},
      {"e\xcc\x81t\xc3\xa9", 1, TextUnit::Grapheme, {0, 0}},
      {"", 0, TextUnit::Word, {0, 0}},
      {"", 0, TextUnit::Line, {0, 0}},
      {"end\n", 4, TextUnit::Line, {4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.at));
    Field f(c.text, true);
    EXPECT_EQ(f.apply(cmd::SelectUnitAt{c.at, c.unit}).text_changed, false);
    EXPECT_EQ(f.state.selection, (Selection{c.expected.start, c.expected.end, kUp}));
    // The unit and the first range stay in the state, because a later drag extends from them.
    EXPECT_EQ(f.state.unit, c.unit);
    EXPECT_EQ(f.state.unit_anchor, c.expected);
  }
}

TEST(Editor, DraggingAfterADoubleClickExtendsByWords) {
  Field f("alpha beta gamma delta");
  // The words lie at 0 to 5, 6 to 10, 11 to 16 and 17 to 22, so offset 13 picks "gamma".
  f.apply(cmd::SelectUnitAt{13, TextUnit::Word});
  EXPECT_EQ(f.state.selection, (Selection{11, 16, kUp}));
  f.apply(cmd::SelectAt{19, kDown, true});
  EXPECT_EQ(f.state.selection, (Selection{11, 22, kUp}));
  // Dragging to before the first word moves the anchor to that word's far end, 16, so "gamma"
  // stays selected while the focus goes to the start of "alpha".
  f.apply(cmd::SelectAt{2, kDown, true});
  EXPECT_EQ(f.state.selection, (Selection{16, 0, kDown}));
  f.apply(cmd::SelectAt{14, kDown, true});
  EXPECT_EQ(f.state.selection, (Selection{11, 16, kUp})) << "back inside the first word";
  // A plain click ends the gesture; dragging then goes by clusters.
  f.apply(cmd::SelectAt{2, kDown, false});
  EXPECT_EQ(f.state.selection, Selection::caret(2));
  EXPECT_EQ(f.state.unit, TextUnit::Grapheme);
  // The focus lands at 8, in the middle of "beta", and takes the affinity given by the pointer.
  f.apply(cmd::SelectAt{8, kUp, true});
  EXPECT_EQ(f.state.selection, (Selection{2, 8, kUp}));
}

TEST(Editor, ACompositionOverASelectionDeletesItAsOneStep) {
  Field f("hello world");
  f.select(0, 5);
  // The selected text is removed when the composition starts, not when it is committed. The
  // composition itself never enters the text; only DisplayText puts it in at the caret.
  EXPECT_EQ(f.apply(cmd::SetComposition{Composition{TextRange{0, 1}, "xy"}}, 1s), kBoth);
  EXPECT_EQ(f.text, " world");
  ASSERT_TRUE(f.state.composition);
  EXPECT_EQ(DisplayText::create(f.text, f.state).shown(), "xy world");
  // Updating it changes no text; cancelling leaves the text without the selection.
  EXPECT_EQ(f.apply(cmd::SetComposition{Composition{std::nullopt, "xyz"}}, 2s), kNothing);
  EXPECT_EQ(f.apply(cmd::SetComposition{}, 3s), kNothing);
  EXPECT_FALSE(f.state.composition);
  EXPECT_EQ(f.text, " world");
  // Only the removal of the selection was recorded. The update and the cancel add no step, so a
  // single Undo brings back both the text and the selection.
  ASSERT_EQ(f.state.undo.undo.size(), 1u);
  f.apply(cmd::Undo{});
  EXPECT_EQ(f.text, "hello world");
  EXPECT_EQ(f.state.selection, (Selection{0, 5, kDown}));
  // A commit enters the text as its own step.
  f.caret(5);
  f.apply(cmd::SetComposition{Composition{std::nullopt, "ka"}});
  // The composition is cleared before the commit and leaves nothing behind, so only the committed
  // character goes in at 5.
  f.apply(cmd::SetComposition{});
  f.apply(cmd::CommitText{"\xe3\x81\x8b"});
  EXPECT_EQ(f.text, "hello\xe3\x81\x8b world");
}

TEST(Editor, CommandsThatChangeNothingSaySo) {
  Field f("abc");
  f.caret(1);
  EXPECT_EQ(f.apply(cmd::DeleteSelection{}), kNothing);
  EXPECT_EQ(f.apply(cmd::Undo{}), kNothing);
  EXPECT_EQ(f.apply(cmd::Redo{}), kNothing);
  EXPECT_EQ(f.apply(cmd::CollapseSelection{}), kNothing);
  EXPECT_EQ(f.apply(cmd::InsertText{""}), kNothing);
  // The time is stored only when a command changes something, so the idle commands above must
  // leave it unset.
  EXPECT_FALSE(f.state.last_change);
  EXPECT_EQ(f.apply(cmd::SelectAll{}, 2s), kSelectionOnly);
  EXPECT_EQ(f.state.selection, (Selection{0, 3, kUp}));
  // The selection collapses onto its focus, 3, and keeps the affinity.
  EXPECT_EQ(f.apply(cmd::CollapseSelection{}), kSelectionOnly);
  EXPECT_EQ(f.state.selection, Selection::caret(3, kUp));
  // Replacing the whole text is a single undo step, so one Undo brings back "abc".
  EXPECT_EQ(f.apply(cmd::ReplaceAll{"new"}), kBoth);
  EXPECT_EQ(f.text, "new");
  EXPECT_EQ(f.apply(cmd::Undo{}), kBoth);
  EXPECT_EQ(f.text, "abc");
}

TEST(Editor, InsertedTextIsMadeWellFormed) {
  struct Case {
    std::string in;
    std::string out;
  };
  // U+FFFD in UTF-8, three bytes long.
  const std::string r = "\xef\xbf\xbd";
  // One replacement stands for each longest run that could still begin a valid character. F1 80
  // 80, E1 80 and C2 are three such runs, so they give three. ED cannot be followed by A0, so the
  // surrogate's bytes are replaced singly, while F0 9F 98 is a valid beginning and becomes one.
  const std::vector<Case> cases = {
      // Unicode's own example of replacing maximal subparts (chapter 3, U+FFFD substitution).
      {"a\xf1\x80\x80\xe1\x80\xc2"
       "b\x80"
       "c\x80\xbf"
       "d",
       "a" + r + r + r + "b" + r + "c" + r + r + "d"},
      {"\xed\xa0\x80", r + r + r},  // a surrogate is three bad bytes
      {"\xf0\x9f\x98", r},          // a cut-off emoji is one
      {"\xc0\xaf", r + r},          // overlong
      {"ok \xe2\x82\xac", "ok \xe2\x82\xac"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editor::well_formed(c.in), c.out);
    Field f("[]");
    f.caret(1);
    f.apply(cmd::InsertText{c.in});
    EXPECT_EQ(f.text, "[" + c.out + "]");
    // The caret counts the bytes that were inserted, not those passed in: the two overlong bytes
    // become six, which puts it at 7.
    EXPECT_EQ(f.state.selection, Selection::caret(1 + c.out.size()));
  }
  Field f("");
  // Composition text is repaired as it is set, since it is shown before any commit.
  f.apply(cmd::SetComposition{Composition{std::nullopt, "\xff"}});
  EXPECT_EQ(f.state.composition->text, r);
}

TEST(EditorDeathTest, ReplacingAcrossACharacterStops) {
  // The text is five bytes long, with characters starting at 0, 2 and 3. Offset 1 falls inside the
  // first é, and 9 lies past the end. Callers of replace must pass offsets that are in range and
  // on character boundaries. Each death check runs in a child process, so the text here stays as
  // it is for the second one.
  Field f("\xc3\xa9t\xc3\xa9");
  EXPECT_DEATH(editor::replace(f.text, f.state, 1, 2, "x", EditKind::Insert, {}), "splits");
  EXPECT_DEATH(editor::replace(f.text, f.state, 3, 9, "", EditKind::Insert, {}), "out of range");
}

// Random command sequences over mixed scripts: offsets stay on cluster boundaries, the state
// keeps matching its text, and undoing everything restores the text byte for byte.
TEST(Editor, RandomCommandsKeepOffsetsOnClustersAndUndoRestoresTheText) {
  // Several pieces join with their neighbours once inserted: a lone mark, the joiner, and the jamo
  // that combine into a syllable. An insert can therefore turn an offset that was a boundary into
  // the middle of a cluster, and the caret has to be snapped. The last piece is ill-formed and
  // goes in as U+FFFD.
  const std::vector<std::string> pieces = {"a",
                                           "e\xcc\x81",
                                           "\xcc\x81",
                                           "\xe2\x80\x8d",
                                           "\xf0\x9f\x91\xa9",
                                           "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",
                                           "\xed\x95\x9c",
                                           "\xe1\x84\x92",
                                           "\xe1\x85\xa1",
                                           "\xd9\x85\xd8\xb1",
                                           " ",
                                           "\n",
                                           "\r\n",
                                           "word ",
                                           "\xff"};
  // Stacked and lone combining marks, Hangul jamo and syllables, a ZWJ family, Arabic, CR LF.
  const std::string original =
      "Cafe\xcc\x81\xcc\x82 a\xcc\x81"
      "b\xcc\x81"
      "c\xcc\x81 \xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab "
      "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 "
      "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 ok\r\nline";
  // Fixed seeds make a failing sequence repeatable with the same standard library; the
  // distribution's results may differ between libraries.
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // Gives 0 to n - 1. The count must be at least 1, because n - 1 would wrap around for 0.
    auto pick = [&](std::size_t n) {
      return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    // The last seed runs the same kind of commands on a masked field.
    Field f(original, true, seed == 5);
    // A narrow width lets lines wrap, so that moves and line units also meet line ends without a
    // newline.
    f.width = 120;
    Duration now{};
    int changes = 0;
    for (int i = 0; i < 150; ++i) {
      now += std::chrono::milliseconds(pick(1500));
      // Clicks carry display offsets, so their range comes from the shown text, with bullets and
      // composition. Drawing from shown + 2 values includes one offset past the end, and it keeps
      // the count above zero for an empty text.
      const std::size_t shown = DisplayText::create(f.text, f.state).shown().size();
      const TextUnit unit = static_cast<TextUnit>(pick(3));
      EditCommand c;
      switch (pick(12)) {
        case 0:
          c = cmd::InsertText{pieces[pick(pieces.size())]};
          break;
        case 1:
          c = cmd::CommitText{pieces[pick(pieces.size())]};
          break;
        case 2:
          c = cmd::DeleteBackward{unit};
          break;
        case 3:
          c = cmd::DeleteForward{unit};
          break;
        case 4:
          c = cmd::Move{pick(2) == 1, static_cast<CaretMove>(pick(10))};
          break;
        case 5:
          // Values in braces are evaluated from left to right, so the draws keep their order and a
          // seed gives the same command each time.
          c = cmd::SelectAt{pick(shown + 2), static_cast<Affinity>(pick(2)), pick(2) == 1};
          break;
        case 6:
          c = cmd::SelectUnitAt{pick(shown + 2), unit};
          break;
        case 7:
          c = cmd::SelectAll{};
          break;
        case 8:
          c = cmd::Undo{};
          break;
        case 9:
          c = cmd::Redo{};
          break;
        case 10:
          // One draw in three clears the composition; the others start or replace one.
          c = pick(3) == 0
                  ? cmd::SetComposition{}
                  : cmd::SetComposition{Composition{std::nullopt, pieces[pick(pieces.size())]}};
          break;
        default:
          c = cmd::DeleteSelection{};
          break;
      }
      const std::string before = f.text;
      const EditResult r = f.apply(c, now);
      // The flag has to agree with a comparison of the bytes, in both directions.
      EXPECT_EQ(r.text_changed, f.text != before) << i;
      changes += r.text_changed;
      const Selection& s = f.state.selection;
      ASSERT_TRUE(tovu_text::segment::is_grapheme_boundary(f.text, s.anchor)) << i;
      ASSERT_TRUE(tovu_text::segment::is_grapheme_boundary(f.text, s.focus)) << i;
      // Field calls repair only in its constructor, so the edits themselves must keep length and
      // fingerprint up to date. If they fell behind, the next repair would take the field's own
      // edit for an outside change and drop the history.
      ASSERT_EQ(f.state.text_len, f.text.size()) << i;
      ASSERT_EQ(f.state.fingerprint, text_fingerprint(f.text)) << i;
    }
    // Guards against a run in which nearly all commands do nothing and the checks pass without
    // testing much.
    EXPECT_GT(changes, 30) << "the sequence edits";
    // The original can be reached only while the history is complete, so the number of steps must
    // have stayed below the cap.
    ASSERT_LT(f.state.undo.undo.size(), UndoStack::kMaxEdits);
    f.apply(cmd::SetComposition{});
    // Undo reports no text change once the history is empty, and that ends the loop.
    while (f.apply(cmd::Undo{}).text_changed) {
    }
    EXPECT_EQ(f.text, original);
  }
}

}  // namespace
}  // namespace tovu_ui::text_edit
