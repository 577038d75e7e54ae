#pragma once

#include <cstddef>

namespace dbms::block_memory {

// The memory of the growing blocks that hold a column's values and the
// command history's arrays. A block of less than kMappedBlockBytes comes from
// operator new. A larger one is a mapping of its own pages: it grows in place
// or by moving its pages (no copy, so growth never holds the old and the new
// block at once), and a block whose every byte is about to be written may have
// its pages supplied up front, in one step rather than a fault per page. A
// large block given back is kept for a later one of about its size (up to a
// bound, within the memory limit's room: KeptBlocks), so its contents are
// not zeroed when it is taken again.
// Where pages cannot be mapped, and under AddressSanitizer, every block comes
// from operator new.

constexpr std::size_t kMappedBlockBytes = std::size_t{1} << 20;

// Whether the bytes are about to be written in full.
enum class Fill { AsUsed, Whole };

// Room for bytes bytes (bytes > 0). Throws std::bad_alloc.
void* allocate(std::size_t bytes, Fill fill);
// The block of oldBytes at block (which may be null when oldBytes is 0) made
// bytes long (bytes > oldBytes), keeping its first keptBytes; the block may
// move. On failure throws std::bad_alloc and leaves the block as it was.
void* grow(void* block, std::size_t oldBytes, std::size_t keptBytes, std::size_t bytes);
// Gives back a block of bytes that allocate or grow returned; null does nothing.
void release(void* block, std::size_t bytes) noexcept;
// Returns the kept blocks to the kernel; the bytes they took.
std::size_t giveBackKept() noexcept;
// The bytes the kept blocks take now.
std::size_t keptBytes() noexcept;

}  // namespace dbms::block_memory
