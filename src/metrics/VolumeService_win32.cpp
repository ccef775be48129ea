#include <windows.h>
// After windows.h, which it needs.
#include <winioctl.h>

#include "metrics/UniqueHandle_win32.h"
#include "metrics/VolumeService.h"

#include <cstddef>

static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, RemovableMedia) ==
              TStorageDescriptor::kRemovableMediaOffset);

namespace {

std::wstring Widen(const std::string& utf8) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
  }
  return wide;
}

// Keeps the system from showing a critical-error box (an empty drive, say) while a device is
// opened and queried, and puts the previous mode back however the query ends.
class TCriticalErrorsFail {
 public:
  TCriticalErrorsFail() : Previous(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
  TCriticalErrorsFail(const TCriticalErrorsFail&) = delete;
  TCriticalErrorsFail& operator=(const TCriticalErrorsFail&) = delete;
  ~TCriticalErrorsFail() { SetErrorMode(Previous); }

 private:
  UINT Previous;
};

class TWin32VolumeService final : public IVolumeService {
 public:
  uint32_t GetLogicalDrives() override { return ::GetLogicalDrives(); }

  bool ReadStorageDescriptor(const std::string& devicePath,
                             TStorageDescriptor& descriptor) override {
    const TCriticalErrorsFail errorMode;
    const TUniqueHandle device(CreateFileW(Widen(devicePath).c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    if (device.Get() == INVALID_HANDLE_VALUE) return false;
    STORAGE_PROPERTY_QUERY query = {};  // StorageDeviceProperty, PropertyStandardQuery
    static_assert(sizeof(query) == 12);
    DWORD returned = 0;
    return DeviceIoControl(device.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query),
                           descriptor.Bytes.data(), static_cast<DWORD>(descriptor.Bytes.size()),
                           &returned, nullptr) != FALSE;
  }

  bool GetDiskFreeSpace(const std::string& rootPath, TDiskSpace& space) override {
    ULARGE_INTEGER available, total, totalFree;
    if (!GetDiskFreeSpaceExW(Widen(rootPath).c_str(), &available, &total, &totalFree)) {
      return false;
    }
    space.FreeBytesAvailable = available.QuadPart;
    space.TotalBytes = total.QuadPart;
    space.TotalFreeBytes = totalFree.QuadPart;
    return true;
  }
};

}  // namespace

std::unique_ptr<IVolumeService> CreateSystemVolumeService() {
  return std::make_unique<TWin32VolumeService>();
}
