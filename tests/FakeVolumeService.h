#pragma once

#include <map>
#include <string>
#include <vector>

#include "metrics/VolumeService.h"

// Volumes by drive letter; records every question in order ("removable C", "space C").
class TFakeVolumeService final : public TVolumeService {
 public:
  uint32_t Mask = 0;
  std::map<char, TRemovableMedia> Removable;  // missing: CannotTell
  std::map<char, TDiskSpace> Spaces;          // missing: the space cannot be read
  std::vector<std::string> Asked;
  std::vector<std::string>* Events = nullptr;  // "volumes" for each survey, when set

  uint32_t LettersInUse() override {
    if (Events != nullptr) Events->push_back("volumes");
    return Mask;
  }

  TRemovableMedia RemovableMedia(char letter) override {
    Asked.push_back(std::string("removable ") + letter);
    const auto it = Removable.find(letter);
    return it == Removable.end() ? TRemovableMedia::CannotTell : it->second;
  }

  bool Space(char letter, TDiskSpace& space) override {
    Asked.push_back(std::string("space ") + letter);
    const auto it = Spaces.find(letter);
    if (it == Spaces.end()) return false;
    space = it->second;
    return true;
  }
};
