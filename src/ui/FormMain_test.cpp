#include "ui/FormMain.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "FakePlatform.h"
#include "settings/SettingsStore.h"

namespace {

// A window without a toolkit: controls start as designed, radio buttons form one group.
class TFakeView final : public TFormView {
 public:
  struct TState {
    std::string Text;
    bool Checked = false;
    bool Enabled = true;
    bool operator==(const TState&) const = default;
  };

  TFakeView() {
    for (const TControlDesign& design : kFormDesign) {
      TState& state = At(design.Id);
      if (design.Kind == TControlKind::Edit) state.Text = design.Caption;
      state.Checked = (design.Flags & kChecked) != 0;
      state.Enabled = (design.Flags & kDisabled) == 0;
    }
  }

  std::string GetText(TControlId control) override { return At(control).Text; }
  // As a toolkit shows text: a byte that starts no whole UTF-8 character shows as U+FFFD.
  void SetText(TControlId control, std::string_view text) override {
    std::string shown;
    for (size_t i = 0; i < text.size();) {
      const auto lead = static_cast<unsigned char>(text[i]);
      const size_t length = lead < 0x80                   ? 1
                            : lead >= 0xC2 && lead < 0xE0 ? 2
                            : lead >= 0xE0 && lead < 0xF0 ? 3
                            : lead >= 0xF0 && lead < 0xF5 ? 4
                                                          : 0;
      bool whole = length > 0 && i + length <= text.size();
      for (size_t k = 1; whole && k < length; ++k) whole = (text[i + k] & 0xC0) == 0x80;
      shown += whole ? text.substr(i, length) : "\xEF\xBF\xBD";
      i += whole ? length : 1;
    }
    At(control).Text = shown;
  }
  bool GetChecked(TControlId control) override { return At(control).Checked; }
  void SetChecked(TControlId control, bool checked) override {
    if (checked && DesignOf(control).Kind == TControlKind::RadioButton) {
      At(TControlId::rbDiskStatsPct).Checked = false;
      At(TControlId::rbDiskStatsValue).Checked = false;
    }
    At(control).Checked = checked;
  }
  void SetEnabled(TControlId control, bool enabled) override { At(control).Enabled = enabled; }
  void SetCaption(std::string_view caption) override { Caption = caption; }
  void Close() override { ++Closes; }

  // A user's click on a check box: toggles it, then the form hears of it.
  void UserToggles(TfrmMain& form, TControlId control) {
    At(control).Checked = !At(control).Checked;
    form.Click(control);
  }

  TState& At(TControlId control) { return States[static_cast<size_t>(control)]; }

  std::array<TState, kControlCount> States;
  std::string Caption = kWindowCaption;
  int Closes = 0;
};

// The form over a fake machine: what it saves lands in the fake settings file, what it sends
// in the fake sockets.
class FormMainTest : public ::testing::Test {
 protected:
  static constexpr const char* kSettingsFile = "C:\\Tools\\prog.ini";  // beside the fake program

  // Makes `settings` what the settings file holds.
  void Store(const TSettings& settings) {
    ASSERT_TRUE(SaveSettings(settings, kSettingsFile, fake.Files, fake.CodePage));
  }

  // The settings file as LoadSettings reads it, and how many saves wrote it.
  TSettings Saved() {
    TSettings settings;
    EXPECT_TRUE(LoadSettings(settings, kSettingsFile, fake.Files, fake.CodePage));
    return settings;
  }
  int Saves() const { return fake.Files.TempFilesCreated; }

