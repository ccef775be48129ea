#pragma once

#include <string>
#include <string_view>

// Where a command's text goes, piece by piece, so that no command needs its whole output in
// memory: standard output (main.cpp), the file of --out (TOutputFile), a string (TStringOut).
class TTextOut {
 public:
  virtual ~TTextOut() = default;
  virtual void Write(std::string_view text) = 0;
};

class TStringOut final : public TTextOut {
 public:
  void Write(std::string_view text) override { Text += text; }
  std::string Text;
};

// A file written so that a reader never sees it half-written (node_exporter's textfile
// collector reads whenever it is scraped; a browser may be showing the page): a temporary file
// beside it, flushed, then renamed over the path. Mode 0644: the collector and web servers run
// as other users. Only a regular file or a new one is ever written: a FIFO, a device, a socket
// or a folder at the path (also behind a symbolic link) is refused, and nothing is replaced.
// A symbolic link to a regular file stays a link; its target is replaced.
class TOutputFile final : public TTextOut {
 public:
  TOutputFile() = default;
  ~TOutputFile() override;  // removes the temporary file unless committed
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // False with `error` set (one line, naming the path) when the path is no place to write.
  bool Open(const std::string& path, std::string& error);
  void Write(std::string_view text) override;
  // Flushes and puts the file in place; false with `error` set on any failure (the path is then
  // unchanged).
  bool Commit(std::string& error);

 private:
  bool Flush();
  void WriteOut(std::string_view text);  // to the file, unless a write failed before

  std::string path_;       // what is replaced: the path, or the target of its link
  std::string temporary_;  // the file being written
  int fd_ = -1;
  std::string buffer_;
  int error_ = 0;  // the first errno of a failed write
};

// Writes `text` to `path` as TOutputFile does. False with `error` set on any failure.
bool WriteFileAtomically(const std::string& path, std::string_view text, std::string& error);
