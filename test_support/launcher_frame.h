/*
 * Builds and draws one repeatable UI frame from fixed data, on a clock it steps itself, so that
 * runs can be compared. LauncherFrame owns the state kept from frame to frame: the content, the
 * context, the renderer, the damage tracker and the pixels. Its frame() repeats build() until the
 * context hands back an output, render() draws the damaged part of that output into the pixels,
 * and done() gives the display list back to the context. Call them in that order, since done()
 * moves the list out of the output.
 */
#pragma once

// A whole launcher-like frame at 1,100 × 720 with the dark theme: title bar, a toolbar of
// buttons, a table of 200 rows of text cells, 2,000 log lines in a scrolled view that builds only
// its visible rows, and a status bar. Built through Ui nodes, laid out, painted and rendered
// through the damage tracker; the frame benchmark times it and the warm frame test counts its
// allocations.

#include <fmt/core.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovu_gfx/damage/damage_tracker.h"
#include "tovu_gfx/renderer/cpu_renderer.h"
#include "tovu_ui/context.h"
#include "tovu_ui/scroll/row_plan.h"
#include "tovu_ui/ui/node_builder.h"
#include "tovu_ui/widget/button.h"
#include "tovu_ui/widget/label.h"

namespace test_support::launcher_frame {

using namespace tovu_ui;
using layout::Size;
using std::chrono::milliseconds;
using tovu_core::Id;
using tovu_core::geom::Rect;

// LauncherFrame repeats this size as the literals 1100 and 720 for its pixels and its damage
// tracking, so change them together.
constexpr float kWidth = 1100, kHeight = 720;
constexpr int kRows = 200, kColumns = 8, kLogLines = 2000;
// 2,000 lines of 16 make 32,000 pixels, so an offset of 8,000 starts the view a quarter of the way
// down, with skipped rows on both sides.
constexpr float kLogLine = 16, kLogOffset = 8000;
constexpr float kTableTop = 32 + 44;  // below the title bar and the toolbar
inline const char* const kTools[] = {"Play", "New",   "Import", "Copy",   "Rename",   "Delete",
                                     "Mods", "Saves", "Backup", "Folder", "Settings", "Help"};
// Content indexes this with a literal 12, so the array must keep at least twelve entries.
inline const char* const kWords[] = {"Geometry",    "2.206",     "Vanilla", "modded",
                                     "Last played", "yesterday", "1.2 GB",  "Ready",
                                     "Update",      "instance",  "saves",   "backup"};

// The strings are made once, ahead of the frames, so that building a frame reads them and doesn't
// pay for formatting them.
struct Content {
  std::vector<std::string> cells;  // row-major
  std::vector<std::string> log;
  Content() {
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        // Since 13 % 12 is 1, neighbouring columns take neighbouring words, and a new row shifts
        // them by seven: row 1, column 0 is "Ready 1".
        cells.push_back(std::string(kWords[(r * 7 + c * 13) % 12]) + " " + std::to_string(r));
      }
    }
    for (int i = 0; i < kLogLines; ++i) {
      log.push_back(fmt::format("[{:02}:{:02}:{:02}] instance {}: loaded {} mods, {} ms",
                                i / 3600 % 24, i / 60 % 60, i % 60, i % 17, i % 40, 100 + i % 900));
    }
  }
};

inline style::Style fixed_row(float height) {
  style::Style s;
  s.direction = style::Direction::Row;
  s.height = Size::fixed(height);
  s.width = Size::fraction(1);
  s.align_items = style::Align::Center;
  s.gap = 6;
  s.padding = style::Sides{4, 8, 4, 8};
  return s;
}

