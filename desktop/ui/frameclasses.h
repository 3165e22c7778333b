#pragma once
// Page classes of the desktop window, by class name. ShowFrame creates pages
// through this table; a page class that is not registered has no page yet, and
// the window hides the commands that would open it.
#include <QString>
#include <functional>

class QWidget;
class TframeBase;

using TFrameFactory = std::function<TframeBase*(QWidget* owner)>;

void RegisterFrameClass(const QString& className, TFrameFactory factory);
bool IsFrameClassRegistered(const QString& className);
// nullptr for an unknown class name.
TframeBase* CreateFrame(const QString& className, QWidget* owner);

template <class T>
void RegisterFrameClass() {
  RegisterFrameClass(QString::fromLatin1(T::staticMetaObject.className()),
                     [](QWidget* owner) -> TframeBase* { return new T(owner); });
}

// Registers every page this program has (the window calls it at creation).
void RegisterDesktopPages();
