#pragma once
// What the data selector does with the chosen data: the window opens it for
// one of its three data commands.

enum TDataViewMode : int {
  dvmViewData = 1,       // "View Stored Data": the chart
  dvmExportToExcel = 2,  // the spreadsheet template export
  dvmExportToCSV = 3,
};