// Runs once per pass, perhaps several times for one frame, so it must describe the same tree from
// the same arguments and leave them unchanged.
inline void build(const ui::Ui& root, const Content& content, const scroll::FixedRows& log_rows,
                  const layout::GridTracks& columns) {
  auto [frame_response, frame] = root.node()
                                     .style([](style::Style s) {
                                       s.direction = style::Direction::Column;
                                       s.width = Size::fraction(1);
                                       s.height = Size::fraction(1);
                                       return s;
                                     })
                                     .begin();
  (void)frame_response;

  // Title bar.
  frame.node()
      .style([](style::Style) { return fixed_row(32); })
      .show_children([&](const ui::Ui& bar) {
        bar.label("Orvik");
        // An empty node that takes the spare width and so pushes the window buttons to the far
        // end.
        bar.node()
            .style([](style::Style s) {
              s.width = Size::fraction(1);
              return s;
            })
            .show();
        for (const char* b : {"_", "[]", "x"})
          bar.with_scope(Id{static_cast<std::uint64_t>(b[0])}).button(b);
        return 0;
      });

  // Toolbar.
  frame.node()
      .style([](style::Style) { return fixed_row(44); })
      .show_children([&](const ui::Ui& bar) {
        std::uint64_t k = 0;
        for (const char* t : kTools) bar.with_scope(Id{++k}).button(t);
        return 0;
      });

  // The body takes the height left by the fixed bars: 720 - 32 - 44 - 24 = 620.
  frame.node()
      .style([](style::Style s) {
        s.direction = style::Direction::Row;
        s.width = Size::fraction(1);
        s.height = Size::fraction(1);
        s.gap = 8;
        return s;
      })
      .show_children([&](const ui::Ui& body) {
        // The table: every row built, clipped to the body.
        body.node()
            .kind(style::WidgetKind::Table)
            .style([](style::Style s) {
              // Against the log's fraction of 2, this shares the width three to two.
              s.width = Size::fraction(3);
              s.height = Size::fraction(1);
              return s;
            })
            .show_children([&](const ui::Ui& table) {
              for (int r = 0; r < kRows; ++r) {
                const ui::Ui scoped = table.with_scope(Id{static_cast<std::uint64_t>(r + 1)});
                ui::NodeBuilder row =
                    scoped.node().kind(style::WidgetKind::TableRow).senses(Senses{.hover = true});
                if (r % 2) row = std::move(row).variant(style::Variant("odd"));
                std::move(row).tracks(columns).show_children([&](const ui::Ui& cells) {
                  for (int c = 0; c < kColumns; ++c) {
                    // Cell ids restart at 1 in each row; the enclosing row scope keeps them apart.
                    ui::NodeBuilder cell =
                        cells.with_scope(Id{static_cast<std::uint64_t>(c + 1)}).node();
                    cell.wrap = false;
                    std::move(cell)
                        .kind(style::WidgetKind::TableCell)
                        .text(content.cells[static_cast<std::size_t>(r * kColumns + c)])
                        .show();
                  }
                  return 0;
                });
              }
              return 0;
            });

        // The log: a scrolled view that builds only the rows it shows.
        ui::NodeBuilder log = body.node();
        log.scroll_motion = 0;
        // The visible range below is worked out from this same constant; scrolling elsewhere
        // without changing both would show spacers in place of lines.
        log.scroll_offset = {0, kLogOffset};
        log = std::move(log).style([](style::Style s) {
          s.width = Size::fraction(2);
          s.height = Size::fraction(1);
          s.clip = true;
          s.direction = style::Direction::Column;
          return s;
        });
        std::move(log).show_children([&](const ui::Ui& lines) {
          // The body's height worked out by hand, 620, because the rows are chosen before this
          // frame is laid out. The 24 is the status bar's height and must follow it.
          const float view = kHeight - kTableTop - 24;
          // The end is exclusive, hence the + 1: offset 8000 is the top of row 500 and 8620 lies
          // inside row 538, which gives rows 500 up to but not including 539.
          const scroll::RowRange visible{log_rows.row_at(kLogOffset),
                                         log_rows.row_at(kLogOffset + view) + 1};
          const scroll::RowPlan plan = scroll::plan_rows(log_rows, visible, std::nullopt);
          // Stands in for rows that aren't built, so that the built ones keep their place in the
          // scrolled height. Its keys start at 1,000,000, well clear of the line ids, which run
          // from 1 to 2000.
          auto spacer = [&](float h, std::uint64_t key) {
            lines.with_scope(Id{key})
                .node()
                .style([h](style::Style s) {
                  s.height = Size::fixed(h);
                  return s;
                })
                .show();
          };
          for (const scroll::PlannedRun& run : plan.runs) {
            if (run.spacer_before) spacer(*run.spacer_before, 1'000'000 + run.rows.start);
            for (std::uint64_t i = run.rows.start; i < run.rows.end; ++i) {
              // The id follows the line's index in the log and not its place on screen, so a line
              // keeps its id when the visible range moves.
              ui::NodeBuilder line = lines.with_scope(Id{i + 1}).node();
              line.wrap = false;
              std::move(line)
                  .style([](style::Style s) {
                    s.height = Size::fixed(kLogLine);
                    return s;
                  })
                  .text(content.log[i])
                  .show();
            }
          }
          spacer(plan.trailing, 2'000'000);
          return 0;
        });
        return 0;
      });

  // Status bar.
  frame.node()
      .style([](style::Style) { return fixed_row(24); })
      .show_children([&](const ui::Ui& bar) {
        bar.label("200 instances");
        bar.with_scope(Id{2}).label("Geometry Dash 2.206");
        bar.with_scope(Id{3}).label("Ready");
        return 0;
      });
}

