/*
 * Supplies start-up settings and screen-shape values from static state that is filled on demand.
 * The text settings are read from built-in resources at first use and then served from their
 * cached strings, with a fallback when a resource is missing. The content-server base is set
 * either by taking the first line or by probing the lines in order, so CDN_URL is useful only
 * after one of these has run. The screen values hang on one cached pad decision, which the scale
 * getters trigger themselves.
 */
#include "Scripts/Oltrave/Base/BaseAppSetting.h"

#include <optional>

#include "Scripts/Oltrave/Base/FilePrefs.h"
#include "engine/io/BuiltinResources.h"
#include "engine/io/Log.h"
#include "engine/io/Prefs.h"
#include "engine/net/HttpRequest.h"
#include "engine/player/Application.h"
#include "engine/player/Screen.h"

namespace Vantor {
namespace {

// 16:9 and the pad threshold, both as the nearest 32-bit floats.
constexpr float kWideAspect = 1.7777778f;
constexpr float kPadAspect = 1.74f;
constexpr int kProbeTimeoutSeconds = 3;

std::optional<std::string> ResourceText(const char* name) {
  auto asset = engine::BuiltinResources::LoadText(name);
  if (!asset) return std::nullopt;
  return std::string(asset->text());
}

}  // namespace

// The text "a\r\nb\n" gives "a", "b" and "": a line feed at the end adds an empty last line, and
// an empty text gives one empty line. Each line is copied into its own string, so the result does
// not depend on the text passed in.
std::vector<std::string> BaseAppSetting::SplitCdnLines(std::string_view text) {
  std::vector<std::string> lines;
  for (;;) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

engine::Routine BaseAppSetting::UpdateCDNUrl() {
  const std::vector<std::string> lines = CdnLines();
  if (lines.size() == 1) mCdnUrl = lines.front();
  // The probes run one after another, so four dead addresses can take up to about 12 seconds. A
  // single address followed by a line feed counts as two lines and is therefore probed, not taken
  // as it is.
  for (size_t i = 0; lines.size() > 1 && i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    auto probe = engine::net::HttpRequest::Head(lines[i] + "/CheckNetConnection.txt");
    probe->SetTimeout(kProbeTimeoutSeconds);
    // A request that could not be sent is not awaited; the next line is tried instead.
    if (!probe->Send()) continue;
    co_await *probe;
    if (probe->Result() != engine::net::HttpResult::Success) continue;
    mCdnUrl = lines[i];
    break;
  }
  ReadHotfixName();
}

std::vector<std::string> BaseAppSetting::CdnLines() {
  auto text = ResourceText("cdn");
  if (text) return SplitCdnLines(*text);
  engine::Log::Error("[cdn]the built-in text \"cdn\" is missing");
  return {};
}

void BaseAppSetting::ReadHotfixName() {
  if (!FilePrefs::FileHasKey(FilePrefs::HOTFIX_NAME)) return;
  hotfixTbName = FilePrefs::FildGetKeyString(FilePrefs::HOTFIX_NAME);
  engine::Log::Info("[cdn]hotfix git name:" + hotfixTbName);
}

void BaseAppSetting::InitCdnUrl() {
  const std::vector<std::string> lines = CdnLines();
  if (!lines.empty()) mCdnUrl = lines.front();
}

// The preference "OverrideChannel" wins over the built-in text, and "debug" is used only when that
// text is missing. The result is cached, so a preference set after the first non-empty answer has
// no effect until the program restarts.
std::string BaseAppSetting::GetChannelName() {
  if (!mChannelName.empty()) return mChannelName;
  if (engine::Prefs::HasKey("OverrideChannel")) {
    mChannelName = engine::Prefs::GetText("OverrideChannel");
    return mChannelName;
  }
  mChannelName = ResourceText("channel").value_or("debug");
  return mChannelName;
}

std::string BaseAppSetting::GetLocalVersion() {
  if (mLocalVersion.empty()) mLocalVersion = ResourceText("localversion").value_or(engine::Application::version());
  return mLocalVersion;
}

std::string BaseAppSetting::GetSDK() {
  if (sdk.empty()) sdk = ResourceText("sdk").value_or("Default");
  return sdk;
}

// The value -1 marks the mode as not read yet. A missing resource, or a text that ParseInt gives
// no number for, counts as mode 0.
int BaseAppSetting::GetSDKDebugMode() {
  if (sdkDebugMode != -1) return sdkDebugMode;
  auto text = ResourceText("sdkDebugMode");
  sdkDebugMode = text ? FilePrefs::ParseInt(*text).value_or(0) : 0;
  return sdkDebugMode;
}

float BaseAppSetting::AspectRatio() {
  const float width = static_cast<float>(engine::Screen::width());
  const float height = static_cast<float>(engine::Screen::height());
  // A screen that reports no size yet counts as the layout's own shape: no pad, scale 1.
  if (width <= 0 || height <= 0) return kWideAspect;
  return width / height;
}

// The decision is made once and kept; after a change of screen size it stays as it was until
// SetScreenInfo is called again.
bool BaseAppSetting::IsPad() {
  if (!m_screenInit) SetScreenInfo();
  return m_isPad;
}

void BaseAppSetting::SetScreenInfo() {
  m_screenInit = true;
  m_screenScale = kWideAspect / AspectRatio();
  RefreshPadInfo();
}

void BaseAppSetting::RefreshPadInfo() { m_isPad = AspectRatio() < kPadAspect; }

// IsPad is evaluated first and fills m_screenScale when needed, so the scale is not read before it
// is computed.
float BaseAppSetting::GetScreenScale() { return IsPad() ? m_screenScale : 1.0f; }

// The reciprocal of GetScreenScale for the same screen size: 0.75 for a 4:3 pad, where the other
// gives 1.333. It uses the current ratio, not the cached scale.
float BaseAppSetting::GetScreenScaleR() { return IsPad() ? AspectRatio() / kWideAspect : 1.0f; }

}  // namespace Vantor
