#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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
  std::set<char> Local;  // letters that answer at once; the others may not answer
  std::vector<std::string> AskedOffThread;  // questions asked on another thread than Local's
  TGate Gate;
  std::vector<std::string> Asked;              // read it once the queries have returned
  std::vector<std::string>* Events = nullptr;  // "volumes" for each survey, when set

  TFakeVolumeService() = default;
  TFakeVolumeService(const TFakeVolumeService&) = delete;
  TFakeVolumeService& operator=(const TFakeVolumeService&) = delete;
  // A held query, abandoned, may still be inside or about to ask again: let it go and wait
  // until every abandoned call has ended.
  ~TFakeVolumeService() override {
    Gate.Open();
    WaitForAbandonedCalls();
  }

  uint32_t LettersInUse() override {
    if (Events != nullptr) Events->push_back("volumes");
    return Mask;
  }

  TRemovableMedia RemovableMedia(char letter) override {
    Ask(std::string("removable ") + letter);
    const auto it = Removable.find(letter);
    return it == Removable.end() ? TRemovableMedia::CannotTell : it->second;
  }

  bool MayNotAnswer(char letter) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (Local.count(letter) == 0) return true;
    local_thread_ = std::this_thread::get_id();
    return false;
  }

  bool Space(char letter, TDiskSpace& space) override {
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
      if (Local.count(question.back()) != 0 && std::this_thread::get_id() != local_thread_) {
        AskedOffThread.push_back(question);
      }
    }
    if (Held.count(question) != 0) Gate.Pass();
  }

  std::mutex mutex_;
  std::thread::id local_thread_;  // the survey's own, where MayNotAnswer was asked
};
