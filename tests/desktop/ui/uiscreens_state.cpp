/*
 * Drives the running window into states that depend on the service or on refused input, and saves
 * a picture of each; it also provides AutoAnswer, the reply given to message boxes in place of an
 * operator. TakeStatePages goes in a fixed order: no alarm, an alarm raised by tight limits on
 * transmitter 2201, the unsaved-edit question, limits that are refused, a chart printed to PDF,
 * and the service connection cut and then restored. It changes shared state through
 * gSondelSettings and gTcpClient, and it waits on the service status or the window title rather
 * than on fixed delays. When a state is not reached in time it writes a line to stderr and skips
 * that picture.
 */
#include "tests/desktop/ui/uiscreens_state.h"

#include "common/sondelsettings.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/explorerbar.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/frmsystray.h"
#include "desktop/ui/messagedlg.h"
#include "desktop/ui/pages/framealarms.h"
#include "desktop/ui/pages/framechartview.h"
#include "desktop/ui/pages/framedataview.h"
#include "desktop/ui/pages/framereceiverset.h"
#include "desktop/ui/pages/frametxconfig.h"
#include "desktop/ui/servicewatch.h"
#include "desktop/ui/statuspanels.h"
#include "platform/daynumber.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTcpServer>
#include <cstdio>

namespace {
// Clicks every navigation item with this text and returns the current page if it is a receiver
// page; with no match it may still return a receiver page that was already open.
TframeReceiverSet* OpenReceiver(TfrmConfiguration* window, const QString& name) {
  for (TExplorerItem* item : window->findChildren<TExplorerItem*>())
    if (item->text() == name) item->click();
  return qobject_cast<TframeReceiverSet*>(window->CurrentPage());
}

// setText does not emit textEdited, so the signal is sent by hand to make the page react as it
// does to typing.
void TypeInto(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  emit edit->textEdited(text);
}
}  // namespace

// Picks the first of Ok, Discard, No, Cancel or Close that the box offers, then its default, then
// its lowest standard button. For example, Yes|No|Cancel gives No, Save|Discard|Cancel gives
// Discard, and a box with neither buttons nor a default gives Ok.
QMessageBox::StandardButton AutoAnswer(const TMessageDlgCall& call) {
  for (const QMessageBox::StandardButton answer :
       {QMessageBox::Ok, QMessageBox::Discard, QMessageBox::No, QMessageBox::Cancel, QMessageBox::Close})
    if (call.Buttons & answer) return answer;
  if (call.DefaultButton != QMessageBox::NoButton) return call.DefaultButton;
  for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
    if (call.Buttons & bit) return QMessageBox::StandardButton(bit);
  return QMessageBox::Ok;
}

