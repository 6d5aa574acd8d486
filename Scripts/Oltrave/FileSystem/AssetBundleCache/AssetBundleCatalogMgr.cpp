#include "Scripts/Oltrave/FileSystem/AssetBundleCache/AssetBundleCatalogMgr.h"

namespace Vantor {

AssetBundleCatalogMgr::~AssetBundleCatalogMgr() {
  for (const auto& info : mInfoList) {
    info->catalog = nullptr;
    info->depList.clear();
    info->releaseDepList.clear();
  }
}

void AssetBundleCatalogMgr::AddInfo(std::shared_ptr<AssetBundleFileInfo> info) {
  info->catalog = this;
  mInfoList.push_back(std::move(info));
}

}  // namespace Vantor
