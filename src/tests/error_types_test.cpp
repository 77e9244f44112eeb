// Every error the launcher's core reports becomes a notice the same way: error.message().

#include <concepts>
#include <string>

#include "depot/depot_error.h"
#include "depot/fetch_error.h"
#include "depot/seed_folder.h"
#include "fs/files.h"
#include "gd/catalog_error.h"
#include "instances/existing_install.h"
#include "instances/instance_error.h"
#include "instances/save_swap_error.h"
#include "net/net_error.h"
#include "parse_error.h"
#include "platform/file_picker.h"

namespace orvik {
namespace {

template <class E>
concept Reportable = requires(const E& e) {
  { e.message() } -> std::same_as<std::string>;
};

static_assert(Reportable<ParseError>);
static_assert(Reportable<fs::IoError>);
static_assert(Reportable<net::NetError>);
static_assert(Reportable<platform::PickError>);
static_assert(Reportable<gd::CatalogError>);
static_assert(Reportable<depot::DepotError>);
static_assert(Reportable<depot::FetchError>);
static_assert(Reportable<depot::SeedError>);
static_assert(Reportable<instances::InstanceError>);
static_assert(Reportable<instances::RecognizeError>);
static_assert(Reportable<instances::SaveSwapError>);

}  // namespace
}  // namespace orvik
