#pragma once
// When an automatic answer (--yes, or input that has ended) may confirm a window. Not at once: a
// window that keeps coming back (a content server that always fails) would otherwise start the
// failed work again every frame. The first showing waits 1 s; the same window shown again waits
// twice as long as before, up to 30 s; another window, or the start-up moving on, starts from 1 s.
#include <string>

class AnswerPacer {
 public:
  static constexpr double kFirstWait = 1.0;
  static constexpr double kLongestWait = 30.0;

  // The window (its text and buttons) shows now: how long its automatic answer waits.
  double Shown(const std::string& window);
  // The start-up has moved on: the next window waits the first step again.
  void MovedOn();

 private:
  std::string last_;
  double wait_ = 0;
};
