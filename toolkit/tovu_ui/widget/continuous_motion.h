#pragma once

#include <optional>

#include "tovu_ui/widget/attachment.h"

namespace tovu_ui::widget {

// The clock of an endless motion: the frame time while the node with `id` may be on screen and
// motion is allowed, asking for the next frame as it answers; none otherwise.
std::optional<Duration> running_clock(const ui::Ui& ui, Id id);

}  // namespace tovu_ui::widget
