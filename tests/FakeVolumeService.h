#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Gate.h"
#include "metrics/VolumeService.h"

// Volumes by drive letter; records every question ("removable C", "space C"). Queries may come
// from several threads at once: each letter's in order, the letters in any order. A question
// in Held waits at Gate until the test opens it (a volume that does not answer), then is
// answered as usual.
class TFakeVolumeService final : public TVolumeService {
 public:
  uint32_t Mask = 0;
  std::map<char, TRemovableMedia> Removable;  // missing: CannotTell
  std::map<char, TDiskSpace> Spaces;          // missing: the space cannot be read
  std::set<std::string> Held;                 // questions that wait at Gate
  TGate Gate;
  std::vector<std::string> Asked;              // read it once the queries have returned
  std::vector<std::string>* Events = nullptr;  // "volumes" for each survey, when set

  TFakeVolumeService() = default;
  TFakeVolumeService(const TFakeVolumeService&) = delete;
  TFakeVolumeService& operator=(const TFakeVolumeService&) = delete;
  // A held query may still be inside: let it go and wait until it has left.
  ~TFakeVolumeService() override {
    Gate.Open();
    inside_.WaitUntilNone();
  }

  uint32_t LettersInUse() override {
    if (Events != nullptr) Events->push_back("volumes");
    return Mask;
  }

  TRemovableMedia RemovableMedia(char letter) override {
    const TCallsInside::TScope scope(inside_);
    Ask(std::string("removable ") + letter);
    const auto it = Removable.find(letter);
    return it == Removable.end() ? TRemovableMedia::CannotTell : it->second;
  }

  bool Space(char letter, TDiskSpace& space) override {
    const TCallsInside::TScope scope(inside_);
    Ask(std::string("space ") + letter);
    const auto it = Spaces.find(letter);
    if (it == Spaces.end()) return false;
    space = it->second;
    return true;
  }

 private:
  void Ask(const std::string& question) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      Asked.push_back(question);
    }
    if (Held.count(question) != 0) Gate.Pass();
  }

  std::mutex mutex_;
  TCallsInside inside_;
};
