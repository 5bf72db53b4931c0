/*
 * Runs the level solver as a child process and turns its JSON report into a SolveResult. Start
 * writes the level into a fresh temporary folder, spawns the solver and leaves its pid to a waiter
 * thread. That thread reaps the child, reads the report, stores the result under the mutex and
 * then clears the running flag, while the caller polls Running and Result. The folder outlives the
 * run: the next Start or the destructor removes it, after joining the waiter.
 */
#include "app/editor/solver_client.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace trickshot::editor {

std::vector<std::string> SolverCommand(const std::filesystem::path& executable, const std::filesystem::path& assetRoot,
                                       const std::string& funnel, int index, const std::filesystem::path& work) {
  // The first element is also the path posix_spawn runs, so the executable must stay in front.
  std::vector<std::string> command = {executable.string(), "--solve", "--asset-root", assetRoot.string()};
  if (!funnel.empty()) command.insert(command.end(), {"--funnel", funnel});
  command.insert(command.end(), {"--level", std::to_string(index), "--report", (work / "report.json").string(), "--out",
                                 (work / "solutions").string()});
  return command;
}

SolveResult ParseSolveReport(const std::string& reportText) {
  SolveResult result;
  // With exceptions off, malformed text gives a discarded value, which is not an object, so it
  // ends in the same error as a report without levels.
  const nlohmann::json report = nlohmann::json::parse(reportText, nullptr, false);
  const nlohmann::json* level = nullptr;
  if (report.is_object() && report.contains("levels") && report["levels"].is_array() && !report["levels"].empty())
    level = &report["levels"][0];
  if (!level || !level->is_object()) {
    result.error = "the solver's report names no level";
    return result;
  }
  result.threeStars = level->value("threeStars", 0);
  result.error = level->value("error", "");
  // A missing or null count leaves the optional empty, which the check at the end turns into an
  // error.
  if ((*level).contains("fewestShots") && (*level)["fewestShots"].is_number_integer())
    result.fewestShots = (*level)["fewestShots"].get<int>();
  if (level->contains("shots") && (*level)["shots"].is_array())
    for (const nlohmann::json& s : (*level)["shots"]) {
      if (!s.is_object()) continue;
      SolveResult::Shot shot;
      shot.weapon = s.value("weapon", "");
      shot.yaw = s.value("yaw", 0.0f);
      // Without a window the range shrinks to the aim itself: yaw 12 gives 12 to 12.
      shot.yawFrom = shot.yawTo = shot.yaw;
      if (s.contains("window") && s["window"].is_object()) {
        const nlohmann::json& w = s["window"];
        shot.yawFrom = w.value("yawFrom", shot.yaw);
        shot.yawTo = w.value("yawTo", shot.yaw);
        if (w.contains("time") && w["time"].is_object()) {
          shot.timed = true;
          shot.seconds = w["time"].value("seconds", 0.0);
        }
      }
      result.shots.push_back(shot);
    }
  // A reason given by the report is kept; this text only fills an empty one.
  if (!result.fewestShots && result.error.empty()) result.error = "the solver found no winning shots";
  return result;
}

namespace {

class ProcessSolver final : public SolverClient {
 public:
  explicit ProcessSolver(std::filesystem::path executable) : executable_(std::move(executable)) {}
  ~ProcessSolver() override {
    // The join comes first: Finish still reads the folder that Cleanup removes, and destroying a
    // joinable std::thread would terminate the editor.
    if (waiter_.joinable()) waiter_.join();
    Cleanup();
  }

  bool Start(const std::string& levelText, const LevelPlace& place, std::string& error) override {
    if (running_) {
      error = "the solver is already running";
      return false;
    }
    // A finished waiter stays joinable until it is joined, and assigning a new thread over it
    // below would terminate the process.
    if (waiter_.joinable()) waiter_.join();
    Cleanup();
    // A fresh folder holding the level under its own resource path, so the catalogue, the
    // funnel and every other asset stay the shipped ones.
    std::string pattern = (std::filesystem::temp_directory_path() / "trickshot-solve-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern then holds the real folder name.
    if (!::mkdtemp(pattern.data())) {
      error = "no temporary folder for the solver";
      return false;
    }
    // Set as soon as the folder exists, so a Start that fails further down still gets it removed
    // by a later Cleanup.
    work_ = pattern;
    const std::filesystem::path root = work_ / "assets";
    const std::filesystem::path resource = root / (place.resource + ".json");
    std::error_code ec;
    std::filesystem::create_directories(resource.parent_path(), ec);
    std::string writeError;
    if (ec || !WriteLevelFile(resource.parent_path(), resource.stem().string(), levelText, writeError)) {
      error = writeError.empty() ? "the level cannot be written for the solver" : writeError;
      return false;
    }
    const std::vector<std::string> command = SolverCommand(executable_, root, place.funnel, place.index, work_);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (work_ / "output.txt").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order added: stderr must be copied from stdout after stdout points at
    // the log file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    // These pointers reach into the strings of `command`, which must stay alive and unchanged
    // until posix_spawn returns.
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      error = fmt::format("the solver '{}' cannot be started", executable_.string());
      return false;
    }
    {
      std::lock_guard lock(mutex_);
      result_.reset();
    }
    // Set before the thread exists. The other way round, a quick Finish could clear the flag first
    // and this line would leave it true for good.
    running_ = true;
    waiter_ = std::thread([this, pid] {
      int status = 0;
      // A signal can interrupt the wait; only then is it repeated.
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      Finish(status);
    });
    return true;
  }

  bool Running() const override { return running_; }

  std::optional<SolveResult> Result() const override {
    std::lock_guard lock(mutex_);
    return result_;
  }

 private:
  void Finish(int status) {
    SolveResult result;
    std::string output, report, readError;
    ReadTextFile(work_ / "output.txt", output, readError);
    // A readable report decides the result whatever the exit status; the status only words the
    // error when there is none.
    if (ReadTextFile(work_ / "report.json", report, readError)) {
      result = ParseSolveReport(report);
    } else {
      // No report: the solver did not run (an older build without --solve or --asset-root) or died.
      result.error = WIFEXITED(status) ? fmt::format("the solver wrote no report (exit code {})", WEXITSTATUS(status))
                                       : "the solver process died";
    }
    result.output = output;
    {
      std::lock_guard lock(mutex_);
      result_ = std::move(result);
    }
    // Cleared last, so a caller that sees Running turn false finds the new result in place.
    running_ = false;
  }

  void Cleanup() {
    if (work_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(work_, ec);
    work_.clear();
  }

  std::filesystem::path executable_;
  std::filesystem::path work_;
  std::atomic<bool> running_{false};
  std::thread waiter_;
  mutable std::mutex mutex_;
  std::optional<SolveResult> result_;
};

}  // namespace

std::unique_ptr<SolverClient> MakeProcessSolver(std::filesystem::path executable) {
  return std::make_unique<ProcessSolver>(std::move(executable));
}

}  // namespace trickshot::editor
