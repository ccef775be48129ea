#pragma once

#include <string>
#include <string_view>

// The settings file of a program file: the program path cut at the last "." of its file name,
// with "ini" appended; a file name without "." gets ".ini" appended to the whole path. A dot
// in a folder name never counts (C:\my.tools\prog -> C:\my.tools\prog.ini). Both "\" and "/"
// separate folders. Empty for an empty path.
std::string SettingsPathFor(std::string_view program_path);
