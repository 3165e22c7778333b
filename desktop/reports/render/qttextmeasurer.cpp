#include "desktop/reports/render/qttextmeasurer.h"

#include <QFontMetricsF>
#include <QImage>

namespace {
constexpr int kMeasureDpi = 1200;  // the PDF writer's resolution

// A paint device at the renderer's resolution, so metrics are not rounded to
// screen pixels.
const QImage& MeasureDevice() {
  static const QImage image = [] {
    QImage img(1, 1, QImage::Format_RGB32);
    const int dpm = int(kMeasureDpi / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    return img;
  }();
  return image;
}
}  // namespace

QFont ReportFont(double pointSize) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(pointSize);
  // No ligatures: "fi" stays two letters, so a search of the PDF finds
  // every word as written ("Data files").
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

double TQtTextMeasurer::TextHeight(double fontSize) const {
  const QImage& device = MeasureDevice();
  return QFontMetricsF(ReportFont(fontSize), &device).height() / device.logicalDpiY();
}

double TQtTextMeasurer::TextWidth(const QString& text, double fontSize) const {
  const QImage& device = MeasureDevice();
  return QFontMetricsF(ReportFont(fontSize), &device).horizontalAdvance(text) / device.logicalDpiX();
}
