#include "app/solver/worker_pool.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace trickshot::solver {

namespace {

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

// Forks a child that runs `work` and writes its output to a pipe; returns the child's pid and the
// pipe's read end, or pid -1 when the fork failed. `inherited` are read ends the child closes.
pid_t Spawn(const WorkerPool::Work& work, int& readFd, const std::vector<int>& inherited) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    // A worker outlives no parent: it is stopped when the process that forked it ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(3);
    ::close(fds[0]);
    for (int fd : inherited) ::close(fd);
    int code = 0;
    try {
      WriteAll(fds[1], work());
    } catch (...) {
      code = 1;
    }
    ::close(fds[1]);
    // No destructors, no exit handlers: the state belongs to the parent's copy.
    ::_exit(code);
  }
  ::close(fds[1]);
  readFd = fds[0];
  return pid;
}

bool Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads what is there; false at the end of the pipe.
bool ReadSome(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    into.append(buffer, size_t(n));
    return true;
  }
}

}  // namespace

JobTokens::JobTokens(int count) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  read_ = fds[0];
  write_ = fds[1];
  ::fcntl(read_, F_SETFL, ::fcntl(read_, F_GETFL) | O_NONBLOCK);
  Give(std::max(1, count));
}

JobTokens::~JobTokens() {
  if (read_ >= 0) ::close(read_);
  if (write_ >= 0) ::close(write_);
}

bool JobTokens::TryTake() {
  if (read_ < 0) return true;  // no pipe: no limit
  char token;
  for (;;) {
    const ssize_t n = ::read(read_, &token, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1;
  }
}

void JobTokens::Give(int count) {
  if (write_ < 0) return;
  for (int i = 0; i < count; ++i) WriteAll(write_, "t");
}

WorkerPool::WorkerPool(int jobs, JobTokens* tokens) : jobs_(std::max(1, jobs)), tokens_(tokens) {}

WorkerPool::~WorkerPool() { Cancel(); }

void WorkerPool::Submit(Work work, Done done) { pending_.push_back({std::move(work), std::move(done)}); }

void WorkerPool::Start(Pending job) {
  std::vector<int> inherited;
  for (const Running& r : running_) inherited.push_back(r.fd);
  Running r;
  r.pid = Spawn(job.work, r.fd, inherited);
  r.done = std::move(job.done);
  if (r.pid < 0) {
    if (tokens_) tokens_->Give();
    r.done(false, "");
    return;
  }
  running_.push_back(std::move(r));
}

void WorkerPool::Finish(size_t index) {
  Running r = std::move(running_[index]);
  running_.erase(running_.begin() + long(index));
  ::close(r.fd);
  const bool ok = Reap(r.pid);
  if (tokens_) tokens_->Give();
  r.done(ok, r.output);
}

void WorkerPool::Wait() {
  for (;;) {
    while (int(running_.size()) < jobs_ && !pending_.empty()) {
      if (tokens_ && !tokens_->TryTake()) break;
      Pending job = std::move(pending_.front());
      pending_.pop_front();
      Start(std::move(job));
    }
    if (running_.empty() && pending_.empty()) return;
    std::vector<pollfd> polls;
    for (const Running& r : running_) polls.push_back({r.fd, POLLIN, 0});
    // Waiting for a place another process holds: wake when it gives one back.
    const bool waitForPlace = tokens_ && !pending_.empty() && int(running_.size()) < jobs_;
    if (waitForPlace) polls.push_back({tokens_->fd(), POLLIN, 0});
    if (::poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) continue;
      Cancel();
      return;
    }
    // A finished job's `done` may submit or cancel, which changes the list: poll again after it.
    for (size_t i = 0; i < running_.size(); ++i) {
      if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (!ReadSome(running_[i].fd, running_[i].output)) {
        Finish(i);
        break;
      }
    }
  }
}

void WorkerPool::Cancel() {
  pending_.clear();
  for (Running& r : running_) {
    ::kill(r.pid, SIGKILL);
    ::close(r.fd);
    Reap(r.pid);
    if (tokens_) tokens_->Give();
  }
  running_.clear();
}

bool WorkerPool::RunForked(const Work& work, std::string& output) {
  int fd = -1;
  const pid_t pid = Spawn(work, fd, {});
  if (pid < 0) return false;
  output.clear();
  while (ReadSome(fd, output)) {
  }
  ::close(fd);
  return Reap(pid);
}

int WorkerPool::AvailableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? int(n) : 1;
}

}  // namespace trickshot::solver
