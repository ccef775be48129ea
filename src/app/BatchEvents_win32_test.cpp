#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/BatchEvents.h"

namespace {

// Event Viewer finds an entry's text in the exe's message table by its id: every kind must have
// one there, showing the line itself.
TEST(BatchEvents, EveryKindHasItsLineAsTheMessage) {
  for (const TBatchEvent& event :
       {kSettingsNotLoadedEvent, kNotSentEvent, kSettingsErrorEvent, kDeliveryFailedEvent,
        kSentInsecureEvent, kSentToFailoverEvent}) {
    SCOPED_TRACE(event.Id);
    const wchar_t* line = L"Error sending to 10.0.0.1:514";
    DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>(line)};
    wchar_t text[128] = {};
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr,
                       event.Id, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, 128,
                       reinterpret_cast<va_list*>(arguments));
    ASSERT_NE(length, 0u) << "no message " << event.Id << ": error " << GetLastError();
    EXPECT_EQ(std::wstring(text, length), std::wstring(line) + L"\r\n");
  }
}

}  // namespace
