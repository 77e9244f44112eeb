#include "tovu_text/segment/line_break_rules.h"

#include <array>

#include "common/utf8.h"
#include "tovu_text/unicode/properties.h"

namespace tovu_text::segment {
namespace {

using C = unicode::LineBreakClass;
using unicode::GeneralCategory;

constexpr std::uint64_t bit(C c) {
  return std::uint64_t{1} << static_cast<unsigned>(c);
}
template <class... Cs>
constexpr std::uint64_t set(Cs... cs) {
  return (bit(cs) | ...);
}
constexpr bool in(C c, std::uint64_t s) {
  return (bit(c) & s) != 0;
}

constexpr char32_t kDottedCircle = 0x25CC;
constexpr char32_t kHyphen = 0x2010;

bool east_asian(char32_t c) {
  auto w = unicode::east_asian_width_of(c);
  return w == unicode::EastAsianWidth::F || w == unicode::EastAsianWidth::W ||
         w == unicode::EastAsianWidth::H;
}

bool quote_of(const ClassifiedChar& e, GeneralCategory gc) {
  return e.cls == C::QU && unicode::general_category_of(e.code_point) == gc;
}

// LB1: the classes the rules never see.
C resolve(C c, char32_t cp) {
  switch (c) {
    case C::AI:
    case C::SG:
    case C::XX:
      return C::AL;
    case C::CJ:
      return C::NS;
    case C::SA: {
      auto gc = unicode::general_category_of(cp);
      return gc == GeneralCategory::Mn || gc == GeneralCategory::Mc ? C::CM : C::AL;
    }
    default:
      return c;
  }
}

// Resolved classes of ASCII, the bulk of most texts, looked up without leaving the loop.
const std::array<C, 128>& ascii_classes() {
  static const std::array<C, 128> table = [] {
    std::array<C, 128> t{};
    for (char32_t c = 0; c < 128; ++c) t[c] = resolve(unicode::line_break_class_of(c), c);
    return t;
  }();
  return table;
}

}  // namespace

void RuleContext::build(std::string_view text) {
  // Sized for an entry a byte, the most there can be, and cut to the count at the end: entries
  // are written through pointers and the running values stay in locals, where pushing onto four
  // lists would reload each list's end and last value for every character.
  const std::size_t most = text.size();
  chars.resize(most);
  last_non_space.resize(most);
  in_number.resize(most);
  ri_run.resize(most);
  ClassifiedChar* const entries = chars.data();
  std::size_t* const non_space = last_non_space.data();
  std::uint8_t* const number = in_number.data();
  std::uint32_t* const regional = ri_run.data();
  std::size_t n = 0;
  std::size_t last = kNoIndex;
  bool in_num = false;
  std::uint32_t ri = 0;
  // The classes after which a mark stands alone (LB10) rather than joining (LB9).
  constexpr std::uint64_t kAlone = set(C::BK, C::CR, C::LF, C::NL, C::ZW, C::SP);
  std::uint64_t prev_bit = kAlone;  // nothing before the first character: it stands alone
  const std::array<C, 128>& ascii = ascii_classes();
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto d =
        byte < 128 ? common::utf8::Decoded{byte, 1, true} : common::utf8::decode(text, i);
    C c = d.c < 128 ? ascii[d.c] : resolve(unicode::line_break_class_of(d.c), d.c);
    const bool mark = c == C::CM || c == C::ZWJ;
    if (mark && !(prev_bit & kAlone)) {
      entries[n - 1].joiner = c == C::ZWJ;  // LB9
    } else {
      // An entry's class never changes once written (LB9 only sets its joiner).
      const bool joiner = c == C::ZWJ;
      if (mark) c = C::AL;  // LB10
      last = c != C::SP ? n : last;
      in_num = c == C::NU || ((c == C::SY || c == C::IS) && in_num);
      ri = c == C::RI ? ri + 1 : 0;
      entries[n] = {i, d.c, joiner, c};
      non_space[n] = last;
      number[n] = in_num;
      regional[n] = ri;
      prev_bit = bit(c);
      ++n;
    }
    i += d.length;
  }
  chars.resize(n);
  last_non_space.resize(n);
  in_number.resize(n);
  ri_run.resize(n);
}

