/*
 * Gives each text unit a script in several passes. Units containing a character with a real script
 * are settled first, and a backward scan records the next such unit for each position. A forward
 * pass then fills in the rest from brackets, script extensions and neighbours, reading results it
 * has already written. A last pass replaces whatever is still unresolved.
 */
#include "tovu_text/shape/itemize/script_runs.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/utf8.h"
#include "tovu_text/stop.h"
#include "tovu_text/unicode/bidi_brackets.h"

namespace tovu_text::shape::itemize {
namespace {

using unicode::Script;

// The angle brackets pair with their canonical equivalents (UAX #9, BD16).
char32_t canonical_bracket(char32_t c) {
  if (c == 0x2329) return 0x3008;
  if (c == 0x232A) return 0x3009;
  return c;
}

// Script::Unknown stands for "none" below: a resolved script is never Unknown.
constexpr Script kNone = Script::Unknown;

bool contains(std::span<const Script> list, Script s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

void resolve_scripts(std::string_view text, std::span<const TextUnit> units,
                     std::vector<Script>& out) {
  const std::size_t n = units.size();
  out.assign(n, kNone);
  if (n == 0) return;
  // explicit scripts go into `out` first; `following` is found by scanning back to front.
  std::vector<Script> explicit_script(n, kNone);
  std::vector<std::size_t> following(n, n);
  for (std::size_t i = 0; i < n; ++i) {
    // The first character with a real script decides for the whole unit, and later ones are not
    // read.
    for (std::size_t p = units[i].start; p < units[i].end;) {
      const auto d = common::utf8::decode(text, p);
      const Script s = unicode::script_of(d.c);
      if (unicode::is_real_script(s)) {
        explicit_script[i] = s;
        break;
      }
      p += d.length;
    }
  }
  for (std::size_t i = n - 1, next = n;; --i) {
    // The value is stored before `next` is updated, so a unit never names itself. For Latin,
    // space, Arabic the result is 2, 2, 3, where 3 is the unit count and means none.
    following[i] = next;
    if (explicit_script[i] != kNone) next = i;
    if (i == 0) break;
  }

  std::array<OpenBracket, kMaxOpenBrackets> stack;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (explicit_script[i] != kNone) {
      out[i] = explicit_script[i];
      continue;
    }
    if (units[i].end <= units[i].start) stop_program("units are never empty");
    const char32_t c = common::utf8::decode(text, units[i].start).c;
    const auto bracket = unicode::BidiBracket::of(c);
    if (bracket && bracket->closing) {
      const char32_t want = canonical_bracket(c);
      bool matched = false;
      // The search starts at the innermost open bracket. A match also drops the brackets opened
      // inside it: in "( [ )" the closing parenthesis empties the stack. With no match, the
      // bracket is resolved like any other character.
      for (std::size_t d = depth; d-- > 0;) {
        if (stack[d].closing == want) {
          out[i] = out[stack[d].unit];
          depth = d;
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    // The left neighbour's script may itself be borrowed, so a script spreads across a row of
    // neutral units. On the right only an explicit script counts, as nothing there is resolved
    // yet.
    const Script prev = i > 0 ? out[i - 1] : kNone;
    const Script next = following[i] < n ? explicit_script[following[i]] : kNone;
    const auto extensions = unicode::script_extensions_of(c);
    const bool has_real =
        std::any_of(extensions.begin(), extensions.end(), unicode::is_real_script);
    Script chosen = kNone;
    // A neighbour listed in the character's script extensions wins regardless of bidi level.
    // Otherwise the left and then the right neighbour is taken if it shares the level, and failing
    // both, the left one.
    if (has_real && prev != kNone && contains(extensions, prev)) {
      chosen = prev;
    } else if (has_real && next != kNone && contains(extensions, next)) {
      chosen = next;
    } else if (prev != kNone && units[i - 1].level == units[i].level) {
      chosen = prev;
    } else if (next != kNone && units[following[i]].level == units[i].level) {
      chosen = next;
    } else {
      chosen = prev;
    }
    out[i] = chosen;
    // The unit's script is written before the push, because the closing bracket will read it from
    // `out`. Beyond the maximum depth the bracket keeps its script but is not paired.
    if (bracket && !bracket->closing && depth < kMaxOpenBrackets) {
      stack[depth++] = {i, canonical_bracket(bracket->pair)};
    }
  }

  Script first = kNone;
  for (Script s : explicit_script) {
    if (s != kNone) {
      first = s;
      break;
    }
  }
  // Leading units can still be unresolved, for instance when the next explicit script is at
  // another level. They take the first explicit script in the text, or Common if there is none.
  for (Script& s : out) {
    if (s == kNone) s = first != kNone ? first : Script::Common;
  }
}

std::vector<Script> resolve_scripts(std::string_view text, std::span<const TextUnit> units) {
  std::vector<Script> out;
  resolve_scripts(text, units, out);
  return out;
}

}  // namespace tovu_text::shape::itemize
