#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace dbms {

// An array of trivially copyable elements that grows by doubling, whose room
// a writer may fill in place: makeRoom(n) gives where the next n elements go,
// endAt(p) then says where they end. Copies are independent. It serves where
// a std::vector's checks on every element would cost more than the work
// itself: the text of a column, the token views of a statement.
template <typename T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray& other) {
        if (other.size_ == 0) return;
        data_.reset(new T[other.size_]);
        std::copy(other.begin(), other.end(), data_.get());
        size_ = other.size_;
        capacity_ = other.size_;
    }
    GrowingArray(GrowingArray&& other) noexcept
        : data_(std::move(other.data_)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    GrowingArray& operator=(const GrowingArray& other) {
        if (this != &other) *this = GrowingArray(other);
        return *this;
    }
    GrowingArray& operator=(GrowingArray&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    const T* begin() const { return data_.get(); }
    const T* end() const { return data_.get() + size_; }
    const T& operator[](std::size_t index) const { return data_[index]; }

    // Room for count elements in all.
    void reserve(std::size_t count) {
        if (count <= capacity_) return;
        std::unique_ptr<T[]> grown(new T[count]);
        std::copy(begin(), end(), grown.get());
        data_ = std::move(grown);
        capacity_ = count;
    }
    // Room for count elements more, at least doubling; the next one goes where it points.
    T* makeRoom(std::size_t count) {
        if (capacity_ - size_ < count) reserve(std::max({size_ + count, 2 * capacity_, std::size_t{16}}));
        return data_.get() + size_;
    }
    // After elements were written through makeRoom: the array ends before end.
    void endAt(const T* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    void push_back(const T& value) {
        *makeRoom(1) = value;
        ++size_;
    }
    // Keeps the first count elements; count must not be above size().
    void truncate(std::size_t count) { size_ = count; }
    void clear() { size_ = 0; }

private:
    std::unique_ptr<T[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace dbms
