#include "desktop/ui/pages/qcpchart.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// Shades every other band between the bottom axis' ticks: light grey, then white.
class TChartBands : public QCPLayerable {
 public:
  explicit TChartBands(QCustomPlot* plot) : QCPLayerable(plot, QStringLiteral("background")) {}

 protected:
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(false); }
  QRect clipRect() const override { return mParentPlot->axisRect()->rect(); }
  void draw(QCPPainter* painter) override {
    QCPAxis* axis = mParentPlot->xAxis;
    const QRect area = mParentPlot->axisRect()->rect();
    const QVector<double> ticks = axis->tickVector();
    if (ticks.isEmpty()) return;
    painter->setPen(Qt::NoPen);
    // The band left of the first tick continues the pattern backwards.
    QVector<double> edges;
    edges << axis->pixelToCoord(area.left()) << ticks << axis->pixelToCoord(area.right());
    for (int i = 0; i + 1 < edges.size(); ++i) {
      const bool grey = (i % 2) == 1;
      const double a = axis->coordToPixel(edges[i]), b = axis->coordToPixel(edges[i + 1]);
      painter->setBrush(grey ? QColor(0xE9, 0xE9, 0xE9) : QColor(Qt::white));
      painter->drawRect(QRectF(QPointF(std::min(a, b), area.top()), QPointF(std::max(a, b), area.bottom())));
    }
  }
};

// Points as the plot keeps them (16 bytes each), until the series is shown.
// A load reserves room for a month of minutes at once and each point is
// made in its place: no copy of the points while they arrive.
// The ranges of the points are kept as they arrive (on the loader's thread),
// so fitting the axes after a load need not walk millions of points.
class TQCPSeries : public TChartSeries {
 public:
  void AddXY(double x, double y, const QString&) override {
    const double key = TQCPChart::KeyOf(x);
    fData.emplaceBack(key, y);
    if (std::isnan(y)) return;
    if (!fRanges.Valid) {
      fRanges.Keys = QCPRange(key, key);
      fRanges.Values = QCPRange(y, y);
      fRanges.Valid = true;
    } else {
      fRanges.Keys.upper = key;  // points come in key order
      fRanges.Values.lower = std::min(fRanges.Values.lower, y);
      fRanges.Values.upper = std::max(fRanges.Values.upper, y);
    }
  }
  void AddNullXY(double x, double, const QString&) override {
    fData.emplaceBack(TQCPChart::KeyOf(x), std::numeric_limits<double>::quiet_NaN());
  }
  // The key range of the points with a value and their value range (as the
  // plot's data container answers them); not valid without such a point.
  const TQCPChart::TDataRanges& Ranges() const { return fRanges; }
  size_t PointCount() const override { return size_t(fData.size()); }
  double XValue(size_t i) const override { return TQCPChart::DayNumberOf(fData.at(qsizetype(i)).key); }
  void Reserve(size_t n) override {
    if (n == 0) {
      fData = QVector<QCPGraphData>();  // gives the room back
      fRanges = {};
    } else
      fData.reserve(qsizetype(n));
  }
  // The points, for the graph; the series is empty after.
  QVector<QCPGraphData> Take() {
    fRanges = {};
    return std::exchange(fData, QVector<QCPGraphData>());
  }

 private:
  QVector<QCPGraphData> fData;
  TQCPChart::TDataRanges fRanges;
};

QVector<QPointF> TQCPLineGraph::DrawnLine() const {
  QVector<QPointF> line;
  getLines(&line, QCPDataRange(0, dataCount()));
  return line;
}

