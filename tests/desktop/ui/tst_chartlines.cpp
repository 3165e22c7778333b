// The chart's lines at every zoom: each pixel column shows exactly the lowest
// and highest reading there, and every gap breaks the line, also one shorter
// than a pixel.
#include <qcustomplot.h>

#include <QtTest>
#include <cmath>
#include <limits>
#include <map>

#include "desktop/reports/chartseries.h"
#include "desktop/ui/pages/qcpchart.h"

namespace {

constexpr int kMinutes = 30 * 1440;
constexpr double kStart = 39448;  // 1 January 2008 as a day number

// Lowest and highest pixel row of each pixel column.
using TColumns = std::map<int, std::pair<double, double>>;

void Extend(TColumns& columns, double x, double y) {
  auto [it, added] = columns.try_emplace(int(std::floor(x)), y, y);
  if (!added) it->second = {std::min(it->second.first, y), std::max(it->second.second, y)};
}

int BreakCount(const QVector<QPointF>& line) {
  int breaks = 0;
  for (int i = 1; i < line.size(); ++i)
    if (std::isnan(line[i].y()) && !std::isnan(line[i - 1].y())) ++breaks;
  return breaks;
}

}  // namespace

class TestChartLines : public QObject {
  Q_OBJECT
 private slots:
  void columnsKeepTheirExtremesAndGapsBreak_data() {
    QTest::addColumn<double>("minutesShown");
    QTest::addColumn<bool>("sampled");
    QTest::newRow("month") << double(kMinutes) << true;
    QTest::newRow("week") << 7 * 1440.0 << true;
    QTest::newRow("hour") << 60.0 << false;
  }

  void columnsKeepTheirExtremesAndGapsBreak() {
    QFETCH(double, minutesShown);
    QFETCH(bool, sampled);
    QCustomPlot plot;
    plot.resize(1000, 600);
    TQCPChart chart(&plot);
    TChartSeries* series = chart.CreateSeries();
    series->Title = QStringLiteral("Room 1 (T)");
    // Two gaps around the middle: two minutes (under a pixel of the month)
    // and half an hour.
    const int middle = kMinutes / 2;
    for (int m = 0; m < kMinutes; ++m) {
      const double x = kStart + m / 1440.0;
      if ((m >= middle && m < middle + 2) || (m >= middle + 20 && m < middle + 50))
        series->AddNullXY(x, 0, QString());
      else
        series->AddXY(x, 20 + 5 * std::sin(m * 0.05) + (m % 7) * 0.3, QString());
    }
    chart.AddSeries(series);
    chart.FitAxes();
    const double centre = TQCPChart::KeyOf(kStart + (middle + 25) / 1440.0);
    plot.xAxis->setRange(centre - minutesShown * 30, centre + minutesShown * 30);
    plot.replot();

    auto* graph = dynamic_cast<TQCPLineGraph*>(chart.Graph(series));
    QVERIFY(graph);
    const QVector<QPointF> line = graph->DrawnLine();
    QCOMPARE(BreakCount(line), 2);
    const int visible = plot.xAxis->range().size() / 60 + 1;
    if (sampled)
      QVERIFY(line.size() < visible / 4);
    else
      QVERIFY(line.size() >= visible);

    TColumns drawn, data;
    for (const QPointF& p : line)
      if (!std::isnan(p.y())) Extend(drawn, p.x(), p.y());
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
      if (!std::isnan(it->value)) Extend(data, plot.xAxis->coordToPixel(it->key), plot.yAxis->coordToPixel(it->value));
    const QRect area = plot.axisRect()->rect();
    int columns = 0;
    for (int x = area.left() + 1; x < area.right(); ++x) {
      if (!data.count(x)) continue;
      QVERIFY2(drawn.count(x), qPrintable(QStringLiteral("column %1 not drawn").arg(x)));
      QCOMPARE(drawn[x], data[x]);
      ++columns;
    }
    QVERIFY(columns >= 20);
  }

  // The axes fit the readings a load brought (nulls at either end ignored),
  // and again the points added and dropped since.
  void axesFitTheLoadedReadingsAndLaterChanges() {
    QCustomPlot plot;
    plot.resize(1000, 600);
    TQCPChart chart(&plot);
    chart.SetDeferred(true);  // as a load fills its series
    TChartSeries* series = chart.CreateSeries();
    series->AddNullXY(kStart, 0, QString());
    for (int m = 1; m <= 10; ++m) series->AddXY(kStart + m / 1440.0, 10 + m, QString());
    series->AddNullXY(kStart + 11 / 1440.0, 0, QString());
    chart.AddSeries(series);
    TChartSeries* empty = chart.CreateSeries();
    empty->AddNullXY(kStart, 0, QString());
    chart.AddSeries(empty);
    chart.ShowDeferred();
    const auto fitted = [&] {
      chart.LeftAxisMaximumOffset = chart.LeftAxisMinimumOffset = 0;
      chart.FitAxes();
      return std::tuple{plot.xAxis->range().lower, plot.xAxis->range().upper, plot.yAxis->range().lower,
                        plot.yAxis->range().upper};
    };
    const double first = TQCPChart::KeyOf(kStart + 1 / 1440.0);
    QCOMPARE(fitted(), std::tuple(first, TQCPChart::KeyOf(kStart + 10 / 1440.0), 11.0, 20.0));
    chart.AddPoint(series, kStart + 12 / 1440.0, 30);
    QCOMPARE(fitted(), std::tuple(first, TQCPChart::KeyOf(kStart + 12 / 1440.0), 11.0, 30.0));
    chart.DeleteFirstPoint(series);  // the null before the first reading
    chart.DeleteFirstPoint(series);
    QCOMPARE(fitted(),
             std::tuple(TQCPChart::KeyOf(kStart + 2 / 1440.0), TQCPChart::KeyOf(kStart + 12 / 1440.0), 12.0, 30.0));
  }
};

QTEST_MAIN(TestChartLines)
#include "tst_chartlines.moc"
