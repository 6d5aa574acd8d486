/*
 * Paces repeats of one window: 1, 2, 4, 8, 16, then 30 s, as 32 is capped.
 */
#include "AnswerPacer.h"

#include <algorithm>

double AnswerPacer::Shown(const std::string& window) {
  wait_ = window == last_ && wait_ > 0 ? std::min(wait_ * 2, kLongestWait) : kFirstWait;
  last_ = window;
  return wait_;
}

void AnswerPacer::MovedOn() {
  last_.clear();
  wait_ = 0;
}
