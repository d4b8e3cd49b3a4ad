// Little-endian reading of resource bytes, shared by the resource readers. Reads past the end
// set `failed` and return zeros, so a reader checks once at the end of what it read.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace win32 {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t offset() const { return at_; }
    std::size_t size() const { return bytes_.size(); }
    bool failed() const { return failed_; }
    bool atEnd() const { return at_ >= bytes_.size(); }

    std::uint8_t u8() { return std::uint8_t(take(1)); }
    std::uint16_t u16() { return std::uint16_t(take(2)); }
    std::uint32_t u32() { return std::uint32_t(take(4)); }
    void seek(std::size_t at) {
        if (at > bytes_.size()) failed_ = true, at = bytes_.size();
        at_ = at;
    }
    void align4() { seek((at_ + 3) & ~std::size_t(3)); }
    std::span<const std::uint8_t> bytes(std::size_t n) {
        if (n > bytes_.size() - at_) {
            failed_ = true;
            n = bytes_.size() - at_;
        }
        auto part = bytes_.subspan(at_, n);
        at_ += n;
        return part;
    }
    // A zero-terminated UTF-16 text, returned as UTF-8.
    std::string text();

private:
    std::uint32_t take(int n) {
        if (std::size_t(n) > bytes_.size() - at_) {
            failed_ = true;
            at_ = bytes_.size();
            return 0;
        }
        std::uint32_t v = 0;
        for (int k = 0; k < n; ++k) v |= std::uint32_t(bytes_[at_ + std::size_t(k)]) << (8 * k);
        at_ += std::size_t(n);
        return v;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};


}  // namespace win32
