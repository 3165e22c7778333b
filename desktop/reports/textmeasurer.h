#pragma once
// Heights and widths of texts in inches, as the renderer will draw them.
// The report layout stacks texts by their heights, so the figures must come
// from the same fonts the renderer uses (see render/qttextmeasurer.h).

#include <QString>

inline constexpr double kDefaultFontSize = 10.0;  // points

class TTextMeasurer {
 public:
  virtual ~TTextMeasurer() = default;
  virtual double TextHeight(double fontSize) const = 0;
  virtual double TextWidth(const QString& text, double fontSize) const = 0;
};

// A measurer without fonts: line height 1.2 em, average glyph 0.5 em wide.
// Used where no renderer is at hand (unit tests, headless statistics).
class TFixedTextMeasurer : public TTextMeasurer {
 public:
  double TextHeight(double fontSize) const override { return fontSize * 1.2 / 72.0; }
  double TextWidth(const QString& text, double fontSize) const override { return text.size() * fontSize * 0.5 / 72.0; }
};

// Shared instance for projects created without a measurer.
const TTextMeasurer& DefaultTextMeasurer();
