/*
 * Sets up the features of Arabic-like scripts and decides which glyphs get which joining form. The
 * features are laid out in stages parted by pauses, and the mask step later turns the joining
 * analysis into per-glyph feature bits. Mark reordering comes last there, because the analysis
 * speaks of character positions and these must still match the glyphs.
 */
#include "tovu_text/shape/arabic_shaper.h"

#include <array>

#include "tovu_text/shape/arabic_joining.h"
#include "tovu_text/shape/arabic_mark_reordering.h"
#include "tovu_text/shape/shape_plan.h"

namespace tovu_text::shape {
namespace {

// In JoiningAction order.
const std::array<Tag, 7> kFormFeatures = {Tag("isol"), Tag("fina"), Tag("fin2"), Tag("fin3"),
                                          Tag("medi"), Tag("med2"), Tag("init")};

}  // namespace

void ArabicShaper::collect_features(ShapePlanBuilder& builder) const {
  builder.add_enabled(Tag("stch"));
  builder.pause_gsub();
  builder.add_enabled(Tag("ccmp"));
  builder.add_enabled(Tag("locl"));
  builder.pause_gsub();
  // Each form applies alone, so one form's lookups never see another's output half done.
  for (Tag form : kFormFeatures) {
    // The form features take effect through the bits that setup_masks gives to single glyphs.
    builder.add_plain(form);
    builder.pause_gsub();
  }
  builder.add_enabled(Tag("rlig"));
  builder.pause_gsub();
  builder.add_enabled(Tag("calt"));
  builder.pause_gsub();
  builder.add_enabled(Tag("mset"));
}

void ArabicShaper::setup_masks(const ShapePlan& plan, const Font&,
                               std::span<const ClusteredCharacter> characters, GlyphBuffer& buffer,
                               ShaperScratch& scratch) const {
  // Indexed by JoiningAction, as kFormFeatures is; a form the plan lacks leaves 0.
  std::array<std::uint32_t, 7> masks{};
  for (std::size_t i = 0; i < masks.size(); ++i) masks[i] = plan.feature_1_mask(kFormFeatures[i]);
  // Fonts without the Syriac forms still join with their plain counterparts.
  const std::uint32_t fina = masks[static_cast<std::size_t>(JoiningAction::Fina)];
  const std::uint32_t medi = masks[static_cast<std::size_t>(JoiningAction::Medi)];
  for (JoiningAction a : {JoiningAction::Fin2, JoiningAction::Fin3}) {
    if (masks[static_cast<std::size_t>(a)] == 0) masks[static_cast<std::size_t>(a)] = fina;
  }
  if (masks[static_cast<std::size_t>(JoiningAction::Med2)] == 0) {
    masks[static_cast<std::size_t>(JoiningAction::Med2)] = medi;
  }

  JoiningAnalysis& joining = scratch.arabic_joining;
  analyze_joining(characters, joining);
  for (std::size_t i = 0; i < joining.actions.size() && i < buffer.size(); ++i) {
    // None is 255 and would index far past the seven masks.
    if (joining.actions[i] == JoiningAction::None) continue;
    buffer.infos[i].mask |= masks[static_cast<std::size_t>(joining.actions[i])];
  }
  // Cutting the text inside a joined pair would change the forms on both sides of the cut.
  for (auto [start, end] : joining.joined_pairs) buffer.unsafe_to_break(start, end);
  // The glyphs carry their masks along when they move.
  reorder_arabic_marks(characters, buffer, scratch.arabic_marks);
}

}  // namespace tovu_text::shape
