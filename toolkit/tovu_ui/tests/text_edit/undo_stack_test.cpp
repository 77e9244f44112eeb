/*
 * Checks how single edits are grouped into undo steps, how the stack is bounded and how steps
 * travel between undo and redo. Some tests drive commands through a Field, which holds a text and
 * its editor state; others record edits straight into an UndoStack to choose kind and position
 * themselves. Both read the result as a list of position, removed and inserted text. Merging
 * depends on the edit before, so the order of calls, and in the Field tests their times, is part
 * of each case.
 */
#include "tovu_ui/text_edit/undo_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_fixture.h"

namespace tovu_ui::text_edit {
namespace {

using testing::Field;
namespace cmd = edit_command;

struct Step {
  EditCommand command;
  Duration at{};
};
// The parts of an Edit that the cases compare; the selections before and after it are left out.
struct Recorded {
  std::size_t position;
  std::string removed;
  std::string inserted;
  friend bool operator==(const Recorded&, const Recorded&) = default;
};
// Lets gtest print a mismatch readably, for example {0 -'hello' +'hi'}. It has to live in the
// namespace of Recorded to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Recorded& r) {
  return os << "{" << r.position << " -'" << r.removed << "' +'" << r.inserted << "'}";
}

// Lists the undo side only, oldest step first; steps waiting for redo do not appear.
std::vector<Recorded> history(const UndoStack& stack) {
  std::vector<Recorded> out;
  for (const Edit& e : stack.undo) out.push_back({e.position, e.removed, e.inserted});
  return out;
}

// Nanoseconds let a case mix 0ms, 1s and 1s + 1ns without rounding, which the one-second boundary
// needs.
Step type(std::string t, std::chrono::nanoseconds at) {
  return {cmd::InsertText{std::move(t)}, at};
}

TEST(UndoStack, TypingAndDeletingMergeIntoSteps) {
  using namespace std::chrono_literals;
  // From caret 5 in "abcdefgh" three of these remove e, d and c, so each merge puts the new letter
  // in front and lowers the position, ending at 2 with "cde".
  const Step backspace{cmd::DeleteBackward{TextUnit::Grapheme}, 0ms};
  // The caret stays at 2 while c, d and e go, so here each merge appends the letter.
  const Step del{cmd::DeleteForward{TextUnit::Grapheme}, 0ms};
  struct Case {
    const char* name;
    std::string text;
    std::size_t caret;
    std::vector<Step> steps;
    std::vector<Recorded> expected;
  };
  // In the caret move case, Left then Right brings the caret back to 3, just where "c" ended, so
  // only the moves themselves can have split the steps.
  const std::vector<Case> cases = {
      {"three letters within a second are one step",
       "",
       0,
       {type("a", 0ms), type("b", 400ms), type("c", 900ms)},
       {{0, "", "abc"}}},
      {"backspaces keep the letters in text order",
       "abcdefgh",
       5,
       {backspace, backspace, backspace},
       {{2, "cde", ""}}},
      {"deletes at one place", "abcdefgh", 2, {del, del, del}, {{2, "cde", ""}}},
      {"a word and its space end a step",
       "",
       0,
       {type("a", 0ms), type("b", 10ms), type(" ", 20ms), type("c", 30ms), type("d", 40ms)},
       {{0, "", "ab "}, {3, "", "cd"}}},
      {"a pause of more than a second starts a step",
       "",
       0,
       {type("a", 0ms), type("b", 1001ms)},
       {{0, "", "a"}, {1, "", "b"}}},
      {"by a nanosecond",
       "",
       0,
       {type("a", 0s), type("b", 1s + 1ns)},
       {{0, "", "a"}, {1, "", "b"}}},
      {"exactly a second is no pause", "", 0, {type("a", 0s), type("b", 1s)}, {{0, "", "ab"}}},
      {"a clock going back is no pause", "", 0, {type("a", 5s), type("b", 1s)}, {{0, "", "ab"}}},
      {"typing after deleting is a new step",
       "abc",
       3,
       {backspace, type("x", 0ms)},
       {{2, "c", ""}, {2, "", "x"}}},
      {"a commit never merges",
       "",
       0,
       {type("a", 0ms), {cmd::CommitText{"b"}, 0ms}, type("c", 0ms)},
       {{0, "", "a"}, {1, "", "b"}, {2, "", "c"}}},
      {"a caret move breaks merging",
       "ab",
       2,
       {type("c", 0ms),
        {cmd::Move{false, CaretMove::Left}, 0ms},
        {cmd::Move{false, CaretMove::Right}, 0ms},
        type("d", 0ms)},
       {{2, "", "c"}, {3, "", "d"}}},
      {"typing over a selection then on",
       "hello",
       0,
       {{cmd::SelectAll{}, 0ms}, type("h", 0ms), type("i", 0ms)},
       {{0, "hello", "hi"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field f(c.text);
    f.caret(c.caret);
    for (const Step& s : c.steps) f.apply(s.command, s.at);
    EXPECT_EQ(history(f.state.undo), c.expected);
    // The byte count covers removed and inserted text alike: replacing "hello" by "hi" counts 5 +
    // 2 = 7.
    std::uint64_t bytes = 0;
    for (const Recorded& r : c.expected) bytes += r.removed.size() + r.inserted.size();
    EXPECT_EQ(f.state.undo.bytes, bytes);
    // Undoing every step gives the text back.
    while (f.apply(cmd::Undo{}).text_changed) {
    }
    // The loop ends at the first undo that changes no text, which is when no step is left.
    EXPECT_EQ(f.text, c.text);
  }
}

TEST(UndoStack, UnmergedEditsNeverMergeAndBreakTheNextMerge) {
  UndoStack s;
  // Positions are chosen so that each insert starts where the one before ended; only the kind can
  // then keep them apart.
  auto edit = [](std::size_t at, std::string ins) {
    return Edit{
        .removed = {}, .inserted = std::move(ins), .before = {}, .after = {}, .position = at};
  };
  s.record(edit(0, "a"), EditKind::Insert);
  s.record(edit(1, "b"), EditKind::Unmerged);
  s.record(edit(2, "c"), EditKind::Unmerged);
  // "d" adjoins "c" but follows an unmerged edit, so it starts a step; "e" then joins it as "de".
  s.record(edit(3, "d"), EditKind::Insert);
  s.record(edit(4, "e"), EditKind::Insert);
  EXPECT_EQ(history(s),
            (std::vector<Recorded>{{0, "", "a"}, {1, "", "b"}, {2, "", "c"}, {3, "", "de"}}));
  // Undo and redo break merging too.
  ASSERT_NE(s.undo_last(), nullptr);
  ASSERT_NE(s.redo_last(), nullptr);
  // The redone "de" ends at 5, exactly where "f" goes in, yet the four steps become five.
  s.record(edit(5, "f"), EditKind::Insert);
  EXPECT_EQ(s.undo.size(), 5u);
  EXPECT_EQ(s.last_kind, EditKind::Insert);
}

TEST(UndoStack, LimitsDropTheOldestButKeepASingleHugeEdit) {
  UndoStack s;
  const EditKind kinds[] = {EditKind::Insert, EditKind::BackwardDelete, EditKind::ForwardDelete};
  // One edit more than the 200 kept: the one at position 0 falls out, leaving position 10 in front
  // and one byte for each remaining edit.
  for (std::size_t i = 0; i < 201; ++i) {
    // Far apart, so nothing merges.
    s.record(Edit{.removed = {}, .inserted = "x", .before = {}, .after = {}, .position = 10 * i},
             kinds[i % 3]);
  }
  ASSERT_EQ(s.undo.size(), 200u);
  EXPECT_EQ(s.undo.front().position, 10u);
  EXPECT_EQ(s.bytes, 200u);

  UndoStack big;
  // One byte over the limit on its own. The newest edit stays even so, and is dropped only once
  // "y" follows it.
  const std::string huge(UndoStack::kMaxBytes + 1, 'h');
  big.record(Edit{.removed = {}, .inserted = huge, .before = {}, .after = {}, .position = 0},
             EditKind::Unmerged);
  ASSERT_EQ(big.undo.size(), 1u);
  EXPECT_EQ(big.bytes, huge.size());
  big.record(Edit{.removed = {}, .inserted = "y", .before = {}, .after = {}, .position = 0},
             EditKind::Unmerged);
  ASSERT_EQ(big.undo.size(), 1u);
  EXPECT_EQ(big.undo.front().inserted, "y");
  EXPECT_EQ(big.bytes, 1u);
}

TEST(UndoStack, UndoRedoMoveEditsAndANewEditEmptiesRedo) {
  using namespace std::chrono_literals;
  Field f("");
  f.type("one ", 0ms);
  // Only 10 ms later, but the space after "one" has closed the first step, so there are two to
  // undo.
  f.type("two", 10ms);
  ASSERT_EQ(f.state.undo.undo.size(), 2u);
  EXPECT_EQ(f.apply(cmd::Undo{}, 20ms), (editor::EditResult{true, true}));
  EXPECT_EQ(f.text, "one ");
  EXPECT_EQ(f.state.selection, Selection::caret(4));
  f.apply(cmd::Undo{}, 30ms);
  EXPECT_EQ(f.text, "");
  EXPECT_EQ(f.state.undo.redo.size(), 2u);
  // Bytes count only what can be undone: 7 before, 0 with both steps on the redo side, and 4 once
  // "one " is redone.
  EXPECT_EQ(f.state.undo.bytes, 0u);
  f.apply(cmd::Redo{}, 40ms);
  EXPECT_EQ(f.text, "one ");
  EXPECT_EQ(f.state.selection, Selection::caret(4));
  EXPECT_EQ(f.state.undo.bytes, 4u);
  // "two" is still waiting for redo here; typing discards it, and the redo below reports an empty
  // result.
  f.type("2", 50ms);
  EXPECT_TRUE(f.state.undo.redo.empty());
  EXPECT_EQ(f.apply(cmd::Redo{}, 60ms), editor::EditResult{});
  EXPECT_EQ(f.text, "one 2");
  // The state still matches its text: nothing counts as an outside change.
  const UndoStack before = f.state.undo;
  f.state.repair(f.text, false);
  EXPECT_EQ(f.state.undo.undo.size(), before.undo.size());
}

}  // namespace
}  // namespace tovu_ui::text_edit
