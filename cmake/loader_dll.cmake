# The launcher's loader DLL, built here from dll/loader/ with the 32-bit mingw-w64 compiler and
# linked into the launcher byte for byte. The tests run a 64-bit build of the same sources under
# Wine (these machines can't execute 32-bit code) and read the 32-bit one's export table with
# the mingw objdump.
find_program(ORVIK_MINGW32_CC i686-w64-mingw32-gcc REQUIRED)
find_program(ORVIK_MINGW64_CC x86_64-w64-mingw32-gcc REQUIRED)

set(_loader_dir "${CMAKE_SOURCE_DIR}/dll/loader")
set(_loader_gen "${CMAKE_BINARY_DIR}/generated/loader")
set(_loader_sources "${_loader_dir}/loader.c" "${_loader_dir}/loader.def")
set(_mingw_flags -std=c11 -O2 -Wall -Wextra -Werror -static-libgcc -Wl,--no-insert-timestamp)

# orvik_loader_dll(<output> <compiler>)
function(orvik_loader_dll out cc)
  get_filename_component(dir "${out}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  add_custom_command(
    OUTPUT "${out}"
    # The exports are stdcall on i386: the .def file's plain names bind to the decorated ones.
    COMMAND "${cc}" ${_mingw_flags} -shared -s -Wl,--enable-stdcall-fixup -o "${out}"
      ${_loader_sources}
    DEPENDS ${_loader_sources}
    COMMENT "Building the loader DLL (${cc})"
    VERBATIM)
endfunction()

set(ORVIK_LOADER_DLL "${_loader_gen}/i686/XInput9_1_0.dll")
orvik_loader_dll("${ORVIK_LOADER_DLL}" "${ORVIK_MINGW32_CC}")

orvik_embed_file(orvik_core orvik_loader_dll "${ORVIK_LOADER_DLL}")

if(TARGET orvik_core_tests)
  find_program(ORVIK_MINGW32_OBJDUMP i686-w64-mingw32-objdump REQUIRED)
  set(_loader64 "${_loader_gen}/x86_64/XInput9_1_0.dll")
  orvik_loader_dll("${_loader64}" "${ORVIK_MINGW64_CC}")
  # The game's part (host), a DLL that does nothing under many names (probe), and the system's
  # XInput with an answer of its own (stand-in).
  set(_test_src "${CMAKE_SOURCE_DIR}/src/tests/mods")
  set(_host "${_loader_gen}/x86_64/loader_host.exe")
  set(_probe "${_loader_gen}/x86_64/probe.dll")
  set(_stand_in "${_loader_gen}/x86_64/system_xinput.dll")
  add_custom_command(
    OUTPUT "${_host}"
    COMMAND "${ORVIK_MINGW64_CC}" ${_mingw_flags} -municode -o "${_host}"
      "${_test_src}/loader_host.c"
    DEPENDS "${_test_src}/loader_host.c"
    COMMENT "Building the loader's test host"
    VERBATIM)
  add_custom_command(
    OUTPUT "${_probe}" "${_stand_in}"
    COMMAND "${ORVIK_MINGW64_CC}" ${_mingw_flags} -shared -o "${_probe}"
      "${_test_src}/loader_probe.c"
    COMMAND "${ORVIK_MINGW64_CC}" ${_mingw_flags} -shared -DWITH_GET_STATE -o "${_stand_in}"
      "${_test_src}/loader_probe.c"
    DEPENDS "${_test_src}/loader_probe.c"
    COMMENT "Building the loader's test DLLs"
    VERBATIM)
  add_custom_target(orvik_loader_files
    DEPENDS "${ORVIK_LOADER_DLL}" "${_loader64}" "${_host}" "${_probe}" "${_stand_in}")
  add_dependencies(orvik_core_tests orvik_loader_files)
  orvik_build_paths(orvik_core_tests
    ORVIK_LOADER_DLL "${ORVIK_LOADER_DLL}"
    ORVIK_LOADER_DLL64 "${_loader64}"
    ORVIK_LOADER_HOST "${_host}"
    ORVIK_LOADER_PROBE "${_probe}"
    ORVIK_LOADER_SYSTEM_STAND_IN "${_stand_in}"
    ORVIK_MINGW32_OBJDUMP "${ORVIK_MINGW32_OBJDUMP}")
endif()
