#include <algorithm>
#include <charconv>
#include <map>
#include <vector>

#include "metrics/MountTable.h"

namespace {

constexpr std::string_view kNetworkFilesystems[] = {
    "nfs",         "nfs4",  "cifs",       "smb3",      "smbfs",      "ncpfs",
    "afs",         "ceph",  "9p",         "glusterfs", "fuse.sshfs", "fuse.glusterfs",
    "fuse.cephfs", "davfs", "fuse.rclone"};
constexpr std::string_view kImageFilesystems[] = {"squashfs", "erofs"};

bool Contains(const auto& list, std::string_view name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// mountinfo writes space, tab, newline and backslash in names as \ooo octal escapes.
std::string Unescape(std::string_view text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto is_octal = [&](size_t j) {
      return j < text.size() && text[j] >= '0' && text[j] <= '7';
    };
    if (text[i] == '\\' && is_octal(i + 1) && is_octal(i + 2) && is_octal(i + 3)) {
      result += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                  (text[i + 3] - '0'));
      i += 3;
    } else {
      result += text[i];
    }
  }
  return result;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while ((start = line.find_first_not_of(' ', start)) != std::string_view::npos) {
    const size_t end = std::min(line.find(' ', start), line.size());
    fields.push_back(line.substr(start, end - start));
    start = end;
  }
  return fields;
}

bool ParseDevice(std::string_view text, uint32_t& major, uint32_t& minor) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const char* end = text.data() + text.size();
  return std::from_chars(text.data(), text.data() + colon, major).ec == std::errc() &&
         std::from_chars(text.data() + colon + 1, end, minor).ptr == end;
}

struct TMount {
  TMountedVolume Volume;
  bool IsVolume = false;  // backed by a block device or a network share
};

// A block device's number is the same under every name the table may give it (/dev/sda1,
// /dev/disk/by-label/root, /dev/mapper/vg-home and /dev/dm-0). Network shares and filesystems
// such as btrfs have anonymous numbers (major 0) that can differ per mount: their source names
// them.
std::string DeviceKey(const TMountedVolume& volume) {
  if (volume.Major == 0) return "source " + volume.Source;
  return "number " + std::to_string(volume.Major) + ":" + std::to_string(volume.Minor);
}

// One mountinfo line: "36 35 98:0 /root /mnt/point options [optional...] - fstype source ...".
std::optional<TMount> ParseMount(std::string_view line) {
  const std::vector<std::string_view> fields = SplitFields(line);
  const auto separator = std::find(fields.begin(), fields.end(), "-");
  if (fields.size() < 6 || separator == fields.end() || fields.end() - separator < 3 ||
      separator - fields.begin() < 6) {
    return std::nullopt;
  }
  TMount mount;
  TMountedVolume& volume = mount.Volume;
  if (!ParseDevice(fields[2], volume.Major, volume.Minor)) return std::nullopt;
  const std::string_view type = separator[1];
  volume.Source = Unescape(separator[2]);
  volume.MountPath = Unescape(fields[4]);
  const bool block_device =
      volume.Source.starts_with("/dev/") && !Contains(kImageFilesystems, type);
  volume.NetworkShare = !block_device && Contains(kNetworkFilesystems, type);
  mount.IsVolume = block_device || volume.NetworkShare;
  volume.MayNotAnswer =
      volume.NetworkShare || type == "fuse" || type == "fuseblk" || type.starts_with("fuse.");
  return mount;
}

bool ShorterPath(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

TVolumeLetters AssignVolumeLetters(std::string_view mount_info) {
  // Later lines are later mounts: a path mounted over shows only its top mount.
  std::map<std::string, TMount> by_path;
  while (!mount_info.empty()) {
    const size_t end = std::min(mount_info.find('\n'), mount_info.size());
    if (auto mount = ParseMount(mount_info.substr(0, end))) {
      by_path[mount->Volume.MountPath] = *mount;
    }
    mount_info.remove_prefix(std::min(end + 1, mount_info.size()));
  }
  std::map<std::string, TMountedVolume> by_device;
  for (auto& [path, mount] : by_path) {
    if (!mount.IsVolume) continue;
    const TMountedVolume& volume = mount.Volume;
    auto [it, added] = by_device.try_emplace(DeviceKey(volume), volume);
    if (!added && ShorterPath(path, it->second.MountPath)) it->second = volume;
  }
  std::map<std::string, TMountedVolume> chosen;  // by mount path, ascending
  for (auto& [device, volume] : by_device) chosen.emplace(volume.MountPath, volume);

  TVolumeLetters letters;
  size_t next = 'D' - 'A';
  for (auto& [path, volume] : chosen) {
    if (path == "/") {
      letters['C' - 'A'] = volume;
    } else if (next < letters.size()) {
      letters[next++] = volume;
    }
  }
  return letters;
}
