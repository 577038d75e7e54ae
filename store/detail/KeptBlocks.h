#pragma once

#include <array>
#include <cstddef>

namespace dbms {

// The large blocks that a statement gave back, kept for the next one to take
// instead of being returned to the kernel: pages already backed are reused
// without a fault (on a virtual machine whose host takes back what the guest
// frees, a fresh page can wait long for the host). Bookkeeping only: the
// caller maps and unmaps, and decides the bound, which may change from one
// call to the next (block_memory keeps what the memory limit has room for).
// Not thread-safe.
class KeptBlocks {
public:
    struct Block {
        void* address = nullptr;
        std::size_t bytes = 0;
    };

    static constexpr std::size_t kMaxBlocks = 64;

    std::size_t bytes() const { return bytes_; }
    bool empty() const { return count_ == 0; }

    // The block nearest to bytes in size among those from half to twice as
    // large, taken out; an empty Block when there is none.
    Block take(std::size_t bytes);
    bool full() const { return count_ == kMaxBlocks; }
    // Keeps block, the newest; the caller first makes room (dropOldest) when
    // full() or when bytes() + block.bytes would pass its bound.
    void keep(Block block);
    // The oldest kept block, taken out (there must be one).
    Block dropOldest();

private:
    void removeAt(std::size_t index);

    // In the order they were kept, oldest first.
    std::array<Block, kMaxBlocks> blocks_{};
    std::size_t count_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace dbms
