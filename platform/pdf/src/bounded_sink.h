// The end of a qpdf pipeline that keeps what reaches it, up to a limit: a stream whose decoded
// data would pass the limit stops at once instead of filling memory.
#pragma once

#include <qpdf/Pipeline.hh>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vexel::platform::detail {

class BoundedSink : public Pipeline {
  public:
    explicit BoundedSink(size_t limit) : Pipeline("bounded sink", nullptr), limit_(limit) {}

    void write(unsigned char const* data, size_t len) override {
        if (len > limit_ - bytes_.size()) {
            overflowed_ = true;
            throw std::length_error("image data beyond its size");
        }
        bytes_.insert(bytes_.end(), data, data + len);
    }
    void finish() override {}

    bool Overflowed() const { return overflowed_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }

  private:
    size_t limit_;
    bool overflowed_ = false;
    std::vector<uint8_t> bytes_;
};

}  // namespace vexel::platform::detail
