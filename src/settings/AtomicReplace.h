#pragma once

#include <string>
#include <string_view>

#include "settings/FileSystem.h"

// Replaces the content of the file at `path` (created when missing) by `bytes` without ever
// truncating the live file: the text goes into a temporary file beside it, which is flushed,
// closed and then moved over it. A symbolic link at `path` stays a link and its target is
// replaced. A file that cannot be opened for writing fails the call before anything is
// written. False on any error, with the old file unchanged and no temporary file left.
bool ReplaceFileContents(TFileSystem& files, const std::string& path, std::string_view bytes);
