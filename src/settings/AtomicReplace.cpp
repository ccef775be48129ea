#include "settings/AtomicReplace.h"

#include <memory>

namespace {

bool WriteInPlace(TFileSystem& files, const std::string& target, std::string_view bytes) {
  const std::unique_ptr<TNewFile> file = files.OpenInPlace(target);
  return file && file->Write(bytes) && file->FlushAndClose();
}

}  // namespace

bool ReplaceFileContents(TFileSystem& files, const std::string& path, std::string_view bytes) {
  const std::string target = files.ResolveLinks(path);
  if (target.empty()) return false;
  const TWriteAccess access = files.CheckWritable(target);
  if (access == TWriteAccess::Refused) return false;
  bool write_in_place = false;
  std::unique_ptr<TNewFile> temp = files.CreateTempBeside(target, write_in_place);
  // Only where a direct write would have been allowed: written in place, a failure part-way
  // (a full disk) would leave half a file.
  if (!temp) {
    return write_in_place && access == TWriteAccess::Writable && WriteInPlace(files, target, bytes);
  }
  const std::string temp_path = temp->Path();
  const bool written = temp->Write(bytes) && temp->FlushAndClose();
  temp.reset();
  if (written && files.MoveIntoPlace(temp_path, target)) return true;
  files.Remove(temp_path);
  return false;
}
