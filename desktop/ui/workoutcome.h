#pragma once
// How a worker job ended, besides its own results: cancelled (through its
// progress), or stopped by an error kept in words for the page to show. Every
// job body runs through RunWork, so each job ends the same way whatever it threw.
#include <QString>
#include <functional>

struct TWorkOutcome {
  bool Cancelled = false;
  QString Error;  // empty unless an error stopped the job
};

// Runs body; a cancel or an error (a data, workbook or standard library one)
// ends up in outcome instead of leaving the worker.
void RunWork(TWorkOutcome& outcome, const std::function<void()>& body);
