/*
 * Runs a job body, recording a cancel or an error's message in the outcome.
 */
#include "desktop/ui/workoutcome.h"

#include <exception>

#include "desktop/data/rfdatastream.h"
#include "desktop/reports/nvexcel.h"
#include "desktop/ui/workprogress.h"

void RunWork(TWorkOutcome& outcome, const std::function<void()>& body) {
  try {
    body();
  } catch (const TWorkCancelled&) {
    outcome.Cancelled = true;
  } catch (const ERfError& e) {
    outcome.Error = e.Message();
  } catch (const EExcelError& e) {
    outcome.Error = e.Message();
  } catch (const std::exception& e) {
    // Anything else derived from std::exception keeps its what() text; a throw of any other type
    // still leaves RunWork.
    outcome.Error = QString::fromLocal8Bit(e.what());
  }
}
