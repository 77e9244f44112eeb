/*
 * Turns value names of the Unicode database into the numbers the text engine uses: the place of a
 * name in its list is the number of its enumerator. The property tests look names up here and
 * compare plain integers with the engine's answers. An entry moved or put in shifts the numbers
 * after it, so a list has to change together with its enumeration.
 */
#pragma once

#include <string>
#include <vector>

namespace tovu_text::testing::value_names {

// The numbering of each property, as the text engine stores it.
inline const std::vector<std::string> kGeneralCategories = {
    "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Pc", "Pd", "Ps", "Pe",
    "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co", "Cn"};
// N comes first and so is 0; the tests also take it for code points the width file does not list.
inline const std::vector<std::string> kEastAsianWidths = {"N", "A", "H", "F", "Na", "W"};
// "Other" has to stay at 0, as the grapheme test compares with that number directly. The last
// three names are not grapheme break values: the test takes them from the emoji data and from the
// InCB entries of the derived core properties.
inline const std::vector<std::string> kGraphemeBreaks = {"Other",
                                                         "CR",
                                                         "LF",
                                                         "Control",
                                                         "Extend",
                                                         "ZWJ",
                                                         "Regional_Indicator",
                                                         "Prepend",
                                                         "SpacingMark",
                                                         "L",
                                                         "V",
                                                         "T",
                                                         "LV",
                                                         "LVT",
                                                         "Extended_Pictographic",
                                                         "InCB_Consonant",
                                                         "InCB_Linker"};
// Numbers hold for one property alone: 7 is Format here but Prepend in the grapheme list, although
// both lists agree on 4 to 6.
inline const std::vector<std::string> kWordBreaks = {"Other",
                                                     "CR",
                                                     "LF",
                                                     "Newline",
                                                     "Extend",
                                                     "ZWJ",
                                                     "Regional_Indicator",
                                                     "Format",
                                                     "Katakana",
                                                     "Hebrew_Letter",
                                                     "ALetter",
                                                     "Single_Quote",
                                                     "Double_Quote",
                                                     "MidNumLet",
                                                     "MidLetter",
                                                     "MidNum",
                                                     "Numeric",
                                                     "ExtendNumLet",
                                                     "WSegSpace"};
// L has to stay at 0, because the bidi test fills its table with that number before it applies the
// ranges and the file.
inline const std::vector<std::string> kBidiClasses = {
    "L",  "R",  "AL",  "EN",  "ES",  "ET",  "AN",  "CS",  "NSM", "BN",  "B",  "S",
    "WS", "ON", "LRE", "LRO", "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"};
// XX, the value for code points the file does not list, stands last at 47. The test looks it up by
// name, so it need not be 0.
inline const std::vector<std::string> kLineBreaks = {
    "BK", "CR", "LF", "CM", "NL", "SG", "WJ", "ZW", "ZWJ", "GL", "SP", "B2",
    "BA", "BB", "HY", "CB", "CL", "CP", "EX", "IN", "NS",  "OP", "QU", "IS",
    "NU", "PO", "PR", "SY", "AI", "AL", "AK", "AP", "AS",  "CJ", "EB", "EM",
    "H2", "H3", "HL", "ID", "JL", "JV", "JT", "RI", "SA",  "VF", "VI", "XX"};

}  // namespace tovu_text::testing::value_names
