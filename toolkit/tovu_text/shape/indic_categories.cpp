/*
 * Sorts characters into the categories of the Indic syllable grammar and gives each a first
 * position for reordering. A category comes from a short list of code points or else from the
 * Unicode syllabic category. The position then follows from that category, and for matras from the
 * character as well. U+093F, for example, is a dependent vowel, so it becomes a Matra and starts
 * at PreMatra.
 */
#include "tovu_text/shape/indic_categories.h"

#include "tovu_text/unicode/properties.h"

namespace tovu_text::shape {

using unicode::IndicSyllabicCategory;
using C = IndicCategory;

IndicCategory indic_category_of(char32_t c) {
  // These code points are settled before the Unicode property is asked, so their entries here
  // override it.
  switch (c) {
    case 0x00A0:
    case 0x0980:
    case 0x09FC:
    case 0x0C80:
    case 0x0D04:
    case 0x2010:
    case 0x2011:
      return C::Placeholder;
    case 0x0953:
    case 0x0954:
      return C::SyllableModifier;
    case 0x0A72:
    case 0x0A73:
      return C::Consonant;
    case 0x0AFB:
    case 0x0B55:
      return C::Nukta;
    case 0x200C:
      return C::NonJoiner;
    case 0x200D:
      return C::Joiner;
    case 0x25CC:
      return C::DottedCircle;
    default:
      break;
  }
  using I = IndicSyllabicCategory;
  switch (unicode::indic_syllabic_category_of(c)) {
    case I::Avagraha:
      return C::Symbol;
    case I::Bindu:
    case I::GeminationMark:
    case I::SyllableModifier:
    case I::Visarga:
      return C::SyllableModifier;
    case I::BrahmiJoiningNumber:
    case I::ConsonantPlaceholder:
    case I::Number:
    case I::NumberJoiner:
      return C::Placeholder;
    case I::CantillationMark:
      return C::VedicSign;
    case I::Consonant:
    case I::ConsonantDead:
    case I::ConsonantHeadLetter:
    case I::ConsonantInitialPostfixed:
      // Ra is kept apart from the other consonants because it can turn into a reph; U+0930 thus
      // gives Ra where U+0915 gives Consonant.
      switch (c) {
        case 0x0930:
        case 0x09B0:
        case 0x09F0:
        case 0x0A30:
        case 0x0AB0:
        case 0x0B30:
        case 0x0BB0:
        case 0x0C30:
        case 0x0CB0:
        case 0x0D30:
          return C::Ra;
        default:
          return C::Consonant;
      }
    case I::ConsonantFinal:
    case I::ConsonantMedial:
    case I::ConsonantSubjoined:
    case I::ConsonantSucceedingRepha:
      return C::ConsonantMedial;
    // Killers that are not viramas count as matras, so they are placed like vowel signs and not
    // taken for a halant.
    case I::ConsonantKiller:
    case I::PureKiller:
    case I::VowelDependent:
      return C::Matra;
    case I::ConsonantPrecedingRepha:
      return C::Repha;
    case I::ConsonantWithStacker:
      return C::ConsonantWithStacker;
    case I::InvisibleStacker:
    case I::Virama:
      return C::Halant;
    case I::Joiner:
      return C::Joiner;
    case I::NonJoiner:
      return C::NonJoiner;
    case I::Nukta:
    // Tone marks share the nukta's category and with it the BelowConsonant start position.
    case I::ToneMark:
      return C::Nukta;
    case I::RegisterShifter:
      return C::RegisterShifter;
    case I::Vowel:
    case I::VowelIndependent:
      return C::Vowel;
    default:
      return C::Other;
  }
}

bool is_consonant_like(IndicCategory c) {
  // Independent vowels, placeholders and the dotted circle count too, as they can carry marks like
  // a consonant. Repha does not.
  switch (c) {
    case C::Consonant:
    case C::Vowel:
    case C::Placeholder:
    case C::DottedCircle:
    case C::Ra:
    case C::ConsonantMedial:
    case C::ConsonantWithStacker:
      return true;
    default:
      return false;
  }
}

bool is_joiner(IndicCategory c) { return c == C::NonJoiner || c == C::Joiner; }

IndicPosition initial_indic_position(char32_t c, IndicCategory category) {
  using P = IndicPosition;
  // Every possible base starts at the same position; telling the real base from the others needs
  // the whole syllable.
  if (is_consonant_like(category)) return P::BaseConsonant;
  switch (category) {
    case C::Nukta:
    case C::Halant:
      return P::BelowConsonant;
    case C::Matra:
      // The listed signs are drawn to the left of the base. A matra not listed starts at AfterSub,
      // including a two-part one such as U+0BCA if it arrives undivided.
      switch (c) {
        case 0x093F:
        case 0x094E:
        case 0x09BF:
        case 0x09C7:
        case 0x09C8:
        case 0x0A3F:
        case 0x0ABF:
        case 0x0B47:
        case 0x0BC6:
        case 0x0BC7:
        case 0x0BC8:
        case 0x0D46:
        case 0x0D47:
        case 0x0D48:
          return P::PreMatra;
        default:
          return P::AfterSub;
      }
    case C::SyllableModifier:
    case C::VedicSign:
    case C::Symbol:
      return P::SmvdMark;
    // Joiners, Repha, register shifters and Other sort last until something gives them a better
    // place.
    default:
      return P::End;
  }
}

}  // namespace tovu_text::shape
