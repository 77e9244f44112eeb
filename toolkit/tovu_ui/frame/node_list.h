#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "tovu_ui/frame/node.h"
#include "tovu_ui/stop.h"

namespace tovu_ui::frame {

// A pass's nodes in order, read like a vector. Clearing keeps the nodes built as leftovers past
// the end, and a node appended where a leftover lies replaces it then: a leftover is taken apart
// only when its place is written, never in a pass of its own, so its memory is touched once.
class NodeList {
 public:
  using value_type = Node;
  using iterator = Node*;
  using const_iterator = const Node*;

  NodeList() = default;
  NodeList(NodeList&& other) noexcept
      : built_(std::exchange(other.built_, {})), size_(std::exchange(other.size_, 0)) {}
  NodeList& operator=(NodeList&& other) noexcept {
    if (this != &other) {
      built_ = std::exchange(other.built_, {});
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Node* data() { return built_.data(); }
  const Node* data() const { return built_.data(); }
  Node* begin() { return built_.data(); }
  Node* end() { return built_.data() + size_; }
  const Node* begin() const { return built_.data(); }
  const Node* end() const { return built_.data() + size_; }
  Node& operator[](std::size_t i) { return built_[i]; }
  const Node& operator[](std::size_t i) const { return built_[i]; }
  Node& at(std::size_t i) {
    if (i >= size_) stop_program("a node index past the end of the frame");
    return built_[i];
  }
  const Node& at(std::size_t i) const {
    if (i >= size_) stop_program("a node index past the end of the frame");
    return built_[i];
  }
  Node& front() { return built_[0]; }
  const Node& front() const { return built_[0]; }
  Node& back() { return built_[size_ - 1]; }
  const Node& back() const { return built_[size_ - 1]; }

  template <class... Args>
  Node& emplace_back(Args&&... args) {
    if (size_ < built_.size()) {
      Node& slot = built_[size_];
      std::destroy_at(&slot);
      std::construct_at(&slot, std::forward<Args>(args)...);
      ++size_;
      return slot;
    }
    Node& added = built_.emplace_back(std::forward<Args>(args)...);
    ++size_;
    return added;
  }
  void push_back(Node&& node) { emplace_back(std::move(node)); }
  // Empty from the outside; every node stays built as a leftover.
  void clear() { size_ = 0; }

  // The leftover at `i` (at or past the end), or null when none is built there.
  Node* leftover(std::size_t i) { return i >= size_ && i < built_.size() ? &built_[i] : nullptr; }
  // How many nodes are built, leftovers included.
  std::size_t built() const { return built_.size(); }

 private:
  std::vector<Node> built_;  // the first `size_` are the pass's, the rest leftovers
  std::size_t size_ = 0;
};

}  // namespace tovu_ui::frame
