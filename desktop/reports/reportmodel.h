#pragma once
// A small report model: a project holds one report ("Report1") made of pages;
// each page holds placed texts, lines and filled rectangles, positioned in
// inches from the top left corner of the page. Pages are chained by their
// goto-page link, which gives the order in which they are printed.
// The model knows nothing of painting; a renderer (render/) draws it and a
// text measurer supplies the heights of texts as the renderer will draw them.

#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "desktop/reports/textmeasurer.h"

using TReportColor = quint32;  // 0xRRGGBB
inline constexpr TReportColor clBlack = 0x000000;
inline constexpr TReportColor clGrey = 0x808080;
inline constexpr TReportColor clWhite = 0xFFFFFF;

enum class TFontJustify { pjCenter, pjLeft, pjRight };
enum class TPageOrientation { poPortrait, poLandscape };

// What every drawing operation answers: the placed control's box in inches.
struct TRfReportRect {
  long double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

enum class TReportControlKind { rcText, rcHLine, rcVLine, rcRectangle };

class TReportControl {
 public:
  explicit TReportControl(TReportControlKind kind) : Kind(kind) {}
  virtual ~TReportControl() = default;
  TReportControlKind Kind;
  QString Name;
  double Left = 0, Top = 0, Width = 0, Height = 0;
  TRfReportRect Rect() const { return {Left, Top, Left + Width, Top + Height}; }
};

class TReportText : public TReportControl {
 public:
  TReportText() : TReportControl(TReportControlKind::rcText) {}
  QString Text;
  TFontJustify FontJustify = TFontJustify::pjLeft;
  double FontSize = kDefaultFontSize;
  // Inches kept free inside the box's left and right edges, so right- or
  // left-justified text stays clear of a rule drawn along the edge.
  double Padding = 0;
};

// Horizontal and vertical rules: LineWidth in points, Color as RGB. A
// horizontal rule hangs below its Top (text placed above it stays clear); a
// vertical rule is centred on its Left.
class TReportLine : public TReportControl {
 public:
  explicit TReportLine(TReportControlKind kind) : TReportControl(kind) {}
  double LineWidth = 1.0;
  TReportColor Color = clBlack;
};

class TReportRectangle : public TReportControl {
 public:
  TReportRectangle() : TReportControl(TReportControlKind::rcRectangle) {}
  TReportColor FillColor = 0xFFFFFF;
  double LineWidth = 0;
};

class TReportPage {
 public:
  QString Name;
  TPageOrientation Orientation = TPageOrientation::poPortrait;
  TReportPage* GotoPage = nullptr;  // the page printed after this one

  // Letter paper in inches, turned with the orientation.
  double PageWidth() const;
  double PageHeight() const;

  // New controls go on top of the drawing order.
  TReportText* AddText(const QString& text, TFontJustify justify, double fontSize, double left, double top,
                       double width, const TTextMeasurer& measurer);
  TReportLine* AddHLine(TReportColor color, double left, double top, double width, double lineWidth);
  TReportLine* AddVLine(TReportColor color, double left, double top, double height, double lineWidth);
  TReportRectangle* AddRect(TReportColor fillColor, double left, double top, double width, double height);
  void MoveToBack(const TReportControl* control);
  void MoveToFront(const TReportControl* control);

  // Controls in drawing order, the first one at the back.
  const std::vector<std::unique_ptr<TReportControl>>& Controls() const { return fControls; }
  QList<const TReportText*> Texts() const;

 private:
  std::vector<std::unique_ptr<TReportControl>> fControls;
};

class TReportProject {
 public:
  explicit TReportProject(const TTextMeasurer* measurer = nullptr);

  // Empties the project: one report "Report1" with one page "Report1.Page1".
  void New();
  const QString& ReportName() const { return fReportName; }

  // "Report1.Page2" and the like; null when there is no such page.
  TReportPage* FindPage(const QString& fullName) const;
  TReportPage* CreatePage(const QString& name);
  // The first page and then every page its goto-page chain reaches, each once.
  QList<const TReportPage*> PageSequence() const;
  int PageCount() const { return int(fPages.size()); }

  const TTextMeasurer& Measurer() const { return *fMeasurer; }

 private:
  QString fReportName;
  std::vector<std::unique_ptr<TReportPage>> fPages;
  const TTextMeasurer* fMeasurer;
};
