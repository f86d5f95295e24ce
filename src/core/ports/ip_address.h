#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace tevrin {

// One IPv4 or IPv6 address as the edition's socket calls take it (a socket
// address with no port, say). The core only keeps, compares and hands these
// back; what the bytes mean is the socket port's business.
class IpAddress {
public:
    // Room for the largest address an edition keeps (an IPv6 socket address).
    static constexpr std::size_t Capacity = 32;

    IpAddress() = default;
    // Null when size is zero or more than Capacity.
    static IpAddress fromBytes(const void* data, std::size_t size)
    {
        IpAddress address;
        if (size == 0 || size > Capacity)
            return address;
        std::memcpy(address.bytes_.data(), data, size);
        address.size_ = size;
        return address;
    }

    bool isNull() const { return size_ == 0; }
    const unsigned char* data() const { return bytes_.data(); }
    std::size_t size() const { return size_; }

    friend bool operator==(const IpAddress& a, const IpAddress& b)
    {
        return a.size_ == b.size_ && std::equal(a.data(), a.data() + a.size_, b.data());
    }

private:
    std::array<unsigned char, Capacity> bytes_{};
    std::size_t size_ = 0;
};

} // namespace tevrin
