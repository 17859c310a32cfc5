#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>
#include <vector>

namespace tressel::core {

// A few blocks of memory that copies borrow in turn: as many copies as there are
// blocks stream through them at once, and the others wait for one. On a network share
// this keeps large copies from splitting the wire between them, and it bounds their
// memory whatever the number of jobs. A block is made at its first loan. Every member
// may be called from several threads at once.
class SharedBlocks {
 public:
  // A borrowed block, given back when this ends.
  class Loan {
   public:
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;
    Loan(Loan&& other) noexcept;
    Loan& operator=(Loan&&) = delete;
    ~Loan();

    std::span<std::byte> bytes() { return block_; }

   private:
    friend class SharedBlocks;
    Loan(SharedBlocks& owner, std::vector<std::byte> block)
        : owner_(&owner), block_(std::move(block)) {}

    SharedBlocks* owner_;
    std::vector<std::byte> block_;
  };

  // `count` blocks of `size` bytes, both from 1.
  SharedBlocks(int count, std::size_t size);

  // Waits until a block is free, and lends it.
  Loan Borrow();
  // How many are waiting in Borrow() now.
  int Waiting() const;

 private:
  void GiveBack(std::vector<std::byte> block);

  mutable std::mutex mutex_;
  std::condition_variable given_back_;
  const std::size_t size_;
  int unmade_;                                // blocks not yet made
  std::vector<std::vector<std::byte>> free_;  // its room is taken at the start
  int waiting_ = 0;
};

}  // namespace tressel::core