PairBreak decide_pair_by_rules(const RuleContext& x, std::size_t i) {
  constexpr auto kNo = PairBreak::Prohibited, kYes = PairBreak::Allowed;
  const ClassifiedChar& eb = x.chars[i - 1];
  const ClassifiedChar& ea = x.chars[i];
  const C b = eb.cls, a = ea.cls;
  const std::size_t p_index = x.last_non_space[i - 1];
  const bool has_p = p_index != kNoIndex;
  const C P = has_p ? x.chars[p_index].cls : C::XX;
  const bool has_n = i + 1 < x.chars.size();
  const C N = has_n ? x.chars[i + 1].cls : C::XX;
  const bool has_r = i >= 2;
  const C R = has_r ? x.chars[i - 2].cls : C::XX;

  if (in(b, set(C::BK, C::LF, C::NL)) || (b == C::CR && a != C::LF))
    return PairBreak::Mandatory;                                   // LB4, LB5
  if (b == C::CR && a == C::LF) return kNo;                        // LB5
  if (in(a, set(C::BK, C::CR, C::LF, C::NL))) return kNo;          // LB6
  if (a == C::ZW || a == C::SP) return kNo;                        // LB7
  if (has_p && P == C::ZW) return kYes;                            // LB8
  if (a == C::WJ || eb.joiner) return kNo;                         // LB11, LB8a
  if (b == C::WJ || b == C::GL) return kNo;                        // LB11, LB12
  if (in(a, set(C::CL, C::CP, C::EX, C::SY))) return kNo;          // LB13
  if (a == C::GL && !in(b, set(C::SP, C::BA, C::HY))) return kNo;  // LB12a
  if (has_p && P == C::OP) return kNo;                             // LB14
  if (has_p && quote_of(x.chars[p_index], GeneralCategory::Pi) &&
      (p_index == 0 || in(x.chars[p_index - 1].cls,
                          set(C::BK, C::CR, C::LF, C::NL, C::OP, C::QU, C::GL, C::SP, C::ZW))))
    return kNo;  // LB15a
  if (quote_of(ea, GeneralCategory::Pf) &&
      (!has_n || in(N, set(C::SP, C::GL, C::WJ, C::CL, C::QU, C::CP, C::EX, C::IS, C::SY, C::BK,
                           C::CR, C::LF, C::NL, C::ZW))))
    return kNo;                                                       // LB15b
  if (b == C::SP && a == C::IS && has_n && N == C::NU) return kYes;   // LB15c
  if (a == C::IS) return kNo;                                         // LB15d
  if (a == C::NS && has_p && (P == C::CL || P == C::CP)) return kNo;  // LB16
  if (a == C::B2 && has_p && P == C::B2) return kNo;                  // LB17
  if (b == C::SP) return kYes;                                        // LB18
  if ((a == C::QU && !quote_of(ea, GeneralCategory::Pi)) ||
      (b == C::QU && !quote_of(eb, GeneralCategory::Pf)))
    return kNo;  // LB19
  if (a == C::QU &&
      (!east_asian(eb.code_point) || !has_n || !east_asian(x.chars[i + 1].code_point)))
    return kNo;  // LB19a
  if (b == C::QU &&
      (!east_asian(ea.code_point) || !has_r || !east_asian(x.chars[i - 2].code_point)))
    return kNo;                               // LB19a
  if (b == C::CB || a == C::CB) return kYes;  // LB20
  const bool b_hyphen = b == C::HY || eb.code_point == kHyphen;
  if (b_hyphen && a == C::AL &&
      (!has_r || in(R, set(C::BK, C::CR, C::LF, C::NL, C::SP, C::ZW, C::CB, C::GL))))
    return kNo;                                                   // LB20a
  if (in(a, set(C::BA, C::HY, C::NS)) || b == C::BB) return kNo;  // LB21
  if (b_hyphen && has_r && R == C::HL && a != C::HL) return kNo;  // LB21a
  if (a == C::IN || (b == C::SY && a == C::HL)) return kNo;       // LB22, LB21b
  // LB23, LB23a, LB24, LB25
  if (in(b, set(C::HY, C::OP, C::IS)) && a == C::NU) return kNo;
  if (b == C::NU && (a == C::AL || a == C::HL)) return kNo;
  if (b == C::PO && in(a, set(C::NU, C::AL, C::HL))) return kNo;
  if (b == C::PR && in(a, set(C::NU, C::AL, C::EB, C::EM, C::HL, C::ID))) return kNo;
  // LB25 since Unicode 15.1: (PR | PO) × (OP | HY)? IS? NU, so a decimal mark may stand
  // between the bracket or hyphen and the digit.
  const bool number_follows =
      has_n &&
      (N == C::NU || (N == C::IS && i + 2 < x.chars.size() && x.chars[i + 2].cls == C::NU));
  if ((b == C::PO || b == C::PR) && (a == C::HY || a == C::OP) && number_follows) return kNo;
  if ((b == C::AL || b == C::HL) && in(a, set(C::NU, C::PO, C::PR))) return kNo;
  if (in(b, set(C::EB, C::EM, C::ID)) && a == C::PO) return kNo;
  // LB25, the numbers in progress
  if (x.in_number[i - 1] && in(a, set(C::CL, C::CP, C::IS, C::NU, C::SY, C::PO, C::PR))) return kNo;
  if ((b == C::CL || b == C::CP) && i >= 2 && x.in_number[i - 2] && (a == C::PO || a == C::PR))
    return kNo;
  // LB26, LB27
  if (b == C::JL && in(a, set(C::JL, C::JV, C::H2, C::H3, C::PO))) return kNo;
  if ((b == C::JV || b == C::H2) && in(a, set(C::JV, C::JT, C::PO))) return kNo;
  if ((b == C::JT || b == C::H3) && (a == C::JT || a == C::PO)) return kNo;
  if (b == C::PR && in(a, set(C::JL, C::JV, C::JT, C::H2, C::H3))) return kNo;
  if ((b == C::AL || b == C::HL) && (a == C::AL || a == C::HL)) return kNo;  // LB28
  // LB28a
  auto aksara = [](const ClassifiedChar& e) {
    return e.cls == C::AK || e.cls == C::AS || e.code_point == kDottedCircle;
  };
  if (b == C::AP && aksara(ea)) return kNo;
  if (aksara(eb) && (a == C::VF || a == C::VI)) return kNo;
  if (b == C::VI && has_r && aksara(x.chars[i - 2]) &&
      (a == C::AK || ea.code_point == kDottedCircle))
    return kNo;
  if (aksara(eb) && aksara(ea) && has_n && N == C::VF) return kNo;
  if (b == C::IS && (a == C::AL || a == C::HL)) return kNo;  // LB29
  if (in(b, set(C::NU, C::AL, C::HL)) && a == C::OP && !east_asian(ea.code_point))
    return kNo;  // LB30
  if (b == C::CP && !east_asian(eb.code_point) && in(a, set(C::NU, C::AL, C::HL))) return kNo;
  if (b == C::RI && a == C::RI && x.ri_run[i - 1] % 2 == 1) return kNo;  // LB30a
  if (b == C::EB && a == C::EM) return kNo;                              // LB30b
  if (a == C::EM &&
      unicode::grapheme_cluster_break_of(eb.code_point) ==
          unicode::GraphemeClusterBreak::ExtendedPictographic &&
      unicode::general_category_of(eb.code_point) == GeneralCategory::Cn)
    return kNo;
  return kYes;  // LB31
}

