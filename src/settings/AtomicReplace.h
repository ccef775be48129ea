#pragma once

#include <string>
#include <string_view>

#include "settings/FileSystem.h"

// Replaces the content of the file at `path` (created when missing) by `bytes` without ever
// truncating the live file: the text goes into a temporary file beside it, which is flushed,
// closed and then moved over it. A symbolic link at `path` stays a link and its target is
// replaced. Only a regular file is ever replaced: anything else at `path` (a FIFO, a device,
// a folder), like a file that cannot be opened for writing, fails the call before anything is
// written. False on any error, with the old file unchanged and no temporary file left.
//
// When no temporary file can be made beside it (a folder closed to this user) but the file
// itself may be written, it is written in place as a direct write would, and true means that
// every byte was flushed to the device.
bool ReplaceFileContents(TFileSystem& files, const std::string& path, std::string_view bytes);
