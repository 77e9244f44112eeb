/*
 * Runs a state machine over the characters' joining classes to find their forms. The current state
 * and the next character's class pick a table cell, which may correct the form of the character
 * before, gives the new one its form and names the next state. The forms and the joined ranges go
 * into the caller's lists.
 */
#include "tovu_text/shape/arabic_joining.h"

#include "tovu_text/unicode/properties.h"

namespace tovu_text::shape {
namespace {

using A = JoiningAction;
using unicode::JoiningType;

constexpr int kTransparent = -1;

// U 0, L 1, R 2, D and C 3, Syriac alaph 4, dalath and rish 5.
int joining_class(char32_t c) {
  switch (c) {
    case 0x0710:
      return 4;
    case 0x0715:
    case 0x0716:
    case 0x072A:
    case 0x072F:
      return 5;
    default:
      break;
  }
  switch (unicode::joining_type_of(c)) {
    case JoiningType::U:
      return 0;
    case JoiningType::L:
      return 1;
    case JoiningType::R:
      return 2;
    case JoiningType::D:
    case JoiningType::C:
      return 3;
    case JoiningType::T:
      return kTransparent;
  }
  return 0;
}

// `previous` rewrites the form of the last character that was not transparent; None there leaves
// it as it was.
struct Cell {
  A previous;
  A current;
  std::uint8_t next;
};

constexpr A _ = A::None;
// clang-format off
constexpr Cell kStates[7][6] = {
    {{_, _, 0}, {_, A::Isol, 2}, {_, A::Isol, 1}, {_, A::Isol, 2}, {_, A::Isol, 1}, {_, A::Isol, 6}},
    {{_, _, 0}, {_, A::Isol, 2}, {_, A::Isol, 1}, {_, A::Isol, 2}, {_, A::Fin2, 5}, {_, A::Isol, 6}},
    {{_, _, 0}, {_, A::Isol, 2}, {A::Init, A::Fina, 1}, {A::Init, A::Fina, 3},
     {A::Init, A::Fina, 4}, {A::Init, A::Fina, 6}},
    {{_, _, 0}, {_, A::Isol, 2}, {A::Medi, A::Fina, 1}, {A::Medi, A::Fina, 3},
     {A::Medi, A::Fina, 4}, {A::Medi, A::Fina, 6}},
    {{_, _, 0}, {_, A::Isol, 2}, {A::Med2, A::Isol, 1}, {A::Med2, A::Isol, 2},
     {A::Med2, A::Fin2, 5}, {A::Med2, A::Isol, 6}},
    {{_, _, 0}, {_, A::Isol, 2}, {A::Isol, A::Isol, 1}, {A::Isol, A::Isol, 2},
     {A::Isol, A::Fin2, 5}, {A::Isol, A::Isol, 6}},
    {{_, _, 0}, {_, A::Isol, 2}, {_, A::Isol, 1}, {_, A::Isol, 2}, {_, A::Fin3, 5}, {_, A::Isol, 6}},
};
// clang-format on

}  // namespace

void analyze_joining(std::span<const ClusteredCharacter> characters, JoiningAnalysis& out) {
  out.actions.assign(characters.size(), A::None);
  out.joined_pairs.clear();
  std::uint8_t state = 0;
  std::size_t previous = 0;
  bool has_previous = false;
  // Three dual-joining letters in a row: state 0 gives Isol, state 2 turns that into Init and adds
  // Fina, state 3 turns the Fina into Medi and adds Fina. The result is Init, Medi, Fina.
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const int cls = joining_class(characters[i].character);
    // Marks keep None and leave the state alone, so letters join across them. Their -1 must not
    // reach the table as an index.
    if (cls == kTransparent) continue;
    const Cell& cell = kStates[state][cls];
    if (has_previous && cell.previous != A::None) {
      out.actions[previous] = cell.previous;
      // The range also takes in the marks skipped between the two letters.
      out.joined_pairs.emplace_back(previous, i + 1);
    }
    out.actions[i] = cell.current;
    previous = i;
    has_previous = true;
    state = cell.next;
  }
}

}  // namespace tovu_text::shape
