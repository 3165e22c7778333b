#pragma once
// Text sizes from the fonts the renderer paints with, so that the layout's
// stacking of texts matches the printed page.

#include <QFont>

#include "desktop/reports/textmeasurer.h"

// The report's face at a point size ("Arial", or the system's substitute).
QFont ReportFont(double pointSize);

class TQtTextMeasurer : public TTextMeasurer {
 public:
  double TextHeight(double fontSize) const override;
  double TextWidth(const QString& text, double fontSize) const override;
};
