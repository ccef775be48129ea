#include "metrics/VolumeSurvey.h"

#include <gtest/gtest.h>

#include "Gate.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeVolumeService.h"
#include "Watchdog.h"

namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

TEST(VolumeSurvey, MeasuresEachLetterByItsDeviceAndSpace) {
  struct Case {
    const char* what;
    bool in_mask;
    TRemovableMedia removable;
    std::optional<TDiskSpace> space;  // nullopt: the space cannot be read
    TVolumeUsage expected;            // Letter filled in below
  };
  const TDiskSpace disk{931 * kGiB / 2, 100 * kGiB + kGiB / 4 * 3};  // 465.5, 100.75
  const Case cases[] = {
      {"fixed disk in whole GiB", true, TRemovableMedia::No, disk, {'?', true, 465, 100}},
      {"not in the mask", false, TRemovableMedia::No, disk, {}},
      {"removable media", true, TRemovableMedia::Yes, disk, {}},
      {"under 1 GiB", true, TRemovableMedia::No, TDiskSpace{kGiB - 1, kGiB / 2}, {'?', true, 0, 0}},
      {"fixed, space unreadable", true, TRemovableMedia::No, std::nullopt, {'?', true, 0, 0}},
      {"device cannot tell, space read",
       true,
       TRemovableMedia::CannotTell,
       disk,
       {'?', true, 465, 100}},
      {"device cannot tell, space unreadable", true, TRemovableMedia::CannotTell, std::nullopt, {}},
      {"free bytes are the total free",
       true,
       TRemovableMedia::No,
       TDiskSpace{10 * kGiB, 3 * kGiB},
       {'?', true, 10, 3}},
      {"absurd counts stay in range",
       true,
       TRemovableMedia::No,
       TDiskSpace{UINT64_MAX, UINT64_MAX},
       {'?', true, INT32_MAX, INT32_MAX}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (char letter : {'A', 'C', 'Z'}) {
      SCOPED_TRACE(std::string(1, letter));
      const int index = letter - 'A';
      TFakeVolumeService service;
      service.Mask = c.in_mask ? 1u << index : ~(1u << index);
      service.Removable[letter] = c.removable;
      if (c.space) service.Spaces[letter] = *c.space;

      const TVolumeTable table = SurveyVolumes(service, DeadlineIn(kVolumeQueryLimit));
      TVolumeUsage expected = c.expected;
      expected.Letter = letter;
      EXPECT_EQ(table[index], expected);
    }
  }
}

// The questions of each letter in the order asked; letters are measured at once, so their
// questions interleave in any order.
std::map<char, std::vector<std::string>> ByLetter(const std::vector<std::string>& asked) {
  std::map<char, std::vector<std::string>> by_letter;
  for (const std::string& question : asked) by_letter[question.back()].push_back(question);
  return by_letter;
}

TEST(VolumeSurvey, AsksOnlyForLettersInTheMask) {
  TFakeVolumeService service;
  service.Mask = (1u << 2) | (1u << 25) | 0xFC000000;  // C, Z, and bits past Z
  service.Removable['C'] = TRemovableMedia::No;
  service.Spaces['C'] = {};
  const TVolumeTable table = SurveyVolumes(service, DeadlineIn(kVolumeQueryLimit));
  EXPECT_EQ(ByLetter(service.Asked),
            (std::map<char, std::vector<std::string>>{{'C', {"removable C", "space C"}},
                                                      {'Z', {"removable Z", "space Z"}}}));
  for (int i = 0; i < kVolumeLetterCount; ++i) {
    EXPECT_EQ(table[i].Letter, 'A' + i);
    EXPECT_EQ(table[i].Valid, i == 2);
  }
}

// How much later than its limit a survey may end on a busy machine.
constexpr std::chrono::milliseconds kSlack{2500};

TEST(VolumeSurvey, ALetterWhoseQueriesDoNotAnswerInTimeIsLeftOutAndTheOthersMeasured) {
  struct Case {
    const char* what;
    TRemovableMedia device;  // E's device, when it answers
    const char* held;        // E's question that does not answer
  };
  const Case cases[] = {
      {"device query", TRemovableMedia::No, "removable E"},
      {"space query of a fixed volume", TRemovableMedia::No, "space E"},
      {"space query, the device cannot tell", TRemovableMedia::CannotTell, "space E"},
  };
  const std::chrono::milliseconds limit(500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeVolumeService service;
    service.Mask = (1u << 2) | (1u << 4) | (1u << 5);  // C, E, F
    for (const char letter : {'C', 'E', 'F'}) {
      service.Removable[letter] = letter == 'E' ? c.device : TRemovableMedia::No;
      service.Spaces[letter] = {100 * kGiB, 40 * kGiB};
    }
    service.Held = {c.held};

    const auto start = std::chrono::steady_clock::now();
    const TVolumeTable table = SurveyVolumes(service, DeadlineIn(limit));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, limit + kSlack);
    TVolumeTable expected = EmptyVolumeTable();
    expected['C' - 'A'] = {'C', true, 100, 40};
    expected['F' - 'A'] = {'F', true, 100, 40};
    EXPECT_EQ(table, expected);
  }
}

