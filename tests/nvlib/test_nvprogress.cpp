/*
 * Exercises the TNVProgressBar widget: its starting caption and percent label, its fixed 66-pixel
 * height and minimum width, and the percent text worked out from the position within min..max. The
 * last test checks that the setters do not let queued events run. One QApplication is built for
 * the whole suite, because widgets cannot exist without one.
 */
#include "nvlib/widgets/nvprogress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ProgressFixture : public ::testing::Test {
 protected:
  // argc and argv are static because QApplication keeps references to them for its whole life. The
  // application is built only if none exists yet, so other suites in the same process can share
  // it.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_nvprogress";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) sApp = new QApplication(argc, argv);
  }
  // The pointer is never deleted, so the application lives until the process ends.
  static inline QApplication* sApp = nullptr;
};

TEST_F(ProgressFixture, StartsReadyWithFixedHeight) {
  TNVProgressBar bar;
  EXPECT_EQ(bar.Caption(), QStringLiteral("Ready..."));
  // Before any position is set the label reads "0 %" with no padding. After SetPosition it is
  // padded to three characters, as in "  0 %".
  EXPECT_EQ(bar.lblPercentage->text(), QStringLiteral("0 %"));
  EXPECT_EQ(bar.height(), 66);
  EXPECT_EQ(bar.minimumHeight(), 66);
  EXPECT_EQ(bar.maximumHeight(), 66);
  EXPECT_EQ(bar.minimumWidth(), 100);
  EXPECT_EQ(bar.lblPercentage->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
}

// The percent is position × 100 / max, rounded and right-aligned in three characters. For example,
// 10 of 200 gives "  5 %", 51 of 200 is 25.5 and shows " 26 %", and 199 of 200 is 99.5 and shows
// 100. A position of 300 is clamped to 200.
TEST_F(ProgressFixture, PositionShowsRightAlignedPercent) {
  TNVProgressBar bar;
  bar.SetMin(0);
  bar.SetMax(200);
  const struct {
    int pos;
    const char* text;
  } cases[] = {{0, "  0 %"}, {10, "  5 %"}, {51, " 26 %"}, {199, "100 %"}, {200, "100 %"}, {300, "100 %"}};
  for (const auto& c : cases) {
    bar.SetPosition(c.pos);
    EXPECT_EQ(bar.lblPercentage->text(), QString::fromLatin1(c.text)) << c.pos;
  }
  EXPECT_EQ(bar.Position(), 200);  // clamped to Max
  EXPECT_EQ(bar.Max(), 200);
}

// With max 0 the percent must still come out as 0, not as a division fault.
TEST_F(ProgressFixture, ZeroMaximumDoesNotDivideByZero) {
  TNVProgressBar bar;
  bar.SetMax(0);
  bar.SetPosition(0);
  EXPECT_EQ(bar.lblPercentage->text(), QStringLiteral("  0 %"));
}

// Letting events run inside a setter would re-enter the page that reports
// progress in the middle of its work.
TEST_F(ProgressFixture, SettersNeverLetPendingEventsRun) {
  TNVProgressBar bar;
  bool ran = false;
  // A zero-delay single shot runs only when the event loop handles events. It can flip the flag
  // during the setters only if one of them processes events.
  QTimer::singleShot(0, [&] { ran = true; });
  bar.SetCaption(QStringLiteral("Reading files..."));
  bar.SetPosition(50);
  // Position 5 within 0..10 gives 50 %, and the caption passed here replaces the one set just
  // before.
  bar.ShowState(QStringLiteral("Writing"), 0, 10, 5);
  EXPECT_FALSE(ran);
  EXPECT_EQ(bar.lblCaption->text(), QStringLiteral("Writing"));
  EXPECT_EQ(bar.lblPercentage->text(), QStringLiteral(" 50 %"));
  // Running the event loop now fires the timer, which proves it was live all along.
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);
}

}  // namespace
