// WorkerPool: runs jobs in forked copies of this process, a few at a time, and hands each job's
// output back through a pipe. The game keeps process-wide state (singletons, the scene, the
// physics world), so parallel work runs in processes rather than threads, and a fork starts each
// one from the state this process holds: a loaded level, or a level already played up to a shot.
// A child that dies reports failure instead of output. Linux only (fork, poll, prctl).
#pragma once

#include <sys/types.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace trickshot::solver {

// A count of jobs that may run at once across processes: a pipe holding one byte per free place,
// shared by the processes forked after it was made (levels solved side by side draw on one count).
class JobTokens {
 public:
  explicit JobTokens(int count);
  ~JobTokens();
  JobTokens(const JobTokens&) = delete;
  JobTokens& operator=(const JobTokens&) = delete;

  bool TryTake();  // takes a place if one is free, without waiting
  void Give(int count = 1);
  int fd() const { return read_; }  // readable while a place is free

 private:
  int read_ = -1, write_ = -1;
};

class WorkerPool {
 public:
  using Work = std::function<std::string()>;
  using Done = std::function<void(bool ok, const std::string& output)>;

  // At most `jobs` at once, and each only with a place from `tokens` when given.
  explicit WorkerPool(int jobs, JobTokens* tokens = nullptr);
  ~WorkerPool();  // stops what still runs
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int jobs() const { return jobs_; }
  // Queues `work`; `done` runs in this process when it has finished. `done` may submit more.
  void Submit(Work work, Done done);
  // Runs the queue until every job has finished.
  void Wait();
  // Stops the running jobs and drops the queued ones; their `done` is not called.
  void Cancel();

  // Runs `work` in one forked child and waits for it; false when the child did not finish
  // normally (its output is then what it wrote before it died).
  static bool RunForked(const Work& work, std::string& output);

  // The CPUs this process may run on (its affinity mask), at least 1.
  static int AvailableCpus();

 private:
  struct Running {
    pid_t pid = -1;
    int fd = -1;
    std::string output;
    Done done;
  };
  struct Pending {
    Work work;
    Done done;
  };
  void Start(Pending job);
  void Finish(size_t index);

  int jobs_;
  JobTokens* tokens_;
  std::deque<Pending> pending_;
  std::vector<Running> running_;
};

}  // namespace trickshot::solver
