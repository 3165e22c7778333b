#pragma once
// A small line-chart model that the chart loader fills: series with a tag,
// a title, an active flag and points, some of them null points (gaps), each
// with an x-label. The desktop adapts it to its plotting widget (a null point
// becomes a NaN gap); tests read it directly.

#include <QList>
#include <QString>
#include <memory>
#include <vector>

struct TChartPoint {
  double X = 0;
  double Y = 0;
  QString Label;
  bool IsNull = false;
};

class TChartSeries {
 public:
  virtual ~TChartSeries() = default;
  int Tag = 0;
  QString Title;
  bool Active = false;
  std::vector<TChartPoint> Points;

  // A plotting widget's series may keep its points in its own form.
  virtual void AddXY(double x, double y, const QString& label) { Points.push_back({x, y, label, false}); }
  virtual void AddNullXY(double x, double y, const QString& label) { Points.push_back({x, y, label, true}); }
  virtual size_t PointCount() const { return Points.size(); }
  virtual double XValue(size_t i) const { return Points[i].X; }
  // Room for n points; frees them all with n = 0.
  virtual void Reserve(size_t n) {
    if (n == 0)
      std::vector<TChartPoint>().swap(Points);
    else
      Points.reserve(n);
  }
};

// Owns its series; shows the ones added with AddSeries.
class TChart {
 public:
  virtual ~TChart() = default;

  // Owned by the chart; made by NewSeries.
  TChartSeries* CreateSeries();
  // Takes the series off the chart and frees it.
  void FreeSeries(TChartSeries* series);
  void AddSeries(TChartSeries* series);

  const QList<TChartSeries*>& Shown() const { return fShown; }
  // Whether its series keep the points' x-labels; a plotting widget that
  // labels its own axis spares the loader formatting one for every minute.
  virtual bool KeepsLabels() const { return true; }
  int OwnedCount() const { return int(fOwned.size()); }

  double LeftAxisMaximumOffset = 0;
  double LeftAxisMinimumOffset = 0;

 protected:
  // Adapters follow the chart's changes here.
  virtual std::unique_ptr<TChartSeries> NewSeries() { return std::make_unique<TChartSeries>(); }
  virtual void SeriesShown(TChartSeries*) {}
  virtual void SeriesRemoved(TChartSeries*) {}

 private:
  std::vector<std::unique_ptr<TChartSeries>> fOwned;
  QList<TChartSeries*> fShown;
};

// The caller's list of the series a load created, keyed as "1234_1T".
struct TChartSeriesEntry {
  QString Key;
  TChartSeries* Series = nullptr;
};
using TChartSeriesList = QList<TChartSeriesEntry>;
