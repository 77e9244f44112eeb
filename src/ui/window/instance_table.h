#pragma once

// The left pane: the instances as a sortable, filterable table.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "gd/version.h"
#include "instances/instance.h"
#include "instances/instance_error.h"
#include "tovu_ui/ui/ui.h"
#include "tovu_ui/widget/table.h"
#include "tovu_ui/widget/table/column.h"

namespace orvik::ui::window {
struct Window;
}

namespace orvik::ui::window::instance_table {

// One row for one pass. The instance points into the controller's list, which nothing
// changes while the frame is built.
struct Row {
  std::string name;
  std::string mods;
  std::string state;
  const instances::Instance* instance = nullptr;  // none for an unreadable folder
  std::optional<gd::GdVersion> version;
  bool active = false;  // being played or downloaded
  bool favorite = false;
};

// A listed row before its texts: a readable instance or an unreadable folder's error. Both
// point into the controller's list.
struct Listed {
  const instances::Instance* instance = nullptr;
  const instances::InstanceError* error = nullptr;
  bool favorite = false;
};

struct StateText {
  std::string text;
  bool active = false;
};

void show(const tovu_ui::ui::Ui& ui, Window& window);

// The filter's needle: trimmed at both ends, then lower-cased.
std::string needle(std::string_view filter);
// Whether the instance's lower-cased name or its version text holds the needle.
bool passes_filter(const instances::Instance& instance, std::string_view needle);
// Filtered and ordered instances first, then every unreadable folder in list order.
std::vector<Listed> listed(const app::App& app, std::string_view filter,
                           const std::optional<tovu_ui::widget::table::TableSort>& sort);
// A listed row with its order as three numbers, compared in turn: for the version order the
// version, then the name's first 16 bytes as two big-endian numbers, zero past the end; for
// the name order those two; for no order the favourite flag and those two. The version is its
// major, then its fraction digits as digit + 1 in four bits each, zero past the end.
struct Keyed {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
  std::uint64_t k2 = 0;
  std::uint32_t at = 0;  // the place in the library's order
  Listed listed;

  bool same_key(const Keyed& o) const { return k0 == o.k0 && k1 == o.k1 && k2 == o.k2; }
};
// Room for the keyed rows, kept by whoever keeps the listing.
using OrderRoom = std::vector<Keyed>;

// The same into `out`, which is cleared first and keeps its room, ordered in `room`.
void list_into(const app::App& app, std::string_view filter,
               const std::optional<tovu_ui::widget::table::TableSort>& sort,
               std::vector<Listed>& out, OrderRoom& room);
void list_into(const app::App& app, std::string_view filter,
               const std::optional<tovu_ui::widget::table::TableSort>& sort,
               std::vector<Listed>& out);

// What a listing reads: the filter, the order, the favourites and every entry's place, name
// and version (an unreadable folder's entry has neither, and a name is never empty). Listings
// with equal keys list alike.
struct ListKey {
  struct Entry {
    const app::InstanceEntry* at = nullptr;
    std::string name;
    gd::GdVersion version;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  std::string filter;
  std::optional<tovu_ui::widget::table::TableSort> sort;
  std::vector<InstanceName> favorites;
  std::vector<Entry> entries;
  friend bool operator==(const ListKey&, const ListKey&) = default;
};
// Reads the key into `key`, assigned in place so that a warm key keeps its room.
void read_key(ListKey& key, const app::App& app, std::string_view filter,
              const std::optional<tovu_ui::widget::table::TableSort>& sort);
// The key of the listing in `out`, and this pass's key beside it.
struct ListMemo {
  ListKey listed;
  ListKey now;
  bool valid = false;
  OrderRoom order_room;
};
// As list_into, but `out` is left as it is when `memo` says the last listing into it read what
// this one would: the table lists every pass, and its inputs rarely change between them.
void list_kept(const app::App& app, std::string_view filter,
               const std::optional<tovu_ui::widget::table::TableSort>& sort, ListMemo& memo,
               std::vector<Listed>& out);
Row row_of(const app::App& app, const Listed& listed);
// The same rows with their texts.
std::vector<Row> rows(const app::App& app, std::string_view filter,
                      const std::optional<tovu_ui::widget::table::TableSort>& sort);

StateText state_text(const app::App& app, const instances::Instance& instance);
std::string mods_text(const app::App& app, const instances::Instance& instance);
// The best name an unreadable folder's error offers; empty when it offers none.
std::string broken_name(const instances::InstanceError& error);

// Builds cell `column` of row `r`, whose row node is `row_ui`.
void show_cell(tovu_ui::widget::OpenTable& open, const tovu_ui::ui::Ui& row_ui, std::uint64_t r,
               const Row& row, std::uint64_t column);
void row_menu(const tovu_ui::ui::Ui& ui, Window& window);

}  // namespace orvik::ui::window::instance_table
