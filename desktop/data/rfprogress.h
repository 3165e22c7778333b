#pragma once
// The optional progress indicator long reads report to (not owned). The
// desktop wraps its progress panel with TRfProgressOf.

#include <QString>

class TRfProgress {
 public:
  virtual ~TRfProgress() = default;
  virtual void SetCaption(const QString& text) = 0;
  virtual void SetMin(int value) = 0;
  virtual void SetMax(int value) = 0;
  virtual void SetPosition(int value) = 0;
};

// Adapter for any object with SetCaption/SetMin/SetMax/SetPosition.
template <class T>
class TRfProgressOf final : public TRfProgress {
 public:
  explicit TRfProgressOf(T* target) : fTarget(target) {}
  void SetCaption(const QString& text) override { fTarget->SetCaption(text); }
  void SetMin(int value) override { fTarget->SetMin(value); }
  void SetMax(int value) override { fTarget->SetMax(value); }
  void SetPosition(int value) override { fTarget->SetPosition(value); }

 private:
  T* fTarget;
};
