/*
 * Builder steps that consume a temporary config, set one field and move the whole config out, so
 * calls chain without copying strings or pixels.
 */
#include "tovu_platform/config.h"

#include <utility>

namespace tovu_platform {

WindowConfig WindowConfig::with_app_id(std::string id) && {
  app_id = std::move(id);
  return std::move(*this);
}

WindowConfig WindowConfig::with_icon(Icon i) && {
  icon = std::move(i);
  return std::move(*this);
}

WindowConfig WindowConfig::with_wake_handle(WakeHandle handle) && {
  wake_handle = std::move(handle);
  return std::move(*this);
}

}  // namespace tovu_platform
