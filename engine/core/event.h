// Typed multicast events. Handlers run in subscription order; a handler may subscribe or
// unsubscribe (itself or others) while the event is raised: removed handlers are not called,
// added ones wait for the next raise. Subscribing and unsubscribing cost O(log n) amortised, so
// thousands of subscribers (every prop of a large level) come and go in linear time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

using SubscriptionId = uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  SubscriptionId Subscribe(Handler handler) {
    SubscriptionId id = ++nextId_;
    entries_->push_back({id, std::move(handler), true});
    return id;
  }
  void Unsubscribe(SubscriptionId id) {
    // Entries stay in subscription order, so their ids ascend.
    auto it = std::lower_bound(entries_->begin(), entries_->end(), id, [](const Entry& e, SubscriptionId v) { return e.id < v; });
    if (it == entries_->end() || it->id != id || !it->live) return;
    it->live = false;
    ++dead_;
    if (raising_ == 0 && dead_ * 2 > entries_->size()) Compact();
  }
  void Clear() {
    for (auto& e : *entries_) e.live = false;
    dead_ = entries_->size();
    if (raising_ == 0) Compact();
  }
  size_t Count() const {
    return size_t(std::count_if(entries_->begin(), entries_->end(), [](auto& e) { return e.live; }));
  }
  void Invoke(Args... args) {
    auto entries = entries_;  // keeps the list alive if the owner goes away inside a handler
    size_t n = entries->size();
    ++raising_;
    for (size_t i = 0; i < n && i < entries->size(); ++i) {
      if (!(*entries)[i].live) continue;
      Handler h = (*entries)[i].handler;  // copy: the vector may grow during the call
      h(args...);
    }
    --raising_;
    if (raising_ == 0 && dead_ > 0) Compact();
  }
  void operator()(Args... args) { Invoke(args...); }

 private:
  struct Entry {
    SubscriptionId id;
    Handler handler;
    bool live;
  };
  void Compact() {
    entries_->erase(std::remove_if(entries_->begin(), entries_->end(), [](auto& e) { return !e.live; }),
                    entries_->end());
    dead_ = 0;
  }
  std::shared_ptr<std::vector<Entry>> entries_ = std::make_shared<std::vector<Entry>>();
  SubscriptionId nextId_ = 0;
  int raising_ = 0;
  size_t dead_ = 0;  // entries marked not live, still in the list
};

}  // namespace engine
