# Folders inside a library have an order, as the libraries do: each library declares its units
# lowest first and the build checks, whenever a source of the library changes, that no include
# points up the order (cmake/folder_order_check.cmake says what a unit is).

set(_orvik_folder_check "${CMAKE_CURRENT_LIST_DIR}/folder_order_check.cmake")

# orvik_folder_order(<target> <root> <include prefix or ""> [PENDING] ORDER <unit>... [EXCLUDE <folder>...])
function(orvik_folder_order target root prefix)
  cmake_parse_arguments(ARG "PENDING" "" "ORDER;EXCLUDE" ${ARGN})
  if(NOT TARGET ${target})
    return()
  endif()
  list(APPEND ARG_EXCLUDE tests fuzz)
  file(GLOB_RECURSE deps CONFIGURE_DEPENDS "${root}/*.h" "${root}/*.cpp")
  list(FILTER deps EXCLUDE REGEX "/tests/")
  # Lists travel to the script with | between items: ; would split the command line.
  string(REPLACE ";" "|" order "${ARG_ORDER}")
  string(REPLACE ";" "|" exclude "${ARG_EXCLUDE}")
  set(stamp "${CMAKE_BINARY_DIR}/folder_order/${target}.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DPREFIX=${prefix} -DORDER=${order}
      -DEXCLUDE=${exclude} -DNAME=${target} -DPENDING=${ARG_PENDING} -DSTAMP=${stamp}
      -P "${_orvik_folder_check}"
    DEPENDS ${deps} "${_orvik_folder_check}"
    COMMENT "Checking the folder order of ${target}"
    VERBATIM)
  add_custom_target(${target}_folder_order DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_folder_order)
endfunction()

set(_tk "${CMAKE_SOURCE_DIR}/toolkit")
orvik_folder_order(tovu_core "${_tk}/tovu_core" tovu_core
  ORDER id geom color input)
orvik_folder_order(tovu_gfx "${_tk}/tovu_gfx" tovu_gfx
  ORDER stop vector_route overloaded geometry pixmap_mut path display stroke raster damage renderer)
# The glyph buffer needs nothing but glyph ids: the lookup engine (opentype/layout) edits it
# and shape/ drives the engine, so it sits at the bottom, below both.
# Itemizing carries the style runs' families, so it sits above the collection.
# The glyph caches (raster/) and the text context hold fonts and finished layouts, so they come
# last.
orvik_folder_order(tovu_text "${_tk}/tovu_text" tovu_text
  ORDER stop glyph_id glyph_buffer tag font_error opentype font_data font_metrics glyph_outlines
    font_inner font unicode bidi segment opentype/layout shape collection shape/itemize
    layout raster text_context)
orvik_folder_order(tovu_ui "${_tk}/tovu_ui" tovu_ui
  ORDER stop text_edit id_scope memory frame_output access icon layout scroll style overlay response
    interaction frame layout_bridge paint context_state shared_state context ui widget)
orvik_folder_order(tovu_platform "${_tk}/tovu_platform" tovu_platform
  ORDER error wake_handle config clipboard frame handler control window_backend)
orvik_folder_order(tovu "${_tk}/tovu" tovu
  ORDER error frame_render resize_border ui_handler app)
# The launcher's core. An instance's name is also its folder's name, so it sits below the data
# folder's paths, which instances/ builds on.
orvik_folder_order(orvik_core "${CMAKE_SOURCE_DIR}/src" ""
  ORDER platform format fs platform/host parse_error net gd steam depot instance_name paths
    instances settings mods launch update app
  EXCLUDE ui main.cpp)
# The screens: the window hosts the dialogs, which show no window of their own.
orvik_folder_order(orvik_ui "${CMAKE_SOURCE_DIR}/src/ui" ui
  ORDER theme form mod_picker play_button icons markdown mods dialogs window)

# The probes: an include up the order fails the check, the same include down it passes.
function(orvik_folder_order_probes)
  if(NOT ORVIK_TESTS)
    return()
  endif()
  foreach(probe up down)
    if(probe STREQUAL "up")
      set(order "low|high")
    else()
      set(order "high|low")
    endif()
    add_test(NAME layering.folders_${probe}
      COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR}/cmake/layer_probe/folders -DPREFIX=probe
        -DORDER=${order} -DNAME=probe -P "${_orvik_folder_check}")
  endforeach()
  set_tests_properties(layering.folders_up PROPERTIES WILL_FAIL TRUE)
endfunction()
orvik_folder_order_probes()