namespace {

// What the two classes alone say about a pair whose earlier entry carries no joiner:
// a decision, or that the rules must look further (spaces before b, the characters around the
// pair, code points, numbers in progress). It walks the rules of decide_pair_by_rules in the
// same order; a rule that could apply in some context makes the pair a context pair.
// AfterSpace: b is a space and a meets none of the rules that look at a after spaces, so
// only P decides (LB8, LB14, LB15a), and any P other than ZW, OP and QU allows the break.
enum class PairRule : std::uint8_t { Prohibited, Allowed, Mandatory, Context, AfterSpace };

constexpr std::size_t kClasses = static_cast<std::size_t>(C::XX) + 1;

PairRule rule_for_classes(C b, C a, C hyphen, C circle) {
  using R = PairRule;
  if (in(b, set(C::BK, C::LF, C::NL)) || (b == C::CR && a != C::LF)) return R::Mandatory;
  if (b == C::CR && a == C::LF) return R::Prohibited;
  if (in(a, set(C::BK, C::CR, C::LF, C::NL))) return R::Prohibited;
  if (a == C::ZW || a == C::SP) return R::Prohibited;
  // From here on P, the last class before the spaces, is b itself unless b is a space.
  if (b == C::SP) {
    const bool a_after_space_rule = in(a, set(C::WJ, C::CL, C::CP, C::EX, C::SY, C::QU, C::IS,
                                              C::NS, C::B2));  // LB11, LB13, LB15b-d, LB16, LB17
    return a_after_space_rule ? R::Context : R::AfterSpace;
  }
  if (b == C::ZW) return R::Allowed;                                        // LB8
  if (a == C::WJ) return R::Prohibited;                                     // LB11
  if (b == C::WJ || b == C::GL) return R::Prohibited;                       // LB11, LB12
  if (in(a, set(C::CL, C::CP, C::EX, C::SY))) return R::Prohibited;         // LB13
  if (a == C::GL && !in(b, set(C::BA, C::HY))) return R::Prohibited;        // LB12a
  if (b == C::OP) return R::Prohibited;                                     // LB14
  if (b == C::QU || a == C::QU) return R::Context;                          // LB15a, LB15b, LB19
  if (a == C::IS) return R::Prohibited;                                     // LB15d
  if (a == C::NS && (b == C::CL || b == C::CP)) return R::Prohibited;       // LB16
  if (a == C::B2 && b == C::B2) return R::Prohibited;                       // LB17
  if (b == C::CB || a == C::CB) return R::Allowed;                          // LB20
  if (b == C::HY || b == hyphen) return R::Context;                         // LB20a, LB21a
  if (in(a, set(C::BA, C::HY, C::NS)) || b == C::BB) return R::Prohibited;  // LB21
  if (a == C::IN || (b == C::SY && a == C::HL)) return R::Prohibited;       // LB22, LB21b
  if (in(b, set(C::OP, C::IS)) && a == C::NU) return R::Prohibited;         // LB23...
  if (b == C::NU && (a == C::AL || a == C::HL)) return R::Prohibited;
  if (b == C::PO && in(a, set(C::NU, C::AL, C::HL))) return R::Prohibited;
  if (b == C::PR && in(a, set(C::NU, C::AL, C::EB, C::EM, C::HL, C::ID))) return R::Prohibited;
  if ((b == C::PO || b == C::PR) && a == C::OP) return R::Context;
  if ((b == C::AL || b == C::HL) && in(a, set(C::NU, C::PO, C::PR))) return R::Prohibited;
  if (in(b, set(C::EB, C::EM, C::ID)) && a == C::PO) return R::Prohibited;
  // LB25's numbers in progress: always one after NU, only sometimes after SY or IS.
  if (in(a, set(C::CL, C::CP, C::IS, C::NU, C::SY, C::PO, C::PR))) {
    if (b == C::NU) return R::Prohibited;
    if (b == C::SY || b == C::IS) return R::Context;
  }
  if ((b == C::CL || b == C::CP) && (a == C::PO || a == C::PR)) return R::Context;
  if (b == C::JL && in(a, set(C::JL, C::JV, C::H2, C::H3, C::PO))) return R::Prohibited;
  if ((b == C::JV || b == C::H2) && in(a, set(C::JV, C::JT, C::PO))) return R::Prohibited;
  if ((b == C::JT || b == C::H3) && (a == C::JT || a == C::PO)) return R::Prohibited;
  if (b == C::PR && in(a, set(C::JL, C::JV, C::JT, C::H2, C::H3))) return R::Prohibited;
  if ((b == C::AL || b == C::HL) && (a == C::AL || a == C::HL)) return R::Prohibited;  // LB28
  // LB28a reads code points (the dotted circle) and neighbours: any pair it might touch.
  auto maybe_aksara = [circle](C c) { return c == C::AK || c == C::AS || c == circle; };
  if (b == C::AP && maybe_aksara(a)) return R::Context;
  if (maybe_aksara(b) && (a == C::VF || a == C::VI)) return R::Context;
  if (b == C::VI && (a == C::AK || a == circle)) return R::Context;
  if (maybe_aksara(b) && maybe_aksara(a)) return R::Context;
  if (b == C::IS && (a == C::AL || a == C::HL)) return R::Prohibited;    // LB29
  if (in(b, set(C::NU, C::AL, C::HL)) && a == C::OP) return R::Context;  // LB30
  if (b == C::CP && in(a, set(C::NU, C::AL, C::HL))) return R::Context;
  if (b == C::RI && a == C::RI) return R::Context;     // LB30a
  if (b == C::EB && a == C::EM) return R::Prohibited;  // LB30b
  if (a == C::EM) return R::Context;
  return R::Allowed;  // LB31
}

using PairTable = std::array<std::array<PairRule, kClasses>, kClasses>;

const PairTable& pair_table() {
  static const PairTable table = [] {
    // The classes the characters of LB20a's hyphen and LB28a's dotted circle resolve to.
    const C hyphen = resolve(unicode::line_break_class_of(kHyphen), kHyphen);
    const C circle = resolve(unicode::line_break_class_of(kDottedCircle), kDottedCircle);
    PairTable t{};
    for (std::size_t b = 0; b < kClasses; ++b) {
      for (std::size_t a = 0; a < kClasses; ++a) {
        t[b][a] = rule_for_classes(static_cast<C>(b), static_cast<C>(a), hyphen, circle);
      }
    }
    return t;
  }();
  return table;
}

// The table's answer for the pair before entry i, a space's settled by the class before the
// spaces (read whatever the pair, so as not to branch); Context where the rules must look further.
inline PairRule table_rule(const PairTable& table, const ClassifiedChar* chars,
                           const std::size_t* non_space, std::size_t i) {
  const ClassifiedChar& eb = chars[i - 1];
  const PairRule r =
      table[static_cast<std::size_t>(eb.cls)][static_cast<std::size_t>(chars[i].cls)];
  const std::size_t p = non_space[i - 1];
  const C before = p == kNoIndex ? C::XX : chars[p == kNoIndex ? 0 : p].cls;
  const PairRule after_space =
      in(before, set(C::ZW, C::OP, C::QU)) ? PairRule::Context : PairRule::Allowed;
  return eb.joiner ? PairRule::Context : r == PairRule::AfterSpace ? after_space : r;
}

}  // namespace

