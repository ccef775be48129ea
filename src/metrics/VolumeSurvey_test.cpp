#include "metrics/VolumeSurvey.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

// Answers only for the exact paths it was given, and records every path asked for.
class TFakeVolumeService final : public IVolumeService {
 public:
  uint32_t Mask = 0;
  std::map<std::string, std::optional<uint8_t>> Removable;  // nullopt: leaves the buffer alone
  std::map<std::string, TDiskSpace> Spaces;
  std::vector<std::string> Asked;

  uint32_t GetLogicalDrives() override { return Mask; }

  bool ReadStorageDescriptor(const std::string& devicePath,
                             TStorageDescriptor& descriptor) override {
    Asked.push_back(devicePath);
    auto it = Removable.find(devicePath);
    if (it == Removable.end()) return false;
    if (it->second) descriptor.Bytes[TStorageDescriptor::kRemovableMediaOffset] = *it->second;
    return true;
  }

  bool GetDiskFreeSpace(const std::string& rootPath, TDiskSpace& space) override {
    Asked.push_back(rootPath);
    auto it = Spaces.find(rootPath);
    if (it == Spaces.end()) return false;
    space = it->second;
    return true;
  }
};

TEST(VolumeSurvey, MeasuresEachLetterByItsDescriptorAndSpace) {
  struct Case {
    const char* what;
    bool inMask;
    std::optional<std::optional<uint8_t>> removable;  // nullopt: the device cannot be queried
    std::optional<TDiskSpace> space;                  // nullopt: the space cannot be read
    TVolumeUsage expected;                            // Letter filled in below
  };
  const TDiskSpace disk{kGiB, 931 * kGiB / 2, 100 * kGiB + kGiB / 4 * 3};  // 465.5, 100.75
  const Case cases[] = {
      {"fixed disk in whole GiB", true, uint8_t{0}, disk, {'?', true, 465, 100}},
      {"not in the mask", false, uint8_t{0}, disk, {}},
      {"removable media", true, uint8_t{1}, disk, {}},
      {"other flag values are not removable", true, uint8_t{2}, disk, {'?', true, 465, 100}},
      {"short descriptor", true, std::optional<uint8_t>{}, disk, {'?', true, 465, 100}},
      {"under 1 GiB", true, uint8_t{0}, TDiskSpace{0, kGiB - 1, kGiB / 2}, {'?', true, 0, 0}},
      {"fixed, space unreadable", true, uint8_t{0}, std::nullopt, {'?', true, 0, 0}},
      {"device unqueryable, space read", true, std::nullopt, disk, {'?', true, 465, 100}},
      {"device unqueryable, space unreadable", true, std::nullopt, std::nullopt, {}},
      {"free bytes are the total, not the quota",
       true,
       uint8_t{0},
       TDiskSpace{0, 10 * kGiB, 3 * kGiB},
       {'?', true, 10, 3}},
      {"absurd counts stay in range",
       true,
       uint8_t{0},
       TDiskSpace{0, UINT64_MAX, UINT64_MAX},
       {'?', true, INT32_MAX, INT32_MAX}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (char letter : {'A', 'C', 'Z'}) {
      SCOPED_TRACE(std::string(1, letter));
      const int index = letter - 'A';
      const char lower = static_cast<char>(letter - 'A' + 'a');
      TFakeVolumeService service;
      service.Mask = c.inMask ? 1u << index : ~(1u << index);
      if (c.removable) service.Removable[std::string("\\\\.\\") + lower + ":"] = *c.removable;
      if (c.space) service.Spaces[std::string(1, letter) + ":"] = *c.space;

      const TVolumeTable table = SurveyVolumes(service);
      TVolumeUsage expected = c.expected;
      expected.Letter = letter;
      EXPECT_EQ(table[index], expected);
    }
  }
}

TEST(VolumeSurvey, AsksOnlyForLettersInTheMaskWithTheirPathCases) {
  TFakeVolumeService service;
  service.Mask = (1u << 2) | (1u << 25) | 0xFC000000;  // C, Z, and bits past Z
  service.Removable["\\\\.\\c:"] = 0;
  service.Spaces["C:"] = {};
  const TVolumeTable table = SurveyVolumes(service);
  EXPECT_EQ(service.Asked, (std::vector<std::string>{"\\\\.\\c:", "C:", "\\\\.\\z:", "Z:"}));
  for (int i = 0; i < kVolumeLetterCount; ++i) {
    EXPECT_EQ(table[i].Letter, 'A' + i);
    EXPECT_EQ(table[i].Valid, i == 2);
  }
}

TEST(VolumeSurvey, EmptyMaskGivesTwentySixInvalidEntries) {
  TFakeVolumeService service;
  service.Spaces["C:"] = {0, kGiB, kGiB};
  EXPECT_EQ(SurveyVolumes(service), EmptyVolumeTable());
  EXPECT_TRUE(service.Asked.empty());
}

TEST(QueryStorageDescriptor, ZeroesTheBufferAndUsesTheLowerCaseDevicePath) {
  TFakeVolumeService service;
  service.Removable["\\\\.\\d:"] = std::nullopt;  // answers without writing a byte
  TStorageDescriptor descriptor;
  descriptor.Bytes.fill(0xFF);
  for (char letter : {'D', 'd'}) {
    ASSERT_TRUE(QueryStorageDescriptor(service, letter, descriptor));
    EXPECT_EQ(descriptor.Bytes, TStorageDescriptor{}.Bytes);
  }
  EXPECT_FALSE(QueryStorageDescriptor(service, 'E', descriptor));
}

}  // namespace
