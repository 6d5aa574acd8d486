#pragma once
// The start form of the package stream's download wait object: at construction it takes a download
// of every file the default package has not cached yet, and keys or lists added later change nothing.
#include <string>

#include "Scripts/Oltrave/FileSystem/Downloader/KessaDwnloader.h"

namespace Vantor {

class KessaStartDwnloader : public KessaDwnloader {
 public:
  using KessaDwnloader::LoadAssetList;

  explicit KessaStartDwnloader(KessaStream& stream);

  void LoadAssetList(const std::string& sceneName) override { (void)sceneName; }
  void PreloadAsset(const std::string& key) override { (void)key; }
};

}  // namespace Vantor
