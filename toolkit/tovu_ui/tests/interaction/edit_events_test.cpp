/*
 * Feeds one stream of input events to the same recorder with the focus on a text field, on a
 * button and nowhere, and compares what is kept. begin_frame settles from the focused id and the
 * list of text inputs whether the following events count, so it has to run before them.
 */
#include "tovu_ui/interaction/edit_events.h"

#include <gtest/gtest.h>

namespace tovu_ui::interaction {
namespace {

namespace input = tovu_core::input;

TEST(EditEvents, RecordsEditingInputForATextField) {
  const Id field{5}, button{6};
  const std::vector<Id> text_inputs = {field};
  const input::Event stream[] = {
      input::KeyDown{{.shift = true}, input::Key::from_named(input::NamedKey::ArrowLeft), true},
      input::PointerMoved{{1, 2}},
      input::Text{"é"},
      input::ImePreedit{"ka", std::pair<std::size_t, std::size_t>{0, 2}},
      input::ImePreedit{"", std::nullopt},
      input::KeyUp{},
      input::ImeDisabled{},
      input::Paste{"pasted"},
  };

  EditEvents edits;
  edits.begin_frame(field, text_inputs);
  for (const input::Event& e : stream) edits.record_event(e);
  // Eight events leave six entries, in their order: the pointer move and the key release are
  // dropped. An empty preedit is still an update; the composition ends with ImeDisabled.
  const std::vector<EditEvent> expected = {
      edit_event::KeyPress{
          {.shift = true}, input::Key::from_named(input::NamedKey::ArrowLeft), true},
      edit_event::TypedText{"é"},
      edit_event::CompositionUpdate{"ka", std::pair<std::size_t, std::size_t>{0, 2}},
      edit_event::CompositionUpdate{"", std::nullopt},
      edit_event::CompositionEnd{},
      edit_event::Pasted{"pasted"},
  };
  EXPECT_EQ(edits.events, expected);

  // A focused node that takes no text, or no focus at all: nothing is kept, and a new frame
  // forgets the last one's input.
  for (const std::optional<Id>& focused : {std::optional<Id>(button), std::optional<Id>()}) {
    edits.begin_frame(focused, text_inputs);
    for (const input::Event& e : stream) edits.record_event(e);
    EXPECT_EQ(edits.target, std::nullopt);
    EXPECT_TRUE(edits.events.empty());
  }
}

}  // namespace
}  // namespace tovu_ui::interaction
