#pragma once
// Hands filled workbooks to the desktop's spreadsheet program.

// Makes TExcelSession::SetVisible(true) open the written workbook with the
// program the desktop associates with .xlsx files (when there is one).
void InstallDesktopWorkbookOpener();