PairBreak decide_pair(const RuleContext& x, std::size_t i) {
  const PairRule r = table_rule(pair_table(), x.chars.data(), x.last_non_space.data(), i);
  return r == PairRule::Context ? decide_pair_by_rules(x, i) : static_cast<PairBreak>(r);
}

void append_breaks(const RuleContext& x, std::vector<BreakOpportunity>& out) {
  const PairTable& table = pair_table();
  const std::size_t n = x.chars.size();
  const ClassifiedChar* const chars = x.chars.data();
  const std::size_t* const non_space = x.last_non_space.data();
  // Breaks fall where words end, which no branch predictor guesses: each pair's answer is
  // written to a block and counted only if it breaks, and full blocks go to the list at once.
  constexpr std::size_t kBlock = 256;
  std::array<BreakOpportunity, kBlock> block;
  std::size_t held = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const PairRule r = table_rule(table, chars, non_space, i);
    const PairBreak b =
        r == PairRule::Context ? decide_pair_by_rules(x, i) : static_cast<PairBreak>(r);
    block[held] = {chars[i].offset, b == PairBreak::Mandatory};
    held += b != PairBreak::Prohibited;
    if (held == kBlock) {
      out.insert(out.end(), block.begin(), block.end());
      held = 0;
    }
  }
  out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(held));
}

}  // namespace tovu_text::segment
