#pragma once
// The stored and live data pages under test: the program's environment around
// a scripted service that lists receivers R1 and R2, a data folder of the
// test's own (the session data path: local files, not the service's list),
// and the desktop window. Data files are written with the suite's writer.
#include <QApplication>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "platform/daynumber.h"

class QCPGraph;
class TDataAvailCalendar;
class TframeChartView;
class TfrmConfiguration;
class TfrmDataView;
class TUiTestEnvironment;

int DayOfYearOf(TDateTime t);
int YearOf(TDateTime t);

// One day of one 8-slot receiver: "Fridge" (1234, red temperature) and an
// unnamed temperature/humidity transmitter (2001); minutes in skip have no scan.
bool WriteDay(const QString& path, TDateTime day, int scans = 60, int skipFrom = -1, int skipTo = -1,
              double temperature = 4.5);
// A receiver's transmitter table record with one reading.
QByteArray TxRecord(quint32 sn, uint8_t port, double temperature, double humidity);
// Points of the graph that break its line.
int NaNs(const QCPGraph* graph);
// The cell that shows day (of the year) in the calendar's month.
bool FindCell(TDataAvailCalendar* cal, int day, int& row, int& col);

class TDataPagesTest : public QObject {
 protected:
  TDataPagesTest();
  ~TDataPagesTest() override;
  void SetUp();
  void TearDown();

  // The data file of the day and receiver in the test's data folder.
  QString Name(TDateTime day, const char* receiver) const;
  QString DataPath() const { return fDataDir->path(); }
  QString DataFilePath(const QString& name) const { return fDataDir->filePath(name); }
  // Selects the day and the receiver on the data selector, leaving its button enabled.
  void SelectDay(TfrmDataView* page, TDateTime day, const char* receiver);
  // "View Stored Data" for the day and receiver: the chart page, or nullptr
  // when none was kept.
  TframeChartView* OpenChart(TDateTime day, const char* receiver);

  std::unique_ptr<TUiTestEnvironment> fEnv;
  std::unique_ptr<QTemporaryDir> fDataDir;
  QPointer<TfrmConfiguration> fWindow;
};

// Exports go to the documents folder: each test program keeps it in a
// temporary home.
#define SONDEL_DATA_PAGES_TEST_MAIN(TestClass)                            \
  int main(int argc, char** argv) {                                       \
    QTemporaryDir home;                                                   \
    qputenv("HOME", home.path().toLocal8Bit());                           \
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit()); \
    QApplication app(argc, argv);                                         \
    TestClass test;                                                       \
    return QTest::qExec(&test, argc, argv);                               \
  }
