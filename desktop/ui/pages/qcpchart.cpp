#include "qcpchart.h"

#include <qcustomplot.h>

#include <cmath>
#include <limits>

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

namespace {
constexpr double kUnixEpochDay = 25569.0;  // 1 January 1970 as a day number
const QList<QColor> kPalette = {Qt::red,
                                Qt::green,
                                QColor(255, 255, 0),
                                Qt::blue,
                                Qt::white,
                                Qt::gray,
                                QColor(255, 0, 255),
                                QColor(0, 128, 128),
                                QColor(0, 0, 128),
                                QColor(128, 0, 0),
                                QColor(0, 128, 0),
                                QColor(128, 0, 128),
                                QColor(128, 128, 0),
                                QColor(192, 192, 192),
                                QColor(0, 255, 255),
                                Qt::black};
}  // namespace

TQCPChart::TQCPChart(QCustomPlot* plot) : fPlot(plot), fBands(new TChartBands(plot)) {
  auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
  ticker->setDateTimeFormat(QStringLiteral("dd-MMM hh:mm"));
  ticker->setDateTimeSpec(Qt::UTC);
  plot->xAxis->setTicker(ticker);
  plot->xAxis->setTickLabelRotation(90);
  plot->xAxis->grid()->setVisible(true);
  plot->legend->setVisible(false);
  plot->setNoAntialiasingOnDrag(true);
}

TQCPChart::~TQCPChart() {
  // The plot may already be gone with its widget; the bands belong to it.
}

double TQCPChart::KeyOf(double dayNumber) { return (dayNumber - kUnixEpochDay) * 86400.0; }
double TQCPChart::DayNumberOf(double key) { return key / 86400.0 + kUnixEpochDay; }

void TQCPChart::SeriesShown(TChartSeries* series) {
  QCPGraph* graph = fPlot->addGraph();
  graph->setName(series->Title);
  // The automatic colours, in the order the series arrive (white would vanish).
  QColor colour = kPalette[fPlot->graphCount() % kPalette.size()];
  if (colour == Qt::white) colour = QColor(255, 128, 0);
  graph->setPen(QPen(colour, 1));
  graph->setAdaptiveSampling(true);
  QVector<QCPGraphData> data;
  data.reserve(int(series->Points.size()));
  constexpr double kGap = std::numeric_limits<double>::quiet_NaN();
  for (const TChartPoint& p : series->Points) data.append(QCPGraphData(KeyOf(p.X), p.IsNull ? kGap : p.Y));
  graph->data()->set(data, true);
  std::vector<TChartPoint>().swap(series->Points);
  fGraphs.insert(series, graph);
}

void TQCPChart::SeriesRemoved(TChartSeries* series) {
  if (QCPGraph* graph = fGraphs.take(series)) fPlot->removeGraph(graph);
}

int TQCPChart::PointCount(const TChartSeries* series) const {
  const QCPGraph* graph = Graph(series);
  return graph ? graph->dataCount() : int(series->Points.size());
}

void TQCPChart::AddPoint(TChartSeries* series, double x, double y) {
  if (QCPGraph* graph = Graph(series))
    graph->addData(KeyOf(x), y);
  else
    series->AddXY(x, y, QString());
}

void TQCPChart::DeleteFirstPoint(TChartSeries* series) {
  QCPGraph* graph = Graph(series);
  if (!graph || graph->dataCount() == 0) return;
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
    const QCPRange k = graph->getKeyRange(ok);
    if (!ok) continue;
    const QCPRange v = graph->getValueRange(ok);
    if (!ok) continue;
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
  // The offsets are pixels of the plot area, above the highest and below the lowest value.
  const int height = qMax(50, fPlot->axisRect()->height());
  const double perPixel = values.size() / qMax(1.0, double(height - LeftAxisMaximumOffset - LeftAxisMinimumOffset));
  fPlot->yAxis->setRange(values.lower - LeftAxisMinimumOffset * perPixel,
                         values.upper + LeftAxisMaximumOffset * perPixel);
}
