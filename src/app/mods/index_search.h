#pragma once

// A search over Geode's mod index for one instance, page by page: the query, the pages asked
// for, the mods they brought and why the last one failed. The browser screen draws it and
// asks it for the next page. Main thread only; each page is a background job.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "gd/platform.h"
#include "gd/version.h"
#include "instances/instance.h"
#include "mods/geode_index.h"
#include "mods/geode_server.h"
#include "platform/job.h"
#include "platform/waker.h"

namespace orvik::app::mods {

// The instance the search installs into.
struct Target {
  std::string name;
  gd::GdVersion version;
  gd::GdPlatform platform = gd::GdPlatform::Windows;
};

// A page, or the message of its failure, ready to show.
using PageResult = std::expected<orvik::mods::IndexPage, std::string>;

struct GeodeIndex {
  std::string query;
  std::string searched;  // the trimmed query the results belong to
  std::vector<orvik::mods::IndexMod> mods;
  std::optional<Target> target;
  std::optional<std::string> error;
  std::uint64_t total = 0;
  std::optional<platform::Job<PageResult>> job;
  std::uint32_t page = 0;  // the last page asked for
  orvik::mods::GeodeServer server;

  // Starts listing the whole index for the instance at once. `new` is taken by the language.
  static GeodeIndex new_(const instances::Instance& instance, const platform::Waker& waker,
                         orvik::mods::GeodeServer server = {});

  // Starts over with the query as typed, trimmed.
  void search(const platform::Waker& waker);
  // Abandons a page still loading.
  void load_page(std::uint32_t number, const platform::Waker& waker);
  // Takes a page that arrived; true when one did. A mod an earlier page brought is kept once.
  bool collect();
  // The index holds more than the pages so far brought.
  bool has_more() const;
};

}  // namespace orvik::app::mods
