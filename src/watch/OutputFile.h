#pragma once

#include <string>
#include <string_view>

// Writes `text` to `path` so that a reader never sees a half-written file (node_exporter's
// textfile collector reads whenever it is scraped; a browser may be showing the page): a
// temporary file beside it, flushed, then renamed over `path`. Mode 0644: the collector and
// web servers run as other users. False with `error` set on any failure; `path` is unchanged.
bool WriteFileAtomically(const std::string& path, std::string_view text, std::string& error);
