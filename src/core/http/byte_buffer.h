#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace tevrin {

// Bytes received, in one buffer that grows only when told to. Unlike
// std::string, growing the size leaves the new bytes unwritten: a receive
// writes them, and zeroing megabytes first would cost as much again. Sizes
// are signed, as the limits computed against them can go below zero.
class ByteBuffer {
public:
    using Size = std::ptrdiff_t;

    ByteBuffer() = default;
    ByteBuffer(ByteBuffer&&) noexcept = default;
    ByteBuffer& operator=(ByteBuffer&&) noexcept = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    const char* data() const { return data_.get(); }
    char* data() { return data_.get(); }
    Size size() const { return size_; }
    Size capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data_.get(), static_cast<std::size_t>(size_)}; }

    // Room for at least `capacity` bytes; only the bytes held are copied.
    void reserve(Size capacity)
    {
        if (capacity > capacity_)
            reallocate(capacity);
    }
    // The new bytes, if any, are left as they are: the caller writes them.
    void resize(Size size)
    {
        reserve(size);
        size_ = size;
    }
    void append(const char* bytes, Size count)
    {
        if (count <= 0)
            return;
        if (size_ + count > capacity_)
            reallocate(std::max(size_ + count, capacity_ * 2));
        std::memcpy(data_.get() + size_, bytes, static_cast<std::size_t>(count));
        size_ += count;
    }
    // Empties it and keeps its memory.
    void clear() { size_ = 0; }
    // Empties it and gives its memory back.
    void release()
    {
        data_.reset();
        size_ = 0;
        capacity_ = 0;
    }
    void shrinkToFit()
    {
        if (capacity_ > size_) {
            if (size_ == 0)
                release();
            else
                reallocate(size_);
        }
    }

    friend bool operator==(const ByteBuffer& buffer, std::string_view bytes)
    {
        return buffer.view() == bytes;
    }

private:
    void reallocate(Size capacity)
    {
        auto fresh = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(capacity));
        if (size_ > 0)
            std::memcpy(fresh.get(), data_.get(), static_cast<std::size_t>(size_));
        data_ = std::move(fresh);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    Size size_ = 0;
    Size capacity_ = 0;
};

} // namespace tevrin
