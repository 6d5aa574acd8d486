#pragma once
// A text asset: raw bytes that are usually UTF-8 text (configuration, tables, code images).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

class TextAsset final : public Asset {
  ENGINE_TYPE(TextAsset, Asset)

 public:
  TextAsset(std::string name, std::string bytes) : Asset(std::move(name)), data_(std::move(bytes)) {}
  std::string_view text() const { return data_; }
  std::vector<uint8_t> bytes() const { return {data_.begin(), data_.end()}; }
  size_t size() const { return data_.size(); }

 private:
  std::string data_;
};

}  // namespace engine