TEST(VolumeSurvey, LettersThatDoNotAnswerCostOneLimitTogether) {
  // One after another, twenty such letters would take twenty limits.
  const std::chrono::milliseconds limit(300);
  TFakeVolumeService service;
  for (char letter = 'D'; letter <= 'W'; ++letter) {
    service.Mask |= 1u << (letter - 'A');
    service.Removable[letter] = TRemovableMedia::No;
    service.Held.insert(std::string("space ") + letter);
  }
  const auto start = std::chrono::steady_clock::now();
  const TVolumeTable table = SurveyVolumes(service, DeadlineIn(limit));
  EXPECT_LT(std::chrono::steady_clock::now() - start, limit + kSlack);
  EXPECT_EQ(table, EmptyVolumeTable());
}

// Each Test press against a dead share would otherwise leave one more thread (on Linux also a
// child process and a pipe) waiting in it.
TEST(VolumeSurvey, ALetterWhoseQueriesStillRunIsNotAskedAgain) {
  TFakeVolumeService service;
  service.Mask = 1u << 3;  // D, a share whose server is gone
  service.Removable['D'] = TRemovableMedia::No;
  service.Spaces['D'] = {200 * kGiB, 50 * kGiB};
  service.Held = {"space D"};
  for (int press = 0; press < 20; ++press) {
    EXPECT_EQ(SurveyVolumes(service, DeadlineIn(std::chrono::milliseconds(5))), EmptyVolumeTable());
  }
  EXPECT_EQ(service.Gate.Held(), 1);
  EXPECT_EQ(std::count(service.Asked.begin(), service.Asked.end(), "space D"), 1);

  // The share answers at last; once that call has returned, the next survey asks anew.
  service.Gate.Open();
  ASSERT_TRUE(WaitForAbandonedCalls());
  EXPECT_EQ(SurveyVolumes(service, DeadlineIn(kVolumeQueryLimit))[3],
            (TVolumeUsage{'D', true, 200, 50}));
  EXPECT_EQ(std::count(service.Asked.begin(), service.Asked.end(), "space D"), 2);
}

TEST(VolumeSurvey, LettersThatHaveAnsweredCostNoWait) {
  // Twenty shares that answer at once, collected one after another against a limit hours
  // away: by the time each is collected it has answered, and the survey ends at once.
  auto service = std::make_shared<TFakeVolumeService>();
  TVolumeTable expected = EmptyVolumeTable();
  for (char letter = 'D'; letter <= 'W'; ++letter) {
    service->Mask |= 1u << (letter - 'A');
    service->Spaces[letter] = {100 * kGiB, 40 * kGiB};
    expected[letter - 'A'] = {letter, true, 100, 40};
  }
  const std::optional<TVolumeTable> table = ResultWithinSafetyLimit<TVolumeTable>(
      [service] { return SurveyVolumes(*service, DeadlineIn(kFarLimit)); });
  ASSERT_TRUE(table.has_value()) << "shares that had answered were waited for until the limit";
  EXPECT_EQ(*table, expected);
}

TEST(VolumeSurvey, EmptyMaskGivesTwentySixInvalidEntries) {
  TFakeVolumeService service;
  service.Spaces['C'] = {kGiB, kGiB};
  EXPECT_EQ(SurveyVolumes(service, DeadlineIn(kVolumeQueryLimit)), EmptyVolumeTable());
  EXPECT_TRUE(service.Asked.empty());
}

TEST(VolumeSurvey, LettersThatAnswerAtOnceAreMeasuredWithoutAThread) {
  TFakeVolumeService service;
  service.Mask = (1u << 2) | (1u << 3);  // C local, D a share
  service.Local = {'C'};
  service.Removable['C'] = TRemovableMedia::No;
  service.Spaces['C'] = {100 * kGiB, 5 * kGiB};
  service.Spaces['D'] = {200 * kGiB, 50 * kGiB};
  const TVolumeTable table = SurveyVolumes(service, DeadlineIn(kVolumeQueryLimit));
  EXPECT_EQ(table[2], (TVolumeUsage{'C', true, 100, 5}));
  EXPECT_EQ(table[3], (TVolumeUsage{'D', true, 200, 50}));
  EXPECT_TRUE(service.AskedOffThread.empty()) << service.AskedOffThread.front();
}

}  // namespace
