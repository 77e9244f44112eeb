#pragma once

// Echo in the controller: the release fetch started at start-up, and the build offered for an
// instance with what it already has of Echo.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/mods/cache.h"
#include "instances/instance.h"
#include "mods/echo_release.h"
#include "platform/job.h"
#include "platform/waker.h"

namespace orvik::app::mods {

using EchoFetchResult = std::expected<orvik::mods::EchoReleases, std::string>;

// Runs once per run; a failure is not retried.
struct EchoFetch {
  struct Idle {};
  struct Running {
    platform::Job<EchoFetchResult> job;
  };
  struct Done {
    orvik::mods::EchoReleases releases;
  };

  std::variant<Idle, Running, Done> state = Idle{};

  static EchoFetch start(const platform::Waker& waker, const orvik::mods::EchoSite& site);
  const orvik::mods::EchoReleases* releases() const;
};

enum class EchoInstalled {
  Nothing,  // or the installed version can't be told
  Other,
  This,  // for the DLL build: this version or a newer one
};

struct EchoOffer {
  orvik::mods::EchoRelease release;
  bool dll = false;  // the DLL build, else the Geode-mod build
  EchoInstalled installed = EchoInstalled::Nothing;
};

// The Geode-mod build for the instance's version where Geode's mods can be read; else, for a
// Windows 2.113 build, the DLL build.
std::optional<EchoOffer> echo_offer(const orvik::mods::EchoReleases& releases,
                                    const ModsCache& cache, const instances::Instance& instance,
                                    std::string_view echo_mod_id);

}  // namespace orvik::app::mods