  TFakePlatform fake;
  TFakeView View;
  TfrmMain Form{View, fake.Platform()};
};

TSettings MakeSettings(bool diskStats, bool diskPct, int32_t threshold) {
  TSettings settings{};
  settings.SyslogServerIp = "[::1]";
  settings.SyslogServerPort = "5514";
  settings.BsdFormat = true;
  settings.SendCpuPct = false;
  settings.SendDiskStats = diskStats;
  settings.SendDiskPct = diskPct;
  settings.SendSpaceAlert = true;
  settings.MinFreeSpacePct = threshold;
  return settings;
}

TEST_F(FormMainTest, NoSettingsFileKeepsTheDesignedControls) {
  TFakeView designed;
  Form.FormShow();
  for (const TControlDesign& design : kFormDesign) {
    SCOPED_TRACE(design.Name);
    EXPECT_EQ(View.At(design.Id), designed.At(design.Id));
  }
  EXPECT_FALSE(View.At(TControlId::rbDiskStatsPct).Enabled);
  EXPECT_EQ(View.Caption, "Vitalcaster 1.0");

  Form.btSaveClick();
  TSettings expected{};
  expected.SyslogServerIp = "127.0.0.1";
  expected.SyslogServerPort = "514";
  expected.SendDiskPct = true;
  expected.MinFreeSpacePct = 10;
  ASSERT_EQ(Saves(), 1);
  EXPECT_EQ(Saved(), expected);
}

TEST_F(FormMainTest, ShowsStoredSettingsWithRadioEnablingAndThresholdRule) {
  struct Case {
    bool DiskStats, DiskPct;
    int32_t Threshold;
    const char* ShownThreshold;
  };
  const Case cases[] = {
      {true, false, 1, "1"},    {true, true, 98, "98"},  {false, false, 0, "10"},
      {false, true, 99, "10"},  {true, false, -5, "10"}, {true, true, 10, "10"},
      {false, false, 50, "50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "disk " << c.DiskStats << " pct " << c.DiskPct << " threshold " << c.Threshold);
    TFakeView view;
    TfrmMain form(view, fake.Platform());
    Store(MakeSettings(c.DiskStats, c.DiskPct, c.Threshold));
    form.FormShow();
    EXPECT_EQ(view.GetText(TControlId::edSyslogServerIp), "[::1]");
    EXPECT_EQ(view.GetText(TControlId::edSyslogServerPort), "5514");
    EXPECT_TRUE(view.GetChecked(TControlId::cbBsdFormat));
    EXPECT_FALSE(view.GetChecked(TControlId::cbSendCpuStats));
    EXPECT_EQ(view.GetChecked(TControlId::cbSendDiskStats), c.DiskStats);
    EXPECT_EQ(view.GetChecked(TControlId::rbDiskStatsPct), c.DiskPct);
    EXPECT_EQ(view.GetChecked(TControlId::rbDiskStatsValue), !c.DiskPct);
    EXPECT_EQ(view.At(TControlId::rbDiskStatsPct).Enabled, c.DiskStats);
    EXPECT_EQ(view.At(TControlId::rbDiskStatsValue).Enabled, c.DiskStats);
    EXPECT_TRUE(view.GetChecked(TControlId::cbFreeSpaceAlert));
    EXPECT_TRUE(view.At(TControlId::cbFreeSpaceAlert).Enabled);
    EXPECT_TRUE(view.At(TControlId::edFreeSpaceAlert).Enabled);
    EXPECT_EQ(view.GetText(TControlId::edFreeSpaceAlert), c.ShownThreshold);
  }
}

TEST_F(FormMainTest, StoredSettingsInRangeSaveBackUnchanged) {
  for (const TSettings& stored : {MakeSettings(true, false, 1), MakeSettings(false, true, 98)}) {
    SCOPED_TRACE(stored.MinFreeSpacePct);
    TFakeView view;
    TfrmMain form(view, fake.Platform());
    Store(stored);
    const int saves = Saves();
    form.FormShow();
    form.btSaveClick();
    ASSERT_EQ(Saves(), saves + 1);
    EXPECT_EQ(Saved(), stored);
  }
}

TEST_F(FormMainTest, ThresholdTextIsTrimmedAndReadAsIntegerText) {
  struct Case {
    const char* Text;
    int32_t Saved;
  };
  const Case cases[] = {
      {" 25 ", 25}, {"25%", 10}, {"$19", 25},  {"", 10},    {"\t25\r\n", 25},
      {"0", 0},     {"-5", -5},  {"150", 150}, {"abc", 10}, {"0x10", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "text \"" << c.Text << "\"");
    const int saves = Saves();
    View.SetText(TControlId::edFreeSpaceAlert, c.Text);
    Form.btSaveClick();
    ASSERT_EQ(Saves(), saves + 1);
    EXPECT_EQ(Saved().MinFreeSpacePct, c.Saved);
  }
}

TEST_F(FormMainTest, TestSendsWhatTheControlsShowAndSavesNothing) {
  Store(MakeSettings(true, true, 20));
  const std::string stored = fake.Files.Files["C:\\Tools\\prog.ini"];
  fake.Volumes.Mask = 1u << 2;
  fake.Volumes.Removable['C'] = TRemovableMedia::No;
  fake.Volumes.Spaces['C'] = {uint64_t{100} << 30, uint64_t{5} << 30};  // 5 % free
  Form.FormShow();
  View.SetText(TControlId::edSyslogServerIp, "127.0.0.2");
  View.UserToggles(Form, TControlId::cbSendCpuStats);
  View.SetChecked(TControlId::rbDiskStatsValue, true);
  View.SetText(TControlId::edFreeSpaceAlert, " 7 ");
  Form.Click(TControlId::btTest);

  // BSD form, the CPU load, volumes in GB and the alert at 7 %, to 127.0.0.2 port 5514.
  const std::string datagram =
      "<161>Dec 14 08:28:46 PC01 vitalcaster:"
      "{\"cpuLoad\":\"0.00%\",\"drv_C\":\"5/100\",\"alert\":\"Low disk space\"}";
  ASSERT_EQ(fake.Sockets.Sent, std::vector<std::string>{datagram});
  EXPECT_EQ(fake.Sockets.SentTo[0], (TSendTarget{false, 5514, {127, 0, 0, 2}}));
  EXPECT_EQ(fake.MessageBox.Boxes, std::vector<std::string>{"Sent to 127.0.0.2:5514|" + datagram});
  EXPECT_EQ(fake.Files.Files["C:\\Tools\\prog.ini"], stored);
}

// The transport keys have no controls: Test sends the way they say, Save writes them back as
// the file held them, and a file without them gets none.
TEST_F(FormMainTest, TransportKeysAreUsedByTestAndKeptBySave) {
  const std::string path = "C:\\Tools\\prog.ini";
  fake.Files.Files[path] =
      "[Config]\r\nSyslogServerIp=127.0.0.1\r\nTransport=tls\r\nTlsServerName=logs.example\r\n"
      "TlsPinSha256=\r\nTlsInsecure=0\r\nMinFreeSpacePct=10\r\n";
  Form.FormShow();
  Form.btTestClick();
  EXPECT_TRUE(fake.Sockets.Sent.empty());
  ASSERT_EQ(fake.Tls.Policies.size(), 1u);
  EXPECT_EQ(fake.Tls.Policies[0].ServerName, "logs.example");
  ASSERT_EQ(fake.Streams.Connections.size(), 1u);
  EXPECT_EQ(fake.Streams.Connections[0].Target.Port, 6514);

  View.SetText(TControlId::edSyslogServerPort, "16514");
  Form.btSaveClick();
  EXPECT_EQ(
      fake.Files.Files[path],
      "[Config]\r\nSyslogServerIp=127.0.0.1\r\nTransport=tls\r\nTlsServerName=logs.example\r\n"
      "TlsPinSha256=\r\nTlsInsecure=0\r\nMinFreeSpacePct=10\r\nSYSLOGSERVERPORT=16514\r\n"
      "BSDFORMAT=0\r\nSENDCPUPCT=0\r\nSENDDISKSTATS=0\r\nSENDDISKPCT=0\r\n"
      "SENDSPACEALERT=0\r\n");
}

TEST_F(FormMainTest, AnUneditedBoxGivesBackTheStoredBytes) {
  TSettings stored = MakeSettings(true, true, 20);
  stored.SyslogServerIp = "ab\xE9";  // Latin-1 bytes in a file read under a UTF-8 locale
  stored.SyslogServerPort = "\xFF";
  Store(stored);
  Form.FormShow();
  ASSERT_EQ(View.GetText(TControlId::edSyslogServerIp), "ab\xEF\xBF\xBD");

  Form.btSaveClick();
  EXPECT_EQ(Saved(), stored);
  Form.btTestClick();  // the lookup is for the stored name
  ASSERT_FALSE(fake.Dns.Asked.empty());
  EXPECT_EQ(fake.Dns.Asked.front().first, "ab\xE9");

  View.SetText(TControlId::edSyslogServerIp, "abc");  // edited: what the box shows
  Form.btSaveClick();
  TSettings edited = stored;
  edited.SyslogServerIp = "abc";
  EXPECT_EQ(Saved(), edited);
}

TEST(FormMainBounds, TestWithAShareAndANameServerThatDoNotAnswerEndsAtTheLimits) {
  TFakePlatform fake;
  fake.Limits = {std::chrono::milliseconds(300), std::chrono::milliseconds(300)};
  fake.Volumes.Mask = 1u << 3;  // D, a share that would answer only when let go
  fake.Volumes.Removable['D'] = TRemovableMedia::No;
  fake.Volumes.Spaces['D'] = {uint64_t{100} << 30, uint64_t{5} << 30};
  fake.Volumes.Held = {"space D"};
  fake.Dns.Answer("syslog.example", {THostAddress::kIPv4, {127, 0, 0, 9}});
  fake.Dns.Held = {{"syslog.example", kDnsTypeA}};
  TFakeView view;
  TfrmMain form{view, fake.Platform()};
  form.FormShow();
  view.SetText(TControlId::edSyslogServerIp, "syslog.example");
  view.UserToggles(form, TControlId::cbSendDiskStats);

  const auto start = std::chrono::steady_clock::now();
  form.Click(TControlId::btTest);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600 + 2500));
  EXPECT_TRUE(fake.Sockets.Sent.empty());
  EXPECT_EQ(fake.MessageBox.Boxes,
            std::vector<std::string>{"Error sending to syslog.example:514|SendTo error [4242]"});
}