void TQCPLineGraph::getOptimizedLineData(QVector<QCPGraphData>* lineData,
                                         const QCPGraphDataContainer::const_iterator& begin,
                                         const QCPGraphDataContainer::const_iterator& end) const {
  const QCPAxis* keyAxis = mKeyAxis.data();
  if (!lineData || !keyAxis || begin == end) return;
  const double span = std::abs(keyAxis->coordToPixel(begin->key) - keyAxis->coordToPixel((end - 1)->key));
  // Sparse points, or an axis whose columns are not in key order: every point.
  if (!mAdaptiveSampling || double(end - begin) < 2 * span + 2 || keyAxis->scaleType() != QCPAxis::stLinear ||
      keyAxis->pixelOrientation() != 1) {
    QCPGraph::getOptimizedLineData(lineData, begin, end);
    return;
  }
  lineData->reserve(int(std::min(double(end - begin), 4 * span)) + 8);  // a far point just outside widens span
  constexpr double kBreak = std::numeric_limits<double>::quiet_NaN();
  // The points since the last gap in this column: lowest and highest.
  auto low = end, high = end;
  const auto flush = [&] {
    if (low == end) return;
    const auto a = std::min(low, high), b = std::max(low, high);
    lineData->append(*a);
    if (b != a) lineData->append(*b);
    low = high = end;
  };
  auto it = begin;
  while (it != end) {
    // The column of this point ends where the next pixel starts.
    const double bound = keyAxis->pixelToCoord(std::floor(keyAxis->coordToPixel(it->key)) + 1);
    const auto first = it;
    for (; it != end && (it->key < bound || it == first); ++it) {
      const double v = it->value;
      if (std::isnan(v)) {
        flush();
        if (!lineData->isEmpty() && !std::isnan(lineData->constLast().value))
          lineData->append(QCPGraphData(it->key, kBreak));
      } else if (low == end) {
        low = high = it;
      } else if (v < low->value) {
        low = it;
      } else if (v > high->value) {
        high = it;
      }
    }
    flush();
  }
}

namespace {
constexpr double kUnixEpochDay = 25569.0;  // 1 January 1970 as a day number
// Line colours in the order series arrive; all of them readable on white and on the grey bands.
const QList<QColor> kPalette = {QColor(220, 0, 0),   QColor(0, 150, 0),    QColor(0, 0, 220),   QColor(230, 120, 0),
                                QColor(150, 0, 150), QColor(0, 140, 140),  QColor(120, 80, 0),  QColor(90, 90, 90),
                                QColor(255, 0, 128), QColor(0, 90, 0),     QColor(0, 0, 120),   QColor(170, 150, 0),
                                QColor(110, 0, 0),   QColor(60, 160, 220), QColor(128, 0, 255), QColor(0, 0, 0)};
}  // namespace

TQCPChart::TQCPChart(QCustomPlot* plot) : fPlot(plot), fBands(new TChartBands(plot)), fValues(new QCPRange) {
  auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
  ticker->setDateTimeFormat(QStringLiteral("dd-MMM hh:mm"));
  ticker->setDateTimeSpec(Qt::UTC);
  plot->xAxis->setTicker(ticker);
  plot->xAxis->setTickLabelRotation(90);
  plot->xAxis->grid()->setVisible(true);
  plot->legend->setVisible(false);
  plot->setNoAntialiasingOnDrag(true);
  // A month of minutes is tens of thousands of points per line: plain lines
  // redraw much faster, and at that density they look the same. Drawn as
  // polylines (one call per stretch between gaps), not as single segments,
  // which is the faster way with the thin plain pen.
  plot->setPlottingHint(QCP::phFastPolylines, false);
  plot->setNotAntialiasedElements(QCP::aePlottables);
}

TQCPChart::~TQCPChart() { delete fValues; }  // the bands belong to the plot

double TQCPChart::KeyOf(double dayNumber) { return (dayNumber - kUnixEpochDay) * 86400.0; }
double TQCPChart::DayNumberOf(double key) { return key / 86400.0 + kUnixEpochDay; }

std::unique_ptr<TChartSeries> TQCPChart::NewSeries() { return std::make_unique<TQCPSeries>(); }

void TQCPChart::ShowDeferred() {
  fDeferred = false;
  const QList<TChartSeries*> pending = std::exchange(fPending, {});
  for (TChartSeries* series : pending) SeriesShown(series);
}

