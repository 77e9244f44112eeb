#pragma once

#include <filesystem>
#include <string>

namespace orvik::launch {

// Wine's DLL-override value ("xinput1_3=n,b;xinput9_1_0=n,b") that makes Wine load the XInput
// DLLs of a game folder before its own. Empty when there are none or the folder can't be
// listed.
std::string dll_overrides(const std::filesystem::path& game_folder);

}  // namespace orvik::launch
