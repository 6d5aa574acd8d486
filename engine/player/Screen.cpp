/*
 * Holds the screen's figures in one process-wide record with static access; values are stored as
 * given.
 */
#include "engine/player/Screen.h"

namespace engine {
namespace {
struct ScreenState {
  int width = 1920;
  int height = 1080;
  float dpi = 160.0f;
  Resolution current{1920, 1080};
  bool fullScreen = true;
};
ScreenState& S() {
  static ScreenState s;
  return s;
}
}  // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
float Screen::dpi() { return S().dpi; }
Resolution Screen::currentResolution() { return S().current; }
bool Screen::fullScreen() { return S().fullScreen; }

// Leaves the dpi and the current resolution as they were.
void Screen::SetResolution(int width, int height, bool fullScreen) {
  S().width = width;
  S().height = height;
  S().fullScreen = fullScreen;
}

void Screen::SetScreen(int width, int height, float dpi) {
  S().width = width;
  S().height = height;
  S().dpi = dpi;
}

// The current resolution is kept apart from width and height: setting one never updates the other,
// and only Reset brings both back to 1920 by 1080.
void Screen::SetCurrentResolution(Resolution resolution) { S().current = resolution; }
void Screen::Reset() { S() = ScreenState{}; }

}  // namespace engine
