// The launcher's own files under interruption: each operation runs once per disk change it
// makes, with that change failing or being the last thing the process does (a forked child
// that exits right after it). The file must then read as before or as after, never as neither.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iostream>

#include "fs/files.h"
#include "instances/instance_store.h"
#include "settings.h"
#include "test_support/temp_dir.h"

namespace orvik::fs {
namespace {

using instances::InstanceConfig;
using instances::InstanceStore;

struct Scenario {
  const char* name;
  std::function<void(const std::filesystem::path&)> set_up;
  std::function<void(const std::filesystem::path&)> operation;
  // What the data folder may hold afterwards, however far the operation got.
  std::function<void(const std::filesystem::path&)> check;
};

// Runs the operation with change `fail_at` failing (0: none) and, unless stop_after is 0, in a
// child that ends right after change `stop_after`. Returns the changes that went through.
int run(const Scenario& s, const std::filesystem::path& dir, int fail_at, int stop_after) {
  int tried = 0;
  int done = 0;
  FileHook hook{.before =
                    [&](FileOp, const std::filesystem::path&) {
                      return ++tried == fail_at ? std::make_error_code(std::errc::io_error)
                                                : std::error_code();
                    },
                .after =
                    [&](FileOp, const std::filesystem::path&) {
                      if (++done == stop_after) ::_exit(0);
                    }};
  if (stop_after == 0) {
    ScopedFileHook scoped(hook);
    s.operation(dir);
    return done;
  }
  std::cout.flush();
  pid_t child = ::fork();
  if (child == 0) {
    ScopedFileHook scoped(hook);
    s.operation(dir);
    ::_exit(3);  // fewer changes than counted
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return stop_after;
}

InstanceName name(std::string_view text) {
  return *InstanceName::from_str(text);
}

InstanceConfig config(bool linked) {
  return InstanceConfig{*gd::GdVersion::from_str("2.2"), std::nullopt, gd::GdPlatform::Windows,
                        linked};
}

Settings settings_with(std::string_view favorite) {
  Settings s;
  s.favorites = {name(favorite)};
  s.steam_username = "ann";
  return s;
}

void expect_other_intact(const std::filesystem::path& dir) {
  auto other = InstanceStore(dir).load(name("Other"));
  ASSERT_TRUE(other) << other.error().message();
  EXPECT_EQ(other->config, config(true));
}

void make_instances(const std::filesystem::path& dir) {
  InstanceStore store(dir);
  ASSERT_TRUE(store.create(name("Pack"), config(false)));
  ASSERT_TRUE(store.create(name("Other"), config(true)));
}

const Scenario kScenarios[] = {
    {"settings replaced",
     [](const std::filesystem::path& dir) { ASSERT_TRUE(settings_with("Old").save(dir)); },
     [](const std::filesystem::path& dir) { (void)settings_with("New").save(dir); },
     [](const std::filesystem::path& dir) {
       Settings loaded = Settings::load(dir);
       EXPECT_TRUE(loaded == settings_with("Old") || loaded == settings_with("New"));
     }},
    {"instance file replaced", make_instances,
     [](const std::filesystem::path& dir) {
       (void)InstanceStore(dir).set_linked(name("Pack"), true);
     },
     [](const std::filesystem::path& dir) {
       auto pack = InstanceStore(dir).load(name("Pack"));
       ASSERT_TRUE(pack) << pack.error().message();
       EXPECT_TRUE(pack->config == config(false) || pack->config == config(true));
       expect_other_intact(dir);
     }},
    {"instance renamed", make_instances,
     [](const std::filesystem::path& dir) {
       (void)InstanceStore(dir).rename(name("Pack"), name("Renamed"));
     },
     [](const std::filesystem::path& dir) {
       InstanceStore store(dir);
       auto before = store.load(name("Pack"));
       auto after = store.load(name("Renamed"));
       EXPECT_NE(before.has_value(), after.has_value());
       auto& found = before ? before : after;
       if (found) {
         EXPECT_EQ(found->config, config(false));
       }
       expect_other_intact(dir);
     }},
    {"instance created", make_instances,
     [](const std::filesystem::path& dir) {
       (void)InstanceStore(dir).create(name("New"), config(false));
     },
     [](const std::filesystem::path& dir) {
       // A half-made instance shows as broken at worst; the others are untouched.
       auto made = InstanceStore(dir).load(name("New"));
       if (made) {
         EXPECT_EQ(made->config, config(false));
       }
       expect_other_intact(dir);
     }},
};

TEST(InterruptedChanges, EveryChangeFailingOrLastLeavesBeforeOrAfter) {
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    int changes = 0;
    {
      test_support::TempDir dir(test_support::TempDir::Where::Memory);
      s.set_up(dir.path());
      changes = run(s, dir.path(), 0, 0);
      s.check(dir.path());
    }
    EXPECT_GT(changes, 0) << "the operation makes no change through the disk layer";
    for (int k = 1; k <= changes; ++k) {
      for (bool stop : {false, true}) {
        SCOPED_TRACE(::testing::Message() << (stop ? "stop after change " : "change fails: ") << k);
        test_support::TempDir dir(test_support::TempDir::Where::Memory);
        s.set_up(dir.path());
        run(s, dir.path(), stop ? 0 : k, stop ? k : 0);
        s.check(dir.path());
      }
    }
  }
}

}  // namespace
}  // namespace orvik::fs
