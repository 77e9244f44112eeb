#pragma once

// A data folder and a home folder in a scratch folder, with a usual save and instance saves
// that the swap tests move around and then look for.

#include "instances/save_swap.h"
#include "save_test_util.h"

namespace orvik::instances::test {

struct SwapWorld {
  TempDir dir;
  DataDir data{dir / "data"};
  fs::path main_save = dir / "home/Library/Application Support/GeometryDash";
  SaveSwap swap{data, main_save};

  const Tree usual{{"CCGameManager.dat", "usual game"},
                   {"CCLocalLevels.dat", "usual levels"},
                   {"notes.txt", "the player's own file"},
                   {"geode/", ""}};
  const Tree pack{{"CCGameManager.dat", "pack game"}, {"CCLocalLevels.dat", "pack levels"}};
  const Tree other{{"CCGameManager.dat", "other game"}};

  fs::path save_of(std::string_view instance) const {
    return data.path / "instances" / std::string(instance) / "save";
  }
  static InstanceName name(std::string_view text) { return *InstanceName::from_str(text); }

  // The usual save in place and the instances' own saves in theirs.
  void set_up(bool with_usual = true) {
    if (with_usual) write_tree(main_save, usual);
    write_tree(save_of("Pack"), pack);
    write_tree(save_of("Other"), other);
  }

  bool journal_exists() const { return fs::exists(swap.lock_file); }

  // Nothing swapped and nothing lost: the state before any swap.
  void expect_settled(bool with_usual = true) const {
    EXPECT_EQ(read_tree(main_save), with_usual ? std::optional(usual) : std::nullopt);
    EXPECT_EQ(read_tree(save_of("Pack")), pack);
    EXPECT_EQ(read_tree(save_of("Other")), other);
    EXPECT_FALSE(fs::exists(swap.parked));
    EXPECT_FALSE(journal_exists());
    if (auto copy = read_tree(swap.first_swap_copy)) {
      EXPECT_EQ(*copy,
                (Tree{{"CCGameManager.dat", "usual game"}, {"CCLocalLevels.dat", "usual levels"}}));
    }
  }
};

}  // namespace orvik::instances::test
