#pragma once
// The chart loader's line-chart model on a QCustomPlot: a series shown on the
// model becomes a graph (null points become NaN, which the plot draws as a
// break in the line); x values are day numbers, shown on a date-time axis.
// Series keep their points in the plot's own form from the start (16 bytes a
// point, labels are the axis' date-time texts); once a series is on the plot,
// its graph holds them.
#include <QHash>
#include <QVector>

#include <qcustomplot.h>

#include "desktop/reports/chartseries.h"

class TChartBands;

// A chart line that, when its points are denser than two to a pixel, draws
// each pixel column of the plot as the lowest and highest value there (in the
// order they came) and breaks the line at every gap, even one narrower than a
// pixel. One pass over the points with a bound per column: a month of minutes
// in 64 lines redraws in a fraction of the plot's own sampling time.
class TQCPLineGraph : public QCPGraph {
 public:
  TQCPLineGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}
  // The line as drawn (pixels; NaN where it breaks), for checks.
  QVector<QPointF> DrawnLine() const;

 protected:
  void getOptimizedLineData(QVector<QCPGraphData>* lineData, const QCPGraphDataContainer::const_iterator& begin,
                            const QCPGraphDataContainer::const_iterator& end) const override;
};

class TQCPChart : public TChart {
 public:
  explicit TQCPChart(QCustomPlot* plot);
  ~TQCPChart() override;

  QCustomPlot* Plot() const { return fPlot; }
  QCPGraph* Graph(const TChartSeries* series) const { return fGraphs.value(series); }
  // Points of a shown series (the graph's).
  int PointCount(const TChartSeries* series) const;
  void AddPoint(TChartSeries* series, double x, double y);
  void DeleteFirstPoint(TChartSeries* series);
  void SetSeriesActive(TChartSeries* series, bool active);
  bool KeepsLabels() const override { return false; }  // the date-time axis labels itself
  bool SeriesActive(const TChartSeries* series) const;

  // Fits both axes to the data, then widens the left axis by the model's
  // offsets (pixels) so lines do not run along the frame.
  void FitAxes();
  // Pads the fitted values again for the plot's present height; the page
  // calls it when the plot is resized while the chart is still fitted.
  void ApplyValuePadding();
  // Fitted to the data (no zoom or pan by the user since).
  bool AutoFit = true;

  // While deferred, series shown by a loader wait without a graph: a loader on
  // a worker thread fills them, and ShowDeferred (GUI thread) puts them on
  // the plot once it has ended. Nothing else may use the chart meanwhile.
  void SetDeferred(bool deferred) { fDeferred = deferred; }
  void ShowDeferred();

  // A series' key range (of the points with a value) and value range.
  struct TDataRanges {
    QCPRange Keys, Values;
    bool Valid = false;  // false: no point with a value
  };

  // Day numbers and the plot's key (seconds since 1970, shown as UTC, so the
  // wall-clock time of the data appears unchanged).
  static double KeyOf(double dayNumber);
  static double DayNumberOf(double key);

 protected:
  std::unique_ptr<TChartSeries> NewSeries() override;
  void SeriesShown(TChartSeries* series) override;
  void SeriesRemoved(TChartSeries* series) override;

 private:
  QCustomPlot* fPlot;
  QHash<const TChartSeries*, QCPGraph*> fGraphs;
  TChartBands* fBands;
  QCPRange* fValues;  // the data's value range at the last fit
  bool fDeferred = false;
  QList<TChartSeries*> fPending;  // shown while deferred, no graph yet
  // The ranges of graphs as their loads found them, until their points change.
  QHash<const QCPGraph*, TDataRanges> fKnownRanges;
};
