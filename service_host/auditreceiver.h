#pragma once
// Takes audit entries from programs that may not write the audit trail
// themselves (members of the group changing site settings) on a socket in the
// audit folder, and appends them in the name of the connected user, as the
// kernel reports it: a caller cannot claim to be someone else.
#include <QString>
#include <thread>

class TAuditReceiver {
 public:
  TAuditReceiver() = default;
  ~TAuditReceiver();
  TAuditReceiver(const TAuditReceiver&) = delete;
  TAuditReceiver& operator=(const TAuditReceiver&) = delete;

  // Listens on AuditSocketPath(); false with the reason when it cannot.
  bool Start(QString* error = nullptr);
  void Stop();

 private:
  void Run();
  int fListen = -1;
  int fWake[2] = {-1, -1};
  std::thread fThread;
};