void TakeStatePages(TfrmSysTray* tray, TfrmConfiguration* window, const QDir& out,
                    const std::function<void(QWidget*, const QString&)>& save,
                    const std::function<bool(const std::function<bool()>&, int)>& waitFor) {
  window->resize(758, 512);
  const QString rx = QStringLiteral("USB32-2290");

  // Alarm Status with nothing active: no limits set for anybody yet.
  waitFor([] { return CurrentServiceStatus().Checked; }, 5000);
  window->actAlarmStatus->trigger();
  if (CurrentServiceStatus().Alarms.isEmpty())
    save(window, out.filePath(QStringLiteral("page-alarm-status-none.png")));
  else
    std::fprintf(stderr, "alarms already active: no picture of none\n");

  // An alarm: the lab bench reads warmer than 15 degrees.
  gSondelSettings->SetAlarmInterval(0);
  gSondelSettings->SetLowLimitTemp(2201, 5);
  gSondelSettings->SetHighLimitTemp(2201, 15);
  // The service compares readings with the limits at its next scan (once a minute).
  if (waitFor([] { return !CurrentServiceStatus().Alarms.isEmpty(); }, 90000)) {
    if (OpenReceiver(window, rx)) save(window, out.filePath(QStringLiteral("page-alarm-active.png")));
    window->actAlarmStatus->trigger();
    save(window, out.filePath(QStringLiteral("page-alarm-active-status.png")));
    std::fprintf(stderr, "tray with an alarm: %s\n", qPrintable(tray->ToolTip()));
  } else {
    std::fprintf(stderr, "the service raised no alarm: no picture of one\n");
  }

  // Leaving a page with an unsaved edit: the question, as the operator sees it.
  window->actConfigAlarm->trigger();
  if (auto* alarms = qobject_cast<TframeAlarms*>(window->CurrentPage())) {
    // Clicking the checkbox leaves an unsaved edit, so leaving the page at the next action asks
    // the question.
    alarms->cbRepeatAlarm->click();
    // The temporary hook shows a real box for the picture and then answers as AutoAnswer would.
    // The previous hook is put back right after.
    const TMessageDlgHook previous = SetMessageDlgHook([&](const TMessageDlgCall& call) {
      std::unique_ptr<QMessageBox> box = NewMessageBox(call, window);
      box->show();
      save(box.get(), out.filePath(QStringLiteral("dialog-unsaved-changes.png")));
      return AutoAnswer(call);
    });
    window->actLogStatus->trigger();
    SetMessageDlgHook(previous);
  }

  // Limits that cannot work: the field says why and nothing is stored.
  if (TframeReceiverSet* receiver = OpenReceiver(window, rx)) {
    receiver->SelectTransmitterBySerial(QStringLiteral("2202"));
    if (TframeTxConfig* tx = receiver->TransmitterPage(receiver->pcSensors->currentIndex())) {
      // A low limit of 40 above a high limit of 10 is refused on submit. DiscardEdits then drops
      // the edits so they do not follow into later pages.
      TypeInto(tx->fldTempLow, QStringLiteral("40"));
      TypeInto(tx->fldTempHigh, QStringLiteral("10"));
      window->miSubmitChanges->trigger();
      save(window, out.filePath(QStringLiteral("page-transmitter-bad-limits.png")));
      tx->DiscardEdits();
    }
  }

  // A chart of the last three days, printed to a PDF (the script turns its page into a picture).
  window->actViewDataLocal->trigger();
  if (auto* view = qobject_cast<TfrmDataView*>(window->CurrentPage())) {
    view->Refresh(true);
    const TDateTime yesterday = Date() - 1;
    view->ceDateTo->setDate(QDateTimeFromDayNumber(yesterday).date());
    view->ceDateFrom->setDate(QDateTimeFromDayNumber(yesterday - 2).date());
    // Only the row for rx is selected; if it is missing, the earlier selection stays.
    for (int i = 0; i < view->lbReceivers->count(); ++i)
      if (view->lbReceivers->item(i)->text() == rx) view->lbReceivers->setCurrentRow(i);
    view->UpdateViewButton();
    view->btnViewData->click();
    waitFor([view] { return !view->ChartLoading(); }, 60000);
    // The window flips to the loaded chart on its page timer's next tick.
    waitFor([window] { return qobject_cast<TframeChartView*>(window->CurrentPage()) != nullptr; }, 5000);
    if (auto* chart = qobject_cast<TframeChartView*>(window->CurrentPage())) {
      // The chart is printed landscape at high resolution into a PDF, and its path goes to stdout
      // like the pictures.
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setPageOrientation(QPageLayout::Landscape);
      printer.setOutputFileName(out.filePath(QStringLiteral("chart-print.pdf")));
      chart->PrintChart(&printer);
      std::printf("%s\n", qPrintable(printer.outputFileName()));
    } else {
      std::fprintf(stderr, "no chart to print\n");
    }
  }

  // The service stops answering: the client is pointed at a port nobody listens on.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const quint16 dead = probe.serverPort();
  probe.close();
  // The current port is kept so that the client can be pointed back at the service at the end.
  const quint16 port = gTcpClient->GetSystemPort();
  gTcpClient->SetServer(QString(), dead);
  if (waitFor([&] { return window->windowTitle().contains(QStringLiteral("No connection")); }, 10000)) {
    // The picture is taken if the receiver page opened or if any page is showing.
    if (OpenReceiver(window, rx) || window->CurrentPage())
      save(window, out.filePath(QStringLiteral("page-service-down.png")));
    window->actLogStatus->trigger();
    save(window, out.filePath(QStringLiteral("page-service-down-status.png")));
  } else {
    std::fprintf(stderr, "the window did not notice the service going\n");
  }
  gTcpClient->SetServer(QString(), port);
  // Waits for the reconnection so the connection state is restored before control returns to the
  // caller.
  waitFor([&] { return !window->windowTitle().contains(QStringLiteral("No connection")); }, 10000);
}
