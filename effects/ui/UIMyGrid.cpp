/*
 * Orders a grid's children by a number parsed from their names. Sort first warns about the
 * children without one, then sorts with SortByObjectName; both steps go through NumberOf, so the
 * warning and the order agree on what counts as numbered. The component and its grid fields are
 * registered during static initialisation.
 */
#include "effects/ui/UIMyGrid.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "engine/core/SceneObject.h"
#include "engine/io/Log.h"
#include "engine/ui/WidgetFields.h"

namespace Common::UITool {
namespace {

constexpr std::string_view kMarker = "gunBet";

std::string WithoutMarker(std::string name) {
  // The search resumes where the last marker was cut, so a marker formed by the joined ends stays:
  // "gungunBetBet" leaves "gunBet", which is not a number.
  for (size_t at = name.find(kMarker); at != std::string::npos; at = name.find(kMarker, at)) name.erase(at, kMarker.size());
  return name;
}

// A whole decimal number with optional surrounding blanks and sign, as the game's data writes them.
std::optional<int> WholeNumber(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // std::from_chars takes a minus but no plus, so one plus is dropped here; "+-5" keeps its plus
  // and is rejected.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping before the end rejects "12a", and a value outside int comes back as an error.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<int> NumberOf(const engine::Transform& t) { return WholeNumber(WithoutMarker(t.sceneObject().name())); }

}  // namespace

void UIMyGrid::Sort(std::vector<engine::Ref<engine::Transform>>& list) {
  if (sorting != Sorting::Custom) return;
  for (auto& t : list)
    if (t && !NumberOf(*t))
      engine::Log::Warning("UIMyGrid: \"" + t->sceneObject().name() +
                           "\" has no number once \"gunBet\" is removed; it goes after the numbered children");
  // Equal numbers compare as 0, so "gunBet7" and "7" keep their incoming order only because the
  // sort is stable.
  std::stable_sort(list.begin(), list.end(), [this](const auto& a, const auto& b) { return SortByObjectName(a, b) < 0; });
}

int UIMyGrid::SortByObjectName(const engine::Ref<engine::Transform>& a, const engine::Ref<engine::Transform>& b) const {
  const std::optional<int> na = NumberOf(*a);
  const std::optional<int> nb = NumberOf(*b);
  if (na && nb) return *na < *nb ? -1 : (*na > *nb ? 1 : 0);
  if (na) return -1;
  if (nb) return 1;
  return a->sceneObject().name().compare(b->sceneObject().name());
}

static const bool registered = [] {
  auto grid = engine::ComponentRegistry::Register<UIMyGrid>("UIMyGrid");
  engine::WidgetFields::AddGrid(grid);
  return true;
}();

}  // namespace Common::UITool