void TQCPChart::SeriesShown(TChartSeries* series) {
  if (fDeferred) {
    fPending.append(series);
    return;
  }
  QCPGraph* graph = new TQCPLineGraph(fPlot->xAxis, fPlot->yAxis);  // the plot owns it
  graph->setName(series->Title);
  const QColor colour = kPalette[(fPlot->graphCount() - 1) % kPalette.size()];
  graph->setPen(QPen(colour, 1));
  graph->setAdaptiveSampling(true);
  if (auto* own = dynamic_cast<TQCPSeries*>(series)) {
    fKnownRanges.insert(graph, own->Ranges());
    graph->data()->set(own->Take(), true);
  } else {
    QVector<QCPGraphData> data;
    data.reserve(int(series->Points.size()));
    constexpr double kGap = std::numeric_limits<double>::quiet_NaN();
    for (const TChartPoint& p : series->Points) data.append(QCPGraphData(KeyOf(p.X), p.IsNull ? kGap : p.Y));
    graph->data()->set(data, true);
  }
  series->Reserve(0);
  fGraphs.insert(series, graph);
}

void TQCPChart::SeriesRemoved(TChartSeries* series) {
  fPending.removeAll(series);
  if (QCPGraph* graph = fGraphs.take(series)) {
    fKnownRanges.remove(graph);
    fPlot->removeGraph(graph);
  }
}

int TQCPChart::PointCount(const TChartSeries* series) const {
  const QCPGraph* graph = Graph(series);
  return graph ? graph->dataCount() : int(series->PointCount());
}

void TQCPChart::AddPoint(TChartSeries* series, double x, double y) {
  if (QCPGraph* graph = Graph(series)) {
    fKnownRanges.remove(graph);
    graph->addData(KeyOf(x), y);
  } else
    series->AddXY(x, y, QString());  // not shown yet
}

void TQCPChart::DeleteFirstPoint(TChartSeries* series) {
  QCPGraph* graph = Graph(series);
  if (!graph || graph->dataCount() == 0) return;
  fKnownRanges.remove(graph);
  graph->data()->removeBefore(graph->data()->constBegin()->key + 1e-3);
}

void TQCPChart::SetSeriesActive(TChartSeries* series, bool active) {
  if (QCPGraph* graph = Graph(series)) graph->setVisible(active);
}

bool TQCPChart::SeriesActive(const TChartSeries* series) const {
  const QCPGraph* graph = Graph(series);
  return graph && graph->visible();
}

void TQCPChart::FitAxes() {
  bool found = false;
  QCPRange keys, values;
  for (QCPGraph* graph : fGraphs) {
    bool ok = false;
    QCPRange k, v;
    if (const auto known = fKnownRanges.constFind(graph); known != fKnownRanges.cend()) {
      if (!known->Valid) continue;
      k = known->Keys;
      v = known->Values;
    } else {
      k = graph->getKeyRange(ok);
      if (!ok) continue;
      v = graph->getValueRange(ok);
      if (!ok) continue;
    }
    if (!found) {
      keys = k;
      values = v;
      found = true;
    } else {
      keys.expand(k);
      values.expand(v);
    }
  }
  if (!found) return;
  if (keys.size() <= 0) keys = QCPRange(keys.lower - 60, keys.upper + 60);
  if (values.size() <= 0) values = QCPRange(values.lower - 1, values.upper + 1);
  fPlot->xAxis->setRange(keys);
  *fValues = values;
  AutoFit = true;
  ApplyValuePadding();
}

void TQCPChart::ApplyValuePadding() {
  if (fValues->size() <= 0) return;
  // The offsets are pixels of the plot area, above the highest and below the
  // lowest value. Before the plot is laid out at its size, its area is its
  // height less the margins of the last layout (axis labels turned upright).
  const QRect area = fPlot->axisRect()->rect();
  const int margins = area.height() > 0 && fPlot->height() > area.height() ? fPlot->height() - area.height() : 130;
  const int height = qMax(100, fPlot->height() - margins);
  const double perPixel = fValues->size() / qMax(1.0, double(height - LeftAxisMaximumOffset - LeftAxisMinimumOffset));
  fPlot->yAxis->setRange(fValues->lower - LeftAxisMinimumOffset * perPixel,
                         fValues->upper + LeftAxisMaximumOffset * perPixel);
}
