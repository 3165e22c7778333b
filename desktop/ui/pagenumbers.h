#pragma once
// Page numbers of the desktop window: with the page class name and the item key
// they make a page's key in the window's cache. One class keeps separate pages
// under different numbers (the data selector for viewing and for the exports,
// the chart for stored and for live data); classes that differ may share one.

enum TPageNumber : int {
  pnNone = -1,  // a command that opens no page of its own
  pnConfigLog = 1,
  pnLogStatus = 2,
  pnConfigAlarm = 3,
  pnAlarmStatus = 4,
  pnAlarmHistory = 5,
  pnDataExport = 6,  // the data selector of "Export to Excel" and "Export To CSV"
  pnDebugView = 6,
  pnReceiver = 8,  // its item key is the receiver name, which becomes the page's ItemName
  pnViewDataLocal = 9,
  pnTemplateExport = 9,  // opened by the data selector
  pnStoredChart = 10,    // opened by the data selector
  pnLiveChart = 11,
  pnReportSelector = 12,
  pnConfigCheck = 13,
  pnReceiverList = 14,
  pnAuditTrail = 16,
};
