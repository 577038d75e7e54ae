#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "store/detail/BlockMemory.h"

namespace dbms {

// An array of trivially copyable elements that grows by doubling, whose room
// a writer may fill in place: makeRoom(n) gives where the next n elements go,
// endAt(p) then says where they end. Copies are independent. It serves where
// a std::vector's checks on every element would cost more than the work
// itself: the text and the value ends of a column, the token views of a
// statement, the line starts of the command history. Its memory comes from
// block_memory, so a large array grows without a copy.
template <typename T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray& other) {
        if (other.size_ == 0) return;
        data_ = static_cast<T*>(block_memory::allocate(other.size_ * sizeof(T), block_memory::Fill::Whole));
        std::memcpy(static_cast<void*>(data_), other.data_, other.size_ * sizeof(T));
        size_ = other.size_;
        capacity_ = other.size_;
    }
    GrowingArray(GrowingArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    GrowingArray& operator=(const GrowingArray& other) {
        if (this != &other) *this = GrowingArray(other);
        return *this;
    }
    GrowingArray& operator=(GrowingArray&& other) noexcept {
        if (this != &other) {
            if (data_ != nullptr) block_memory::release(data_, capacity_ * sizeof(T));
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    ~GrowingArray() {
        if (data_ != nullptr) block_memory::release(data_, capacity_ * sizeof(T));
    }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](std::size_t index) { return data_[index]; }
    const T& operator[](std::size_t index) const { return data_[index]; }
    const T& back() const { return data_[size_ - 1]; }

    // Room for count elements in all, grown as needed.
    void reserve(std::size_t count) {
        if (count > capacity_) growTo(count);
    }
    // Room for count elements in all, every one of which is about to be
    // written: an empty array gets its room ready for writing at once.
    void reserveFilled(std::size_t count) {
        if (count <= capacity_) return;
        if (data_ != nullptr) {
            growTo(count);
            return;
        }
        if (count > kMaxCount) throw std::bad_alloc();
        data_ = static_cast<T*>(block_memory::allocate(count * sizeof(T), block_memory::Fill::Whole));
        capacity_ = count;
    }
    // Room for count elements more, at least doubling; the next one goes where it points.
    T* makeRoom(std::size_t count) {
        if (capacity_ - size_ < count) growTo(grown(std::max({size_ + count, 2 * capacity_, std::size_t{16}})));
        return data_ + size_;
    }
    // After elements were written through makeRoom: the array ends before end.
    void endAt(const T* end) { size_ = static_cast<std::size_t>(end - data_); }
    void push_back(const T& value) {
        if (size_ == capacity_) growTo(grownFrom(capacity_));
        data_[size_++] = value;
    }
    // After count elements were written past the end, within the room: counts them.
    void grow(std::size_t count) { size_ += count; }
    // Appends where room was made before: size() must be below capacity().
    void appendWithinRoom(const T& value) { data_[size_++] = value; }
    // Keeps the first count elements; count must not be above size().
    void truncate(std::size_t count) { size_ = count; }
    void clear() { size_ = 0; }

    // The room that an array of count elements grows to when one more comes:
    // double, at least 16, and from kJumpBytes on a block of its own (grown).
    static std::size_t grownFrom(std::size_t count) { return grown(std::max(2 * count, std::size_t{16})); }

private:
    static constexpr std::size_t kMaxCount = ~std::size_t{0} / sizeof(T);
    // An array that grows one element at a time past this many bytes goes
    // straight to a block of its own pages (block_memory), which grows later
    // without a copy, and whose pages take memory only once they are written.
    // The copies of the doublings up to that size are saved.
    static constexpr std::size_t kJumpBytes = std::size_t{64} << 10;

    static std::size_t grown(std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        if (bytes >= kJumpBytes && bytes < block_memory::kMappedBlockBytes) {
            return block_memory::kMappedBlockBytes / sizeof(T);
        }
        return count;
    }

    void growTo(std::size_t count) {
        if (count > kMaxCount) throw std::bad_alloc();
        data_ = static_cast<T*>(block_memory::grow(data_, capacity_ * sizeof(T), size_ * sizeof(T), count * sizeof(T)));
        capacity_ = count;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace dbms
