#include "update/apply.h"

#include "mods/geode_install.h"
#include "net/sha256.h"

namespace orvik::update {

bool verify(std::string_view bytes, std::string_view expected) {
  return mods::hex(net::sha256(bytes)) == expected;
}

}  // namespace orvik::update
