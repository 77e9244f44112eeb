# The launcher's Wine pieces fixed at build time. The web-helper DLL it writes into its Wine
# prefix is built here from dll/web_helper/ with the 64-bit mingw-w64 compiler and linked into
# the launcher byte for byte with .incbin, so no built copy is ever committed.
find_program(ORVIK_MINGW64_CC x86_64-w64-mingw32-gcc REQUIRED)

set(_web_dir "${CMAKE_SOURCE_DIR}/dll/web_helper")
set(_web_gen "${CMAKE_BINARY_DIR}/generated/web_helper")
set(ORVIK_WEB_HELPER_DLL "${_web_gen}/userenv.dll")
file(MAKE_DIRECTORY "${_web_gen}")

add_custom_command(
  OUTPUT "${ORVIK_WEB_HELPER_DLL}"
  COMMAND "${ORVIK_MINGW64_CC}" -std=c11 -O2 -Wall -Wextra -Werror
    # mingw's NtCurrentTeb reads gs:0x30 through a zero-length array, which g++ 12 flags.
    -Wno-array-bounds
    -shared -static-libgcc -Wl,--no-insert-timestamp
    -o "${ORVIK_WEB_HELPER_DLL}" "${_web_dir}/userenv.c" "${_web_dir}/userenv.def"
  DEPENDS "${_web_dir}/userenv.c" "${_web_dir}/userenv.def"
  COMMENT "Building the web-helper DLL"
  VERBATIM)

orvik_embed_file(orvik_core orvik_web_helper "${ORVIK_WEB_HELPER_DLL}")

# The tests load the DLL for real under Wine from a small host program, and read its export
# table with the mingw objdump.
if(TARGET orvik_core_tests)
  find_program(ORVIK_MINGW64_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
  set(_host "${_web_gen}/web_helper_host.exe")
  set(_host_src "${CMAKE_SOURCE_DIR}/src/tests/launch/web_helper_host.c")
  add_custom_command(
    OUTPUT "${_host}"
    COMMAND "${ORVIK_MINGW64_CC}" -std=c11 -O2 -Wall -Wextra -Werror -Wno-array-bounds
      -municode -static-libgcc -Wl,--no-insert-timestamp -o "${_host}" "${_host_src}" -luserenv
    DEPENDS "${_host_src}"
    COMMENT "Building the web-helper test host"
    VERBATIM)
  # A stand-in for the Windows game, run under Wine to be seen in the process list.
  set(_game_host "${_web_gen}/wine_game_host.exe")
  set(_game_host_src "${CMAKE_SOURCE_DIR}/src/tests/platform/host/wine_game_host.c")
  add_custom_command(
    OUTPUT "${_game_host}"
    COMMAND "${ORVIK_MINGW64_CC}" -std=c11 -O2 -Wall -Wextra -Werror -static-libgcc
      -Wl,--no-insert-timestamp -o "${_game_host}" "${_game_host_src}"
    DEPENDS "${_game_host_src}"
    COMMENT "Building the Wine game test host"
    VERBATIM)
  add_custom_target(orvik_web_helper_files DEPENDS "${ORVIK_WEB_HELPER_DLL}" "${_host}"
                                                   "${_game_host}")
  add_dependencies(orvik_core_tests orvik_web_helper_files)
  orvik_build_paths(orvik_core_tests
    ORVIK_WEB_HELPER_DLL "${ORVIK_WEB_HELPER_DLL}"
    ORVIK_WEB_HELPER_HOST "${_host}"
    ORVIK_WINE_GAME_HOST "${_game_host}"
    ORVIK_MINGW64_OBJDUMP "${ORVIK_MINGW64_OBJDUMP}")
endif()

# The Wine archive the shipped program may download: only with its digest, never unchecked.
if(ORVIK_WINE_ARCHIVE_URL OR ORVIK_WINE_ARCHIVE_SHA256)
  if(NOT ORVIK_WINE_ARCHIVE_URL MATCHES "^https://" OR
     NOT ORVIK_WINE_ARCHIVE_SHA256 MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "ORVIK_WINE_ARCHIVE_URL needs an https address and "
                        "ORVIK_WINE_ARCHIVE_SHA256 its digest in lower-case hex")
  endif()
  string(LENGTH "${ORVIK_WINE_ARCHIVE_SHA256}" _digest_length)
  if(NOT _digest_length EQUAL 64)
    message(FATAL_ERROR "ORVIK_WINE_ARCHIVE_SHA256 must be 64 hex digits")
  endif()
  set_source_files_properties("${CMAKE_SOURCE_DIR}/src/launch/wine/distribution.cpp" PROPERTIES
    COMPILE_DEFINITIONS
    "ORVIK_WINE_ARCHIVE_URL=\"${ORVIK_WINE_ARCHIVE_URL}\";ORVIK_WINE_ARCHIVE_SHA256=\"${ORVIK_WINE_ARCHIVE_SHA256}\"")
endif()
