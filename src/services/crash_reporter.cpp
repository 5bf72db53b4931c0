#include "src/services/crash_reporter.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/platform/paths.h"

#if !defined(__EMSCRIPTEN__)
#include <backward.hpp>
#endif

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <unistd.h>

namespace trickshot {

namespace {

// Set up front, so the dying process has nothing to work out but the trace.
std::string g_folder;
bool g_installed = false;

#if defined(__EMSCRIPTEN__)
// The browser has no signals and no native frames to walk: a report gives the reason only.
struct NoTrace {};
using StackTrace = NoTrace;
#else
using StackTrace = backward::StackTrace;
#endif

// Writes the report: the reason, then the trace from `trace`'s first frame.
void WriteReport(const std::string& reason, [[maybe_unused]] StackTrace& trace) {
  if (g_folder.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(g_folder, ec);
  char stamp[32] = "unknown-time";
  const std::time_t now = std::time(nullptr);
  if (std::tm utc{}; gmtime_r(&now, &utc)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::string file = g_folder + "/crash-" + stamp + "-" + std::to_string(::getpid()) + ".txt";
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (!out) return;
  std::fprintf(out, "Trickshot crash report\nTime (UTC): %s\nReason: %s\n\n", stamp, reason.c_str());
#if !defined(__EMSCRIPTEN__)
  backward::Printer printer;
  printer.color_mode = backward::ColorMode::never;
  printer.address = true;
  printer.object = false;
  printer.snippet = false;
  printer.print(trace, out);
#endif
  std::fclose(out);
  std::fprintf(stderr, "Trickshot: a crash report was written to %s\n", file.c_str());
}

#if !defined(__EMSCRIPTEN__)
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGABRT: return "SIGABRT (abort)";
    case SIGFPE: return "SIGFPE (arithmetic fault)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGBUS: return "SIGBUS (bus error)";
  }
  return "a fatal signal";
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
  backward::StackTrace trace;
#if defined(__x86_64__)
  void* at = uc ? reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]) : nullptr;
#elif defined(__aarch64__)
  void* at = uc ? reinterpret_cast<void*>(uc->uc_mcontext.pc) : nullptr;
#else
  void* at = nullptr;
#endif
  // From the faulting instruction when it is known, so the report starts at the crashing function.
  if (at) trace.load_from(at, 48, context, info ? info->si_addr : nullptr);
  else trace.load_here(48, context, info ? info->si_addr : nullptr);
  WriteReport(SignalName(signal), trace);
  // Die of the same signal, as the platform expects.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}
#endif

void OnTerminate() {
  std::string reason = "an exception nothing caught";
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      reason = std::string("uncaught exception: ") + e.what();
    } catch (...) {
      reason = "uncaught exception of a type not derived from std::exception";
    }
  } else {
    reason = "std::terminate without an exception";
  }
  StackTrace trace;
#if !defined(__EMSCRIPTEN__)
  trace.load_here(48);
  trace.skip_n_firsts(2);  // this handler and the library's terminate
#endif
  WriteReport(reason, trace);
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

}  // namespace

void CrashReporter::Install(const std::filesystem::path& folder) {
  g_folder = folder.string();
  if (g_installed) return;
  g_installed = true;
  std::set_terminate(&OnTerminate);
#if !defined(__EMSCRIPTEN__)
  // An alternate stack, so a stack overflow can still be reported.
  // Symbolising reads debug information, which needs far more than a minimal signal stack.
  static std::vector<char> altStack(size_t(1) << 21);
  stack_t ss{};
  ss.ss_sp = altStack.data();
  ss.ss_size = altStack.size();
  sigaltstack(&ss, nullptr);
  struct sigaction action {};
  action.sa_sigaction = &OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaction(s, &action, nullptr);
#endif
}

std::vector<std::filesystem::path> CrashReporter::WaitingReports() {
  std::vector<std::filesystem::path> reports;
  const std::filesystem::path folder = engine::DataPaths::FileInDataDirectory(kFolder);
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return reports;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && entry.path().extension() == ".txt") reports.push_back(entry.path());
  std::sort(reports.begin(), reports.end());
  return reports;
}

int CrashReporter::LogWaitingReports() {
  const std::vector<std::filesystem::path> reports = WaitingReports();
  for (const auto& report : reports) engine::Log::Warning("A crash report is waiting: {}", report.string());
  return int(reports.size());
}

void CrashReporter::Awake() {
  SingletonCreate<CrashReporter>::Awake();
  if (IsDestroyed()) return;
  sceneObject().DontDestroyOnLoad();
  LogWaitingReports();
  Install(engine::DataPaths::FileInDataDirectory(kFolder));
}

}  // namespace trickshot