// The store only says whether the file was written; the window shows the error.
TEST_F(FormMainTest, SaveShowsTheErrorBoxOnlyWhenTheFileWasNotWritten) {
  Store(MakeSettings(true, true, 20));
  const std::string stored = fake.Files.Files[kSettingsFile];
  Form.FormShow();
  View.SetText(TControlId::edSyslogServerIp, "10.0.0.1");
  fake.Files.FlushFails = true;
  Form.btSaveClick();
  EXPECT_EQ(fake.MessageBox.Boxes, std::vector<std::string>{"Error!|Error saving settings"});
  EXPECT_EQ(fake.Files.Files[kSettingsFile], stored);

  fake.Files.FlushFails = false;
  Form.btSaveClick();
  EXPECT_EQ(fake.MessageBox.Boxes.size(), 1u);  // no box for a save that worked
  EXPECT_EQ(Saved().SyslogServerIp, "10.0.0.1");
}

TEST_F(FormMainTest, EitherCheckBoxClickFollowsTheVolumesCheckBox) {
  View.UserToggles(Form, TControlId::cbSendDiskStats);
  EXPECT_TRUE(View.At(TControlId::rbDiskStatsPct).Enabled);
  EXPECT_TRUE(View.At(TControlId::rbDiskStatsValue).Enabled);

  View.At(TControlId::cbSendDiskStats).Checked = false;  // not announced
  View.UserToggles(Form, TControlId::cbFreeSpaceAlert);
  EXPECT_FALSE(View.At(TControlId::rbDiskStatsPct).Enabled);
  EXPECT_FALSE(View.At(TControlId::rbDiskStatsValue).Enabled);
  EXPECT_TRUE(View.At(TControlId::edFreeSpaceAlert).Enabled);
}

