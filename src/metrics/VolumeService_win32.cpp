#include "metrics/VolumeService_win32.h"

#include <windows.h>
// After windows.h, which it needs.
#include <winioctl.h>

#include <cstddef>

#include "system/UniqueHandle_win32.h"

static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, RemovableMedia) ==
              TStorageDescriptor::kRemovableMediaOffset);

namespace {

// Keeps the system from showing a critical-error box (an empty drive, say) while a device is
// opened and queried, and puts the previous mode back however the query ends. The mode is the
// calling thread's: the survey queries several drives at once, each on a thread of its own, and
// a process-wide mode set and put back by each of them could end up left set, or cleared under
// a query still running.
class TCriticalErrorsFail {
 public:
  TCriticalErrorsFail() { SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_); }
  TCriticalErrorsFail(const TCriticalErrorsFail&) = delete;
  TCriticalErrorsFail& operator=(const TCriticalErrorsFail&) = delete;
  ~TCriticalErrorsFail() { SetThreadErrorMode(previous_, nullptr); }

 private:
  DWORD previous_ = 0;
};

char UpperCase(char letter) {
  return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

// Reads the descriptor of the storage device behind `letter` into a zeroed buffer. False when
// the device cannot be opened or queried.
bool QueryStorageDescriptor(char letter, TStorageDescriptor& descriptor) {
  const TCriticalErrorsFail error_mode;
  descriptor = TStorageDescriptor{};
  const TUniqueHandle device(CreateFileW(DevicePathOf(letter).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         0, nullptr));
  if (!device.Valid()) return false;
  STORAGE_PROPERTY_QUERY query = {};  // StorageDeviceProperty, PropertyStandardQuery
  static_assert(sizeof(query) == 12);
  DWORD returned = 0;
  return DeviceIoControl(device.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query),
                         descriptor.Bytes.data(), static_cast<DWORD>(descriptor.Bytes.size()),
                         &returned, nullptr) != FALSE;
}

class TWin32VolumeService final : public TVolumeService {
 public:
  uint32_t LettersInUse() override { return GetLogicalDrives(); }

  TRemovableMedia RemovableMedia(char letter) override {
    TStorageDescriptor descriptor;
    if (!QueryStorageDescriptor(letter, descriptor)) return TRemovableMedia::CannotTell;
    return descriptor.RemovableMedia();
  }

  // Reached for a drive whose kind could not be told too: an empty card reader slot would
  // otherwise ask for a disk in a box that nobody sees in a scheduled run.
  bool Space(char letter, TDiskSpace& space) override {
    const TCriticalErrorsFail error_mode;
    ULARGE_INTEGER available, total, total_free;
    if (!GetDiskFreeSpaceExW(RootPathOf(letter).c_str(), &available, &total, &total_free)) {
      return false;
    }
    space.TotalBytes = total.QuadPart;
    space.TotalFreeBytes = total_free.QuadPart;  // the volume's, not what a quota leaves
    return true;
  }

  // A network drive waits on its server; a drive of unknown kind may too. Local drives answer
  // from their own driver.
  bool MayNotAnswer(char letter) override {
    const UINT type = GetDriveTypeW((RootPathOf(letter) + L"\\").c_str());
    return type == DRIVE_REMOTE || type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR;
  }
};

}  // namespace

std::wstring DevicePathOf(char letter) {
  const wchar_t lower = static_cast<wchar_t>(UpperCase(letter) - 'A' + 'a');
  return std::wstring(L"\\\\.\\") + lower + L":";
}

std::wstring RootPathOf(char letter) {
  return std::wstring(1, static_cast<wchar_t>(UpperCase(letter))) + L":";
}

std::unique_ptr<TVolumeService> MakeVolumeService() {
  return std::make_unique<TWin32VolumeService>();
}
