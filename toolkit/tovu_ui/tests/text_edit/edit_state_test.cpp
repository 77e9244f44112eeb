/*
 * Checks the state kept beside a field's text without building a layout. EditState remembers the
 * length and fingerprint of the last text it saw, and repair compares them with the text it is
 * given: a match keeps selection and history, while a mismatch counts as an outside change and
 * resets them. DisplayText is then built from the same text and state, and maps offsets between
 * the stored bytes and the bytes shown when bullets or a composition make the two differ.
 */
#include "tovu_ui/text_edit/edit_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovu_ui/text_edit/display_text.h"

namespace tovu_ui::text_edit {
namespace {

TEST(TextFingerprint, AgreesWithPythonsBytesHash) {
  // hash(text + b"\xff") under PYTHONHASHSEED=0 (SipHash-1-3, keys 0, Python 3.11), as unsigned.
  struct Case {
    std::string text;
    std::uint64_t expected;
  };
  // The lengths lie around the hash's eight-byte blocks, counting the added end byte: "" hashes
  // that byte alone, "abcdefgh" is one block and one byte over, and the last text is two blocks
  // and five bytes over.
  const std::vector<Case> cases = {
      {"", 0x30406ea523c53defull},
      {"a", 0x719b50b9a4f0e9f3ull},
      {"hello", 0xe037876b880b8ed9ull},
      {"abcdefg", 0x2295ef44bd078ae9ull},  // exactly one block with the end byte
      {"abcdefgh", 0x5cd7657fa7f96c16ull},
      {"h\xc3\xa9llo w\xc3\xb6rld", 0x3963ee9a0aa3860cull},
      {"0123456789abcdef0123", 0xb74cd1c67a9dd82full},
  };
  for (const Case& c : cases) EXPECT_EQ(text_fingerprint(c.text), c.expected) << c.text;
}

TEST(EditState, ANewStateTakesTheOutsideChangePathOnItsFirstText) {
  EditState s;
  EXPECT_EQ(s.fingerprint, text_fingerprint(""));
  // This edit only serves as a marker: whether it survives a repair shows which path the repair
  // took.
  s.undo.record({.removed = {}, .inserted = "x", .before = {}, .after = {}, .position = 0},
                EditKind::Insert);
  s.repair("", false);
  EXPECT_EQ(s.undo.undo.size(), 1u) << "the empty text is the one it knows";
  s.repair("abc", false);
  EXPECT_TRUE(s.undo.undo.empty());
  EXPECT_EQ(s.text_len, 3u);
  EXPECT_EQ(s.fingerprint, text_fingerprint("abc"));
}

TEST(EditState, RepairAfterAnOutsideChangeCollapsesOntoTheSnappedCaret) {
  EditState s;
  s.repair("hello world", false);
  s.selection = {2, 10, Affinity::Upstream};
  s.undo.record({.removed = "x", .inserted = {}, .before = {}, .after = {}, .position = 3},
                EditKind::BackwardDelete);
  s.undo.record({.removed = {}, .inserted = "y", .before = {}, .after = {}, .position = 3},
                EditKind::Insert);
  // Undoing one of the two edits leaves one on each stack, so the later checks can see both being
  // emptied. The count of 1 below also shows that the delete and the insert were not merged.
  s.undo.undo_last();
  s.goal_x = 12;
  s.unit = TextUnit::Word;
  s.composition = Composition{std::nullopt, "ka"};

  // Unchanged text with the composition kept: nothing is lost.
  s.repair("hello world", true);
  EXPECT_EQ(s.selection, (Selection{2, 10, Affinity::Upstream}));
  EXPECT_EQ(s.undo.undo.size(), 1u);
  EXPECT_TRUE(s.composition.has_value());

  // Same length, other bytes; the focus (10) splits e + U+0301.
  const std::string replaced = "abcdefghe\xcc\x81";
  // Both texts are 11 bytes long, so only the fingerprint can tell them apart. The e starts at 8
  // and its mark fills 9 and 10, so focus 10 snaps back to 8; the anchor at 2 is given up although
  // it was a valid offset.
  s.repair(replaced, true);
  EXPECT_EQ(s.selection, (Selection{8, 8, Affinity::Upstream}));
  EXPECT_TRUE(s.undo.undo.empty());
  EXPECT_TRUE(s.undo.redo.empty());
  EXPECT_EQ(s.undo.bytes, 0u);
  EXPECT_EQ(s.undo.last_kind, EditKind::Unmerged);
  EXPECT_FALSE(s.goal_x);
  EXPECT_FALSE(s.unit);
  EXPECT_FALSE(s.composition) << "an outside change drops the composition even when kept";
  EXPECT_EQ(s.text_len, replaced.size());

  // The text is unchanged now, so it is the false argument alone that drops the composition.
  s.composition = Composition{std::nullopt, "ka"};
  s.repair(replaced, false);
  EXPECT_FALSE(s.composition);
}

TEST(DisplayText, MaskShowsABulletPerClusterAndMapsBothWays) {
  EditState s;
  s.masked = true;
  const std::string text = "h\xc3\xa9llo";  // é precomposed
  const DisplayText d = DisplayText::create(text, s);
  EXPECT_EQ(d.shown(), "\u2022\u2022\u2022\u2022\u2022");
  EXPECT_EQ(d.shown().size(), 15u);
  EXPECT_EQ(d.text_offset(7), 3u);
  EXPECT_EQ(d.display_offset(3), 6u);
  // Each cluster's offsets: inside a bullet maps to the cluster's start, past the end to the end.
  const std::vector<std::size_t> to_text = {0, 0, 0, 1, 1, 1, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6};
  for (std::size_t x = 0; x < to_text.size(); ++x) EXPECT_EQ(d.text_offset(x), to_text[x]) << x;
  // Text offset 2 lies inside the two-byte é, so it maps to that cluster's bullet at 3, just as
  // offset 1 does. Offset 7 is past the end and is held at 15.
  const std::vector<std::size_t> to_display = {0, 3, 3, 6, 9, 12, 15, 15};
  for (std::size_t x = 0; x < to_display.size(); ++x) {
    EXPECT_EQ(d.display_offset(x), to_display[x]) << x;
  }
  // A cluster of several characters is still one bullet.
  EXPECT_EQ(DisplayText::create("e\xcc\x81\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", s).shown(),
            "\u2022\u2022");
  EXPECT_EQ(DisplayText::create("", s).shown(), "");
}

TEST(DisplayText, CompositionSitsAtTheCaretAndMapsToItsStart) {
  EditState s;
  s.selection = Selection::caret(3);
  s.composition = Composition{TextRange{1, 2}, "xy"};
  const std::string text = "abcdef";
  const DisplayText d = DisplayText::create(text, s);
  EXPECT_EQ(d.shown(), "abcxydef");
  ASSERT_TRUE(d.composition);
  EXPECT_EQ(d.composition->start, 3u);
  EXPECT_EQ(d.composition->cursor, (TextRange{1, 2}));
  // The composition fills display bytes 3 to 5, and both of its ends and its middle map to text
  // offset 3. Text after it shifts by two, so display 6 is text 4.
  const std::vector<std::size_t> to_text = {0, 1, 2, 3, 3, 3, 4, 5, 6};
  for (std::size_t x = 0; x < to_text.size(); ++x) EXPECT_EQ(d.text_offset(x), to_text[x]) << x;
  EXPECT_EQ(d.display_offset(3), 3u) << "the caret's offset stays before the composition";
  EXPECT_EQ(d.display_offset(4), 6u);

  // Masked too: the composition goes between the bullets.
  s.masked = true;
  s.selection = Selection::caret(1);
  const DisplayText m = DisplayText::create("ab", s);
  // The bullets take bytes 0 to 3 and 5 to 8 with the unmasked composition between them, so the
  // text's end, 2, is shown at 8.
  EXPECT_EQ(m.shown(), "\u2022xy\u2022");
  EXPECT_EQ(m.text_offset(5), 1u);
  EXPECT_EQ(m.display_offset(2), 8u);

  // An empty composition shows nothing; a plain field borrows the text.
  s = EditState{};
  s.composition = Composition{std::nullopt, ""};
  const DisplayText plain = DisplayText::create(text, s);
  EXPECT_FALSE(plain.composition);
  // Equal pointers prove that nothing was copied, so the text must stay alive and unmodified while
  // this DisplayText is in use.
  EXPECT_EQ(plain.shown().data(), text.data());
}

}  // namespace
}  // namespace tovu_ui::text_edit
