#include <windows.h>

#include <string>

#include "system/EventLog.h"
#include "system/WideText.h"

namespace {

constexpr wchar_t kEventSource[] = L"Vitalcaster";

WORD EventType(TEventLevel level) {
  switch (level) {
    case TEventLevel::Error:
      return EVENTLOG_ERROR_TYPE;
    case TEventLevel::Warning:
      return EVENTLOG_WARNING_TYPE;
    case TEventLevel::Information:
      break;
  }
  return EVENTLOG_INFORMATION_TYPE;
}

class TWin32EventLog final : public TEventLog {
 public:
  TWin32EventLog() = default;
  ~TWin32EventLog() override {
    if (source_ != nullptr) DeregisterEventSource(source_);
  }
  TWin32EventLog(const TWin32EventLog&) = delete;
  TWin32EventLog& operator=(const TWin32EventLog&) = delete;

  void Write(unsigned event_id, TEventLevel level, std::string_view utf8_text) override {
    // Opened at the first entry only: a run that writes none never reaches the log service.
    if (source_ == nullptr) source_ = RegisterEventSourceW(nullptr, kEventSource);
    if (source_ == nullptr) return;
    const std::wstring text = Utf8ToWide(utf8_text);
    const wchar_t* strings[] = {text.c_str()};
    ReportEventW(source_, EventType(level), 0, event_id, nullptr, 1, 0, strings, nullptr);
  }

 private:
  HANDLE source_ = nullptr;
};

}  // namespace

std::unique_ptr<TEventLog> MakeEventLog() { return std::make_unique<TWin32EventLog>(); }
