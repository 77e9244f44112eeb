# Sources that compile on their own in the unity build (ORVIK_UNITY).
#
# A batch is one translation unit: two files of one target that define the same file-local name
# (in an anonymous namespace, or `static`) at the same namespace can't share it, nor can a file
# whose `using namespace` or macros change how a later file reads. Batches are cut from the
# sorted source list, so they shift whenever a file is added; each clash below is therefore
# listed for the whole target, not only for today's batches: one file of every clashing pair
# compiles alone. When a new file breaks a batch, give its helper a more specific name, or add
# the file here with the name it clashes on.

function(orvik_unity_alone)
  list(TRANSFORM ARGN PREPEND "${CMAKE_SOURCE_DIR}/")
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# tovu_gfx
orvik_unity_alone(
  toolkit/tovu_gfx/raster/footprint_walk.cpp    # add_saturating (clip_mask)
  toolkit/tovu_gfx/raster/paint_shader.cpp      # clamp01 (gradient_ramp)
  toolkit/tovu_gfx/raster/shadow_coverage.cpp   # add_saturating, has_area, is_finite
  toolkit/tovu_gfx/stroke/stroker.cpp)          # distance (stroke_dash)
orvik_unity_alone(
  toolkit/tovu_gfx/tests/display/canvas_test.cpp              # Bytes, NaN, count
  toolkit/tovu_gfx/tests/path/path_test.cpp                   # NaN (flatten_test)
  toolkit/tovu_gfx/tests/raster/blurred_rounded_rect_test.cpp # phi, reference_blur
  toolkit/tovu_gfx/tests/raster/rasterizer_test.cpp           # Bytes, CLIP, INF, NaN
  toolkit/tovu_gfx/tests/raster/shape_rasterizer_test.cpp     # Bytes, NaN
  toolkit/tovu_gfx/tests/renderer/golden_scenes_test.cpp)     # fill, rect

# tovu_text
orvik_unity_alone(
  toolkit/tovu_text/segment/grapheme_state.cpp      # G, bit, in
  toolkit/tovu_text/shape/indic_initial_reorder.cpp # C, P
  toolkit/tovu_text/shape/indic_syllables.cpp       # C
  toolkit/tovu_text/shape/normalize.cpp)            # the Hangul constants (hangul_shaper)
orvik_unity_alone(
  toolkit/tovu_text/tests/fuzz/shape_fuzz_test.cpp              # be32
  toolkit/tovu_text/tests/layout/item_shaper_test.cpp           # carried
  toolkit/tovu_text/tests/layout/layout_cache_test.cpp          # Real, options
  toolkit/tovu_text/tests/layout/style_runs_test.cpp            # span_of
  # testing:: means tovu_text::testing here, shape::testing after shape/harfbuzz_reference.h
  toolkit/tovu_text/tests/shape/normalize_test.cpp
  toolkit/tovu_text/tests/opentype/layout/layout_table_test.cpp # glyphs_of, single_delta
  toolkit/tovu_text/tests/text_scene_test.cpp)                  # options

# tovu_ui
orvik_unity_alone(
  # Types of its anonymous namespace inside an outside struct: fine in a file of its own, but
  # -Wsubobject-linkage only knows that for the file the compiler was given.
  toolkit/tovu_ui/paint/frame_painter/ink_bounds.cpp
  # Inlined among its neighbours, g++ -O2 takes a NodeBuilder's strings for maybe uninitialised.
  toolkit/tovu_ui/widget/container.cpp
  toolkit/tovu_ui/widget/popup.cpp        # Decision, also a template of widget/frame_decision.h
  toolkit/tovu_ui/widget/scroll_bar.cpp   # clamp_axis (scroll_area)
  toolkit/tovu_ui/widget/text_input.cpp)  # Shown, also a struct of widget/shown.h
