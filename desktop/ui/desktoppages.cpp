// The pages of the desktop window. A page joins the window by one line here.
#include "desktop/ui/frameclasses.h"
#include "pages/framealarmconfigtest.h"
#include "pages/framealarms.h"
#include "pages/framelogging.h"
#include "pages/frmdebugview.h"
#include "pages/framealarmhistoryview.h"
#include "pages/framealarmview.h"
#include "pages/frameaudittrail.h"
#include "pages/framechartview.h"
#include "pages/framedataview.h"
#include "pages/frameexcelexportview.h"
#include "pages/framereceiver.h"
#include "pages/framereportselectorview.h"
#include "pages/framereceiverset.h"
#include "pages/framestatusview.h"

// Adds each page class of the desktop window to the frame class table; the flag makes every call
// after the first return at once, before anything is registered again.
void RegisterDesktopPages() {
  static bool done = false;  // once: later registrations (tests) must stand
  if (done) return;
  done = true;
  // The order of these lines is only the order of registration; the table is a hash, so a page is
  // found by its class key and not by its position here.
  RegisterFrameClass<TframeStatusView>();
  RegisterFrameClass<TframeAlarmView>();
  RegisterFrameClass<TframeAlarmConfigTest>();
  RegisterFrameClass<TframeAlarmHistoryView>();
  RegisterFrameClass<TframeReceiver>();
  RegisterFrameClass<TfrmDataView>();
  RegisterFrameClass<TframeChartView>();
  RegisterFrameClass<TframeExcelExportView>();
  RegisterFrameClass<TFrameReportSelectorView>();
  RegisterFrameClass<TframeReceiverSet>();
  RegisterFrameClass<TframeAlarms>();
  RegisterFrameClass<TframeLogging>();
  RegisterFrameClass<TfrmDebugView>();
  RegisterFrameClass<TframeAuditTrail>();
}