TEST_F(FormMainTest, ButtonsReachTheirHandlersAndOtherClicksNothing) {
  for (TControlId other : {TControlId::edSyslogServerIp, TControlId::cbBsdFormat,
                           TControlId::rbDiskStatsPct, TControlId::Label4}) {
    Form.Click(other);
  }
  EXPECT_EQ(View.Closes, 0);
  EXPECT_EQ(Saves(), 0);
  EXPECT_TRUE(fake.Sockets.Sent.empty());

  Form.Click(TControlId::btSave);
  Form.Click(TControlId::btClose);
  EXPECT_EQ(Saves(), 1);
  EXPECT_TRUE(fake.Sockets.Sent.empty());
  EXPECT_EQ(View.Closes, 1);
}

TEST_F(FormMainTest, TimerShowsTheLoadWithTheLocaleSeparator) {
  struct Case {
    double Load;
    const char* Separator;
    const char* Caption;
  };
  const Case cases[] = {
      {7.25, ".", "Vitalcaster 1.0 (CPU: 7.25%)"},
      {7.25, ",", "Vitalcaster 1.0 (CPU: 7,25%)"},
      {0, ".", "Vitalcaster 1.0 (CPU: 0.00%)"},
      {100, ",", "Vitalcaster 1.0 (CPU: 100,00%)"},
      {33.333, ".", "Vitalcaster 1.0 (CPU: 33.33%)"},
      {101.49, ".", "Vitalcaster 1.0 (CPU: 100.00%)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    fake.System.Separator = c.Separator;
    // One process's share of the system time since the previous tick is the load.
    fake.ProcessTimes.SystemKernel += 1'000'000;
    fake.ProcessTimes.Processes[7].Kernel += static_cast<uint64_t>(c.Load * 10'000);
    Form.Timer1Timer();
    EXPECT_EQ(View.Caption, c.Caption);
  }
}

}  // namespace
