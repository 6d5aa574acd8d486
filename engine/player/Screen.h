#pragma once
// The screen: its size in pixels, the current resolution and the window size the application set.
namespace engine {

struct Resolution {
  int width = 0;
  int height = 0;
  friend bool operator==(const Resolution&, const Resolution&) = default;
};

class Screen {
 public:
  static int width();
  static int height();
  static float dpi();
  static Resolution currentResolution();
  static bool fullScreen();
  // Sets the window size (and the screen size with it, as a windowed player does).
  static void SetResolution(int width, int height, bool fullScreen);

  // Set by the platform (or a test): the device's screen.
  static void SetScreen(int width, int height, float dpi = 160.0f);
  static void SetCurrentResolution(Resolution resolution);
  static void Reset();
};

}  // namespace engine
