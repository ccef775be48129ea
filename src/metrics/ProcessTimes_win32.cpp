#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include "metrics/ProcessTimes.h"
#include "system/UniqueHandle_win32.h"

// A 64-bit build's structure; 32-bit Windows has 556 bytes.
static_assert(sizeof(PROCESSENTRY32W) == 568);

namespace {

constexpr DWORD kQueryAndReadAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;  // 0x0410

TFileTime ToFileTime(const FILETIME& time) { return {time.dwLowDateTime, time.dwHighDateTime}; }

class TWin32Process final : public TOpenedProcess {
 public:
  explicit TWin32Process(HANDLE handle) : process_(handle) {}

  bool GetProcessTimes(TProcessTimesRec& times) override {
    FILETIME creation, exit, kernel, user;
    if (!::GetProcessTimes(process_.Get(), &creation, &exit, &kernel, &user)) return false;
    times.KernelTime = ToFileTime(kernel);
    times.UserTime = ToFileTime(user);
    return true;
  }

 private:
  TUniqueHandle process_;
};

class TWin32ProcessTimes final : public TProcessTimes {
 public:
  bool ListProcessIds(std::vector<uint32_t>& ids) override {
    ids.clear();
    const TUniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.Valid()) return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
         more = Process32NextW(snapshot.Get(), &entry)) {
      ids.push_back(entry.th32ProcessID);
    }
    return true;
  }

  std::unique_ptr<TOpenedProcess> OpenProcess(uint32_t id) override {
    HANDLE process = ::OpenProcess(kQueryAndReadAccess, FALSE, id);
    if (process == nullptr) return nullptr;
    return std::make_unique<TWin32Process>(process);
  }

  bool GetSystemTimes(TSystemTimesRec& times) override {
    FILETIME idle, kernel, user;
    if (!::GetSystemTimes(&idle, &kernel, &user)) return false;
    times.KernelTime = ToFileTime(kernel);
    times.UserTime = ToFileTime(user);
    return true;
  }
};

}  // namespace

std::unique_ptr<TProcessTimes> MakeProcessTimes() { return std::make_unique<TWin32ProcessTimes>(); }
