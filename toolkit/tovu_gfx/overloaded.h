#pragma once

#include "common/overloaded.h"

namespace tovu_gfx {

using common::Overloaded;

}  // namespace tovu_gfx
