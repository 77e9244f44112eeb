// Turns the Unicode database (JSON) into the committed C++ tables.
//   unicode_gen <database folder> <source root>
// Writes every table source below the source root at its place in the tree.

#include <cstdio>
#include <exception>

#include "case_tables.h"
#include "database.h"
#include "property_tables.h"
#include "writer.h"

namespace {

int run(const char* database, const char* root) {
  ucd::Database db(database);
  std::vector<ucd::Output> outputs;
  for (auto make :
       {&ucd::case_outputs, &ucd::property_outputs, &ucd::script_outputs, &ucd::pair_outputs}) {
    auto made = make(db);
    if (!made) {
      std::fprintf(stderr, "unicode_gen: %s\n", made.error().c_str());
      return 1;
    }
    for (auto& o : *made) outputs.push_back(std::move(o));
  }
  std::string error;
  if (!ucd::write_outputs(root, outputs, error)) {
    std::fprintf(stderr, "unicode_gen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: unicode_gen <database folder> <source root>\n");
    return 2;
  }
  // The JSON library reports a malformed entry by throwing; this is its edge.
  try {
    return run(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unicode_gen: malformed database entry: %s\n", e.what());
    return 1;
  }
}
