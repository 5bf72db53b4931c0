// CrashReporter: when the process dies of a fatal signal (a bad memory access, an abort, a
// floating-point fault, an illegal instruction, a bus error) or of an exception nothing caught, it
// writes a crash report into the data directory's "crash-reports" folder: what killed the process
// and the symbolised stack trace of the thread that died (function, file and line of each frame,
// from the binary's debug information through backward-cpp), and nothing else about the player or
// the machine. The next start logs that a report is waiting. Its object survives scene loads.
#pragma once

#include "src/foundation/singleton.h"

#include <filesystem>
#include <string>
#include <vector>

namespace trickshot {

class CrashReporter : public SingletonCreate<CrashReporter> {
  TRICKSHOT_TYPE(CrashReporter)
 public:
  static constexpr std::string_view kFolder = "crash-reports";

  // Keeps the object across scene loads, installs the handlers and logs the waiting reports.
  void Awake() override;
  void Reflect(engine::FieldVisitor&) override {}

  // Installs the signal and terminate handlers for this process (once); reports go to `folder`.
  static void Install(const std::filesystem::path& folder);
  // The reports in the data directory's folder, oldest first.
  static std::vector<std::filesystem::path> WaitingReports();
  // Logs one warning per waiting report; returns how many there are.
  static int LogWaitingReports();
};

}  // namespace trickshot
