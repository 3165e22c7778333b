#pragma once
// Help pages by context number. The pages are HTML files in the "help" folder of
// the program folder; they open in one help window of the program.
#include <QString>
#include <QWidget>

class QTextBrowser;

// Context number -> page file name ("welcome.html"...); empty when the number has no page.
QString HelpPageForContext(int context);
// Folder holding the help pages, ending with "/".
QString HelpFolder();
// Opens the page of the context; a number without a page opens the default page.
// Returns the help window (nullptr when the help folder is missing).
// owner: a modal dialog that must not lock the help window out (nullptr: none).
QWidget* ShowHelpContext(int context, QWidget* owner = nullptr);
// Makes the help window independent of owner again (before owner goes).
void ReleaseHelpWindow(QWidget* owner);
// Closes every help window of the program.
void CloseHelpWindows();

class THelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit THelpWindow(QWidget* parent = nullptr);
  void OpenPage(const QString& filePath);
  QString CurrentPage() const;

 private:
  QTextBrowser* fBrowser;
};
