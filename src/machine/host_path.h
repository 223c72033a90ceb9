// File names as the programs keep them, UTF-8, and as the system takes them. On Windows the
// system names files in UTF-16 and its narrow calls know only the code page of the day, so
// every name goes to it through a std::filesystem::path made from UTF-8 and its wide calls;
// elsewhere the name is the bytes themselves.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace laia::platform {

// The system's name for the UTF-8 name `utf8`.
std::filesystem::path HostPath(std::string_view utf8);

// The UTF-8 name of `path`.
std::string Utf8Name(const std::filesystem::path& path);

// The folder of the running program (empty when the system does not say).
std::filesystem::path ProgramFolder();

// Whether `folder` holds anything named one of `names` (given in lower case) in any case, as
// DOS knows none: how the programs find a folder with the game's pictures. False for a folder
// that is missing or cannot be read.
bool HoldsAnyOf(const std::filesystem::path& folder, std::span<const std::string_view> names);

// The program's arguments in UTF-8: on Windows read again from the wide command line (the
// narrow argv has lost what the code page lacks), elsewhere argv as it is.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace laia::platform
