/*
 * Blocks enter at the end of one array through keep and leave through removeAt, which take and
 * dropOldest share, so the count and the byte total change together.
 */
#include "store/detail/KeptBlocks.h"

namespace dbms {

KeptBlocks::Block KeptBlocks::take(std::size_t bytes) {
    std::size_t best = count_;
    std::size_t bestDistance = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const std::size_t size = blocks_[i].bytes;
        // For bytes = 5, sizes 3 to 10 pass: 2 is below 3, and 11 halves, rounded up, to 6.
        if (size < (bytes + 1) / 2 || (size + 1) / 2 > bytes) continue;
        const std::size_t distance = size > bytes ? size - bytes : bytes - size;
        // Strictly less, so of two equally near blocks the older is taken.
        if (best == count_ || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best == count_) return Block{};
    const Block taken = blocks_[best];
    removeAt(best);
    return taken;
}

void KeptBlocks::keep(Block block) {
    // There is no check here: a full array would be written past its end.
    blocks_[count_++] = block;
    bytes_ += block.bytes;
}

KeptBlocks::Block KeptBlocks::dropOldest() {
    const Block oldest = blocks_[0];
    removeAt(0);
    return oldest;
}

void KeptBlocks::removeAt(std::size_t index) {
    // Subtracted first, as the shift below overwrites this entry; shifting rather than swapping in
    // the last keeps index 0 the oldest.
    bytes_ -= blocks_[index].bytes;
    for (std::size_t i = index + 1; i < count_; ++i) blocks_[i - 1] = blocks_[i];
    --count_;
}

}  // namespace dbms
