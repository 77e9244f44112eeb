/*
 * Defines style equality member by member, including the order of the features.
 */
#include "tovu_text/layout/text_style.h"

namespace tovu_text::layout {

bool operator==(const TextStyle&, const TextStyle&) = default;

}  // namespace tovu_text::layout
