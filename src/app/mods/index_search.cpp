/*
 * Runs a paged search over the mod index, one background job per page. A search clears the old
 * results and asks for page one; `collect`, called repeatedly, takes the finished page and adds
 * its mods to the list. The page number moves on when a page is requested, not when it arrives, so
 * a failure has to step it back.
 */
#include "app/mods/index_search.h"

#include <algorithm>
#include <utility>

#include "format/format.h"
#include "format/shown_text.h"
#include "format/text.h"

namespace orvik::app::mods {

using orvik::mods::IndexMod;

GeodeIndex GeodeIndex::new_(const instances::Instance& instance, const platform::Waker& waker,
                            orvik::mods::GeodeServer server) {
  GeodeIndex index;
  index.target = Target{instance.name.as_str(), instance.config.version, instance.config.platform};
  index.server = std::move(server);
  index.search(waker);
  return index;
}

void GeodeIndex::search(const platform::Waker& waker) {
  // Later pages use this copy, so typing on in the query box can't mix two searches in one list.
  searched = std::string(format::trim_white_space(query));
  mods.clear();
  total = 0;
  page = 0;
  load_page(1, waker);
}

void GeodeIndex::load_page(std::uint32_t number, const platform::Waker& waker) {
  if (!target) return;
  error.reset();
  // The job gets copies of all it reads, since the target, the text and the server may change
  // while it runs.
  job = platform::Job<PageResult>::spawn(
      waker,
      [version = target->version, mac = target->platform == gd::GdPlatform::MacOs, text = searched,
       number, server = server]() -> PageResult {
        auto found = orvik::mods::search_geode_index(version, mac, text, number, server);
        if (!found) {
          // A server can put megabytes into its error; the footer shows a line of it.
          std::string message = found.error().message();
          format::shorten_for_display(message);
          return std::unexpected(format::capitalized(message));
        }
        return std::move(*found);
      });
  page = number;
}

bool GeodeIndex::collect() {
  std::optional<PageResult> result = platform::take_result(job);
  if (!result) return false;
  if (!*result) {
    error = std::move(result->error());
    // The next request asks for the failed page again.
    if (page > 0) --page;
    return true;
  }
  total = (*result)->total;
  for (IndexMod& mod : (*result)->mods) {
    // The index can shift between two requests and bring a mod a second time.
    const bool known = std::ranges::any_of(mods, [&](const IndexMod& m) { return m.id == mod.id; });
    if (!known) mods.push_back(std::move(mod));
  }
  return true;
}

bool GeodeIndex::has_more() const {
  // Dropped duplicates can keep the list shorter than the total for good, so the pages asked for
  // are counted too. With 20 mods a page and a total of 45, page 2 leaves more (40 < 45) and page
  // 3 does not (60). The cast keeps the product from overflowing 32 bits.
  return mods.size() < total &&
         static_cast<std::uint64_t>(page) * orvik::mods::kIndexPageSize < total;
}

}  // namespace orvik::app::mods
