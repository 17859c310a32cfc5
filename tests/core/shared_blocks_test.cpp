#include "core/copy/shared_blocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "test_support.h"

namespace tressel {
namespace {

using core::SharedBlocks;
using test::WaitUntil;

TEST(SharedBlocksTest, ABlockHasTheSizeAskedForAndComesBackForTheNextLoan) {
  SharedBlocks blocks(1, 4096);
  std::byte* first = nullptr;
  {
    SharedBlocks::Loan loan = blocks.Borrow();
    ASSERT_EQ(loan.bytes().size(), 4096u);
    first = loan.bytes().data();
  }
  SharedBlocks::Loan again = blocks.Borrow();
  EXPECT_EQ(again.bytes().data(), first);
}

TEST(SharedBlocksTest, ABorrowerWaitsWhileEveryBlockIsLentAndGetsOneGivenBack) {
  SharedBlocks blocks(2, 64);
  // Declared before the loans, so joined after they are given back: a failed check
  // below does not leave the test waiting for ever.
  std::optional<std::jthread> third;
  std::optional<SharedBlocks::Loan> first(blocks.Borrow());
  SharedBlocks::Loan second = blocks.Borrow();
  ASSERT_NE(first->bytes().data(), second.bytes().data());
  std::byte* const given_back = first->bytes().data();

  std::atomic<std::byte*> lent{nullptr};
  third.emplace([&] {
    SharedBlocks::Loan loan = blocks.Borrow();
    lent = loan.bytes().data();
  });
  ASSERT_TRUE(WaitUntil([&] { return blocks.Waiting() == 1; }));
  EXPECT_EQ(lent.load(), nullptr) << "a third block was lent while two were out";

  first.reset();
  ASSERT_TRUE(WaitUntil([&] { return lent.load() != nullptr; }));
  // The block given back, not a third one: memory stays at two blocks.
  EXPECT_EQ(lent.load(), given_back);
  EXPECT_EQ(blocks.Waiting(), 0);
}

TEST(SharedBlocksTest, ALoanMovedOnIsGivenBackOnce) {
  SharedBlocks blocks(1, 16);
  std::atomic<bool> lent{false};
  std::optional<std::jthread> other;  // joined after the loan is given back
  std::optional<SharedBlocks::Loan> moved;
  {
    SharedBlocks::Loan loan = blocks.Borrow();
    moved.emplace(std::move(loan));
  }
  // The moved-from loan gave nothing back: the one block is still out.
  other.emplace([&] {
    const SharedBlocks::Loan loan = blocks.Borrow();
    lent = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return blocks.Waiting() == 1; }));
  EXPECT_FALSE(lent.load());
  moved.reset();
  EXPECT_TRUE(WaitUntil([&] { return lent.load(); }));
}

}  // namespace
}  // namespace tressel