orvik_unity_alone(
  toolkit/tovu_ui/tests/layout/pass_test.cpp             # kInf
  toolkit/tovu_ui/tests/layout/routes_test.cpp           # build
  toolkit/tovu_ui/tests/paint/frame_painter_test.cpp     # text_context
  toolkit/tovu_ui/tests/paint/paint_golden_test.cpp      # text_context
  toolkit/tovu_ui/tests/style/motion_test.cpp            # RED, BLUE
  toolkit/tovu_ui/tests/style/style_test.cpp             # RED, GREEN, BLUE
  toolkit/tovu_ui/tests/widget/float_golden_test.cpp     # settled
  toolkit/tovu_ui/tests/widget/scroll_area_test.cpp      # KeyCase, kArea
  # testing:: means tovu_ui::testing here, widget::testing after widget/scroll_fixture.h
  toolkit/tovu_ui/tests/widget/choice_golden_test.cpp
  toolkit/tovu_ui/tests/widget/scroll_golden_test.cpp
  toolkit/tovu_ui/tests/widget/text_input_golden_test.cpp)

# tovu_platform
orvik_unity_alone(
  # With WakeHandle::close inlined, g++ -O2 takes the optional handle for maybe uninitialised.
  toolkit/tovu_platform/window_backend/application.cpp)

# The launcher
orvik_unity_alone(
  src/app/wine.cpp                 # plain (library)
  src/gd/mac_build.cpp             # Row, kRows (build_timestamp)
  src/mods/geode_mod_install.cpp   # dependencies_of, server_error
  src/mods/geode_release.cpp)      # server_error
orvik_unity_alone(
  src/tests/app/library_test.cpp                # kStamp2_2074
  src/tests/app/save_actions_test.cpp           # kMac, kWindows
  src/tests/app/saves_test.cpp                  # kMac, kWindows
  src/tests/app/wine_test.cpp                   # said
  src/tests/depot/output_line_test.cpp          # Case, E
  src/tests/gd/version_test.cpp                 # v
  src/tests/instances/existing_install_test.cpp # v
  src/tests/instances/instance_store_test.cpp   # v
  src/tests/instances/save_disk_errors_test.cpp # kNow (save_crash_test)
  src/tests/mods/geode_install_test.cpp         # Tree, tree, digest
  src/tests/mods/geode_mod_file_test.cpp        # v
  src/tests/mods/geode_mod_install_test.cpp     # v
  src/tests/mods/geode_release_test.cpp)        # v
# `fs::` means orvik::fs in these, but std::filesystem after a file of the same namespace that
# says `namespace fs = std::filesystem;`.
orvik_unity_alone(
  src/app/launcher_lock.cpp src/app/mods/coordinator.cpp src/app/mods/install.cpp
  src/instances/instance.cpp src/instances/instance_store.cpp src/instances/save_backup.cpp
  src/mods/dll_mod.cpp src/mods/geode_error.cpp src/mods/geode_install.cpp src/mods/geode_mac.cpp
  src/mods/geode_mods.cpp src/mods/mega_hack.cpp src/mods/orvik_loader.cpp src/paths.cpp
  src/settings.cpp src/update/applications.cpp src/update/apply.cpp)
orvik_unity_alone(
  src/tests/app/updates_test.cpp src/tests/error_types_test.cpp
  src/tests/install_driver.cpp src/tests/instances/save_backup_test.cpp
  src/tests/interrupted_installs_test.cpp src/tests/mods/geode_mods_test.cpp
  src/tests/mods/orvik_loader_test.cpp src/tests/settings_test.cpp
  src/tests/update/applications_test.cpp src/tests/update/apply_test.cpp
  src/tests/update/relaunch_test.cpp)
orvik_unity_alone(src/ui/window/layout_dump.cpp src/tests/ui/window/layout_dump_test.cpp)
# Its std::filesystem alias in orvik::mods misleads mods/mod_error.h included after it.
orvik_unity_alone(src/tests/mods/geode_mac_test.cpp)
# testing:: means ::testing here, orvik::testing after a file that declares it.
orvik_unity_alone(src/tests/format/text_test.cpp)

orvik_unity_alone(
  src/ui/mods/geode.cpp)  # ModChange (browse)
# With the dialogs before it inlined, g++ -O2 takes a moved path of its QR drawing for maybe
# uninitialised.
orvik_unity_alone(src/ui/dialogs/steam_sign_in.cpp)
orvik_unity_alone(
  src/tests/ui/e2e/dialogs_e2e_test.cpp  # kStamp2_2074
  src/tests/ui/window/window_test.cpp)   # shows
