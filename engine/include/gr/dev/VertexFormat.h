#pragma once

#include <cstdint>

namespace gr::dev {

/// The layout of interleaved vertices handed to Device::draw(): an attribute count, the stride and one
/// 20-byte record per attribute.
///
/// ```
/// gr::dev::VertexFormat format;
/// format.add(0, 3, gr::dev::VertexFormat::TYPE_FLOAT, gr::dev::VertexFormat::SEMANTIC_POSITION, false);
/// format.add(12, 4, gr::dev::VertexFormat::TYPE_UNSIGNED_BYTE, gr::dev::VertexFormat::SEMANTIC_DIFFUSE,
///            true);
/// format.stride = 16;
/// ```
struct VertexFormat {
    /// Component types, held in bits 4 to 7 of Attribute::format.
    enum ComponentType {
        TYPE_BYTE = 1,
        TYPE_UNSIGNED_BYTE = 2,
        TYPE_SHORT = 3,
        TYPE_UNSIGNED_SHORT = 4,
        TYPE_FLOAT = 5,
    };

    /// What an attribute feeds.
    enum Semantic {
        SEMANTIC_POSITION = 16,
        SEMANTIC_TEXCOORD0 = 32,
        SEMANTIC_DIFFUSE = 48,
    };

    /// The attribute records the format holds at most.
    static constexpr int MAX_ATTRIBUTES = 8;

    struct Attribute {
        /// Byte offset within the vertex.
        std::int32_t offset;
        /// Bits 0-1: component count minus 1; bits 4-7: the ComponentType.
        std::int32_t format;
        /// A Semantic; other values feed nothing.
        std::int32_t semantic;
        /// Not read by the devices of this engine.
        std::int32_t reserved;
        /// Integer components are mapped to 0..1 (or -1..1).
        bool normalized;
    };
    static_assert(sizeof(Attribute) == 20, "attribute records are 20 bytes");

    std::uint32_t attributeCount = 0;
    /// Bytes from one vertex to the next.
    std::uint32_t stride = 0;
    Attribute attributes[MAX_ATTRIBUTES] = {};

    /// Appends a record of `components` (1 to 4) components of `type`; nothing when the format is full.
    VertexFormat& add(int offset, int components, ComponentType type, Semantic semantic, bool normalized) {
        if (attributeCount < MAX_ATTRIBUTES)
            attributes[attributeCount++] = {offset, ((components - 1) & 3) | (static_cast<int>(type) << 4),
                                            semantic, 0, normalized};
        return *this;
    }
};

} // namespace gr::dev
