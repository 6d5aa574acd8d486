/*
 * Ties a PerformanceRecorder mark to this object's lifetime; because End closes whichever mark is
 * newest, nested handlers must finish in reverse order of creation.
 */
#include "Scripts/Oltrave/Base/PerformanceRecorderHandler.h"

#include "Scripts/Oltrave/Base/PerformanceRecorder.h"

namespace Vantor {

PerformanceRecorderHandler::PerformanceRecorderHandler(std::string name) { PerformanceRecorder::Begin(std::move(name)); }

PerformanceRecorderHandler::~PerformanceRecorderHandler() { Dispose(); }

void PerformanceRecorderHandler::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  PerformanceRecorder::End();
}

}  // namespace Vantor
