/*
 * Manages series lifetime for the chart: fOwned holds every created series, fShown lists the
 * displayed ones once each, and FreeSeries takes a series off display before freeing it.
 */
#include "desktop/reports/chartseries.h"

#include <algorithm>

TChartSeries* TChart::CreateSeries() {
  fOwned.push_back(NewSeries());
  return fOwned.back().get();
}

void TChart::FreeSeries(TChartSeries* series) {
  // SeriesRemoved fires only when the series was actually shown.
  if (fShown.removeAll(series) > 0) SeriesRemoved(series);
  auto it = std::find_if(fOwned.begin(), fOwned.end(), [series](const auto& p) { return p.get() == series; });
  if (it != fOwned.end()) fOwned.erase(it);
}

void TChart::AddSeries(TChartSeries* series) {
  if (!series || fShown.contains(series)) return;
  fShown.append(series);
  SeriesShown(series);
}
