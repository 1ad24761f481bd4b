#pragma once

#include <cstddef>
#include <new>
#include <sys/mman.h>

namespace gr::gles2::detail {

/// Pages mapped for one buffer alone, given back to the system when it goes. Decoded images go here
/// rather than on the heap: the heap keeps a large freed block for reuse (and, once it has seen blocks
/// that large freed, serves the next ones from its own pages), so the pixels of the last image decoded
/// would stay in the process's memory for good. The pages are made present when mapped (MAP_POPULATE): the
/// decoder writes every byte, and one call that fills them all costs less than a fault for each page.
class MappedPixels {
public:
    MappedPixels() = default;
    ~MappedPixels() { release(); }
    MappedPixels(const MappedPixels&) = delete;
    MappedPixels& operator=(const MappedPixels&) = delete;

    /// Room for at least `bytes` bytes; what the buffer held is lost when it has to grow.
    /// @throws std::bad_alloc when the system maps no more pages.
    unsigned char* reserve(std::size_t bytes) {
        if (bytes > m_size) {
            release();
            void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (pages == MAP_FAILED)
                throw std::bad_alloc();
            m_pixels = static_cast<unsigned char*>(pages);
            m_size = bytes;
        }
        return m_pixels;
    }

    /// The buffer's bytes; null before the first reserve().
    const unsigned char* data() const { return m_pixels; }

private:
    void release() {
        if (m_pixels)
            munmap(m_pixels, m_size);
        m_pixels = nullptr;
        m_size = 0;
    }

    unsigned char* m_pixels = nullptr;
    std::size_t m_size = 0;
};

} // namespace gr::gles2::detail
