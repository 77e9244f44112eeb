#pragma once

#include "gd/manifest.h"
#include "gd/platform.h"
#include "gd/version.h"

namespace orvik::gd {

// One downloadable release: the build of a version for a platform, and the Steam depot
// manifest holding exactly its files.
struct CatalogEntry {
  GdVersion version;
  ManifestId manifest;
  GdPlatform platform = GdPlatform::Windows;

  friend bool operator==(const CatalogEntry&, const CatalogEntry&) = default;
};

}  // namespace orvik::gd