// Keep one instance across frames to measure warm ones: a new instance starts with an empty
// context, renderer and tracker.
struct LauncherFrame {
  Content content;
  scroll::FixedRows log_rows{kLogLines, kLogLine, 0};
  layout::GridTracks columns;
  Context ctx = Context::with_theme(style::Theme::dark());
  tovu_gfx::renderer::CpuRenderer renderer;
  tovu_gfx::damage::DamageTracker tracker;
  // Kept between frames because render() redraws just the damaged region and relies on the rest
  // still holding the frame before.
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t{1100} * 720);
  int ms = 0;
  int passes = 0;  // of the last frame

  LauncherFrame() {
    // One track for each of the kColumns cells in a row. The fixed ones take 480 pixels, and the
    // three fractions share what is left.
    columns.columns = {Size::fixed(160), Size::fraction(1), Size::fraction(1), Size::fixed(90),
                       Size::fixed(90),  Size::fraction(1), Size::fixed(70),   Size::fixed(70)};
  }

  FrameOutput frame() {
    // A simulated clock, 16 ms a frame, so the result doesn't depend on how fast the machine runs.
    ms += 16;
    const FrameInput input{milliseconds(ms), Rect::from_xywh(0, 0, kWidth, kHeight), 1, {}};
    // A pass that yields no output is followed by another with the same input and time. There is
    // no limit on passes here, so a tree that doesn't settle would loop for good.
    for (;;) {
      ui::Ui root = ctx.begin_pass(input);
      build(root, content, log_rows, columns);
      if (std::optional<FrameOutput> out = ctx.end_pass()) {
        passes = out->passes;
        return std::move(*out);
      }
    }
  }
  const tovu_gfx::damage::DamageRegion& render(const FrameOutput& out) {
    const tovu_gfx::damage::DamageRegion& region = tracker.update(out.display_list, 1100, 720);
    renderer.render_damage(out.display_list, tovu_gfx::PixmapMut::make(1100, 720, pixels), region);
    return region;
  }
  // A frame's commands counted, its list handed back as the shell does once it is drawn.
  std::size_t done(FrameOutput&& out) {
    // Counted before the move below, which gives the commands away.
    const std::size_t n = out.display_list.commands.size();
    ctx.recycle(std::move(out.display_list));
    return n;
  }
};

}  // namespace test_support::launcher_frame
