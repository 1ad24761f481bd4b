/*
 * Converts engine values to and from JSON nodes: for each supported type, get fills a caller's
 * value and set writes into a caller's node. The list and map types pass their elements on to
 * util::get and util::set, so an element follows the rules of its own type. Vectors, matrices and
 * rectangles travel as arrays addressed by index, while transforms and domains are objects with
 * named members. The two directions must agree on indices and member names, so a change to one
 * needs the matching change in the other.
 */
#include <algorithm>
#include <cstddef>
#include <gr/Rect.h>
#include <lang/Identifier.h>
#include <math/Domain.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <math/float3x3.h>
#include <math/float4x4.h>
#include <util/JSONAccessors.h>

namespace util {

void JSONAccessors<bool>::get(const JSON& source, bool& value) {
    value = source.getBool();
}

void JSONAccessors<bool>::set(JSON& target, const bool& value) {
    target = value;
}

void JSONAccessors<int>::get(const JSON& source, int& value) {
    value = source.getInt();
}

void JSONAccessors<int>::set(JSON& target, const int& value) {
    target = value;
}

void JSONAccessors<unsigned int>::get(const JSON& source, unsigned int& value) {
    // The conversion wraps modulo the range of unsigned int: with 32 bits, a stored -1 arrives as
    // 4294967295.
    value = static_cast<unsigned int>(source.getInt());
}

void JSONAccessors<unsigned int>::set(JSON& target, const unsigned int& value) {
    target = value;
}

void JSONAccessors<float>::get(const JSON& source, float& value) {
    value = source.getFloat();
}

void JSONAccessors<float>::set(JSON& target, const float& value) {
    target = static_cast<double>(value);
}

void JSONAccessors<std::string>::get(const JSON& source, std::string& value) {
    value = source.getString();
}

void JSONAccessors<std::string>::set(JSON& target, const std::string& value) {
    target = value;
}

void JSONAccessors<JSON>::get(const JSON& source, JSON& value) {
    value = source;
}

void JSONAccessors<JSON>::set(JSON& target, const JSON& value) {
    target = value;
}

void JSONAccessors<lang::Identifier>::get(const JSON& source, lang::Identifier& value) {
    value = lang::Identifier(source.getString());
}

void JSONAccessors<lang::Identifier>::set(JSON& target, const lang::Identifier& value) {
    target = value.text();
}

void JSONAccessors<std::vector<lang::Identifier>>::get(const JSON& source,
                                                       std::vector<lang::Identifier>& value) {
    value.clear();
    for (const JSON& element : source.getArray()) {
        value.emplace_back();
        util::get(element, value.back());
    }
}

void JSONAccessors<std::vector<lang::Identifier>>::set(JSON& target,
                                                       const std::vector<lang::Identifier>& value) {
    // An empty vector never enters the loop below; without this step a null target would stay null
    // instead of becoming an empty array.
    if (target.isNull()) {
        target = JSON::Elements();
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        util::set(target[i], value[i]);
    }
}

void JSONAccessors<std::map<std::string, math::float2>>::get(const JSON& source,
                                                             std::map<std::string, math::float2>& value) {
    value.clear();
    for (const auto& [key, member] : source.getObject()) {
        // The subscript creates the point under its key, and util::get then fills it in place.
        util::get(member, value[key]);
    }
}

void JSONAccessors<std::map<std::string, math::float2>>::set(
    JSON& target, const std::map<std::string, math::float2>& value) {
    // As with the identifier list, an empty map must still turn a null target into an empty
    // object.
    if (target.isNull()) {
        target = JSON::Members();
    }
    for (const auto& [key, point] : value) {
        util::set(target[key], point);
    }
}

void JSONAccessors<math::float2>::get(const JSON& source, math::float2& value) {
    value.x = source.getFloat(0);
    value.y = source.getFloat(1);
}

void JSONAccessors<math::float2>::set(JSON& target, const math::float2& value) {
    target[0] = static_cast<double>(value.x);
    target[1] = static_cast<double>(value.y);
}

void JSONAccessors<math::float4x4>::get(const JSON& source, math::float4x4& value) {
    for (std::size_t i = 0; i < 16; ++i) {
        value.m[i] = source.getFloat(i);
    }
}

void JSONAccessors<math::float4x4>::set(JSON& target, const math::float4x4& value) {
    for (std::size_t i = 0; i < 16; ++i) {
        target[i] = static_cast<double>(value.m[i]);
    }
}

namespace {

/// An Array of exactly 3 or 2 Numbers as (x, y, z), z keeping `z` for 2; any other length gives false.
bool readVector(const JSON& source, math::float3& value, float z) {
    // The length is checked before value is touched, so a false return leaves it as it was. With z
    // = 1, [2, 3] becomes (2, 3, 1), while [2, 3, 4] ignores z and becomes (2, 3, 4).
    const std::size_t size = source.getArray().size();
    if (size != 3 && size != 2) {
        return false;
    }
    value = math::float3(source.getFloat(0), source.getFloat(1), size == 3 ? source.getFloat(2) : z);
    return true;
}

/// The first nine elements of an Array as a 3x3 matrix, row by row.
math::float3x3 readMatrix3(const JSON& source) {
    math::float3x3 matrix;
    for (std::size_t i = 0; i < 9; ++i) {
        matrix.m[i] = source.getFloat(i);
    }
    return matrix;
}

} // namespace

void JSONAccessors<math::Transform>::get(const JSON& source, math::Transform& value) {
    using math::Transform;
    // The parts are combined at the end, so one that is missing, or a vector of the wrong length,
    // stays an identity in the chain.
    Transform tm, translation, scale, rotation; // each the identity in 2D
    if (source.isObject()) {
        if (source.hasArray("tm")) {
            const JSON& entries = source.get("tm");
            // Twelve entries are read although set writes the whole of matrix.m; the entries from
            // index 12 on keep the values of a default Transform.
            for (std::size_t i = 0; i < 12; ++i) {
                tm.matrix.m[i] = entries.getFloat(i);
            }
            tm.mode = Transform::MODE_3D;
        }
        if (math::float3 t; source.hasArray("translation") && readVector(source.get("translation"), t, 0)) {
            translation.matrix.setTranslation(t);
        }
        // The scale multiplies the unit columns of the identity: the diagonal.
        if (math::float3 s; source.hasArray("scale") && readVector(source.get("scale"), s, 1)) {
            scale.matrix(0, 0) = s.x;
            scale.matrix(1, 1) = s.y;
            scale.matrix(2, 2) = s.z;
        }
        if (source.hasArray("rotation")) {
            rotation.matrix.setRotation(readMatrix3(source.get("rotation")));
        } else if (source.hasNumber("rotation")) {
            rotation.setRotation(source.getFloat("rotation"));
        }
    }
    // The parts other than "tm" are 2D: only their 2D parts reach the result.
    Transform result = scale.transform(rotation).transform(translation).transform(tm);
    // A stored mode replaces the one the chain produced, including what came from the MODE_3D
    // given to "tm". As set writes both members, the written mode is the one that comes back.
    if (source.hasNumber("mode")) {
        result.mode = source.getInt("mode");
    }
    value = result;
}

void JSONAccessors<math::Transform>::set(JSON& target, const math::Transform& value) {
    // The matrix already holds the combined result, so it goes out whole as "tm", with no separate
    // translation, scale or rotation.
    JSON::Elements entries;
    for (float entry : value.matrix.m) {
        entries.emplace_back(static_cast<double>(entry));
    }
    target["tm"] = std::move(entries);
    target["mode"] = value.mode;
}

void JSONAccessors<math::Domain>::get(const JSON& source, math::Domain& value) {
    // Both members are fetched before value changes, and the type is set ahead of its parameters.
    const int type = source.getInt("type");
    const JSON::Elements& data = source.getArray("data");
    value.setType(static_cast<math::Domain::DomainType>(type));
    // The parameters are all a domain holds: further elements have nowhere to go.
    const std::size_t count = std::min(data.size(), static_cast<std::size_t>(math::Domain::MAX_PARAMETERS));
    for (std::size_t k = 0; k < count; ++k) {
        value.setParameter(static_cast<int>(k), data[k].getFloat());
    }
}

void JSONAccessors<math::Domain>::set(JSON& target, const math::Domain& value) {
    JSON::Elements data;
    // The type decides how many parameters are written, so the length of "data" depends on "type".
    for (int k = 0; k < math::Domain::getParameterCount(value.getType()); ++k) {
        data.emplace_back(static_cast<double>(value.getParameter(k)));
    }
    target["type"] = static_cast<int>(value.getType());
    target["data"] = std::move(data);
}

void JSONAccessors<gr::Rect>::get(const JSON& source, gr::Rect& value) {
    // The array holds four edges and not a size: [10, 20, 110, 70] means a right edge at 110, not
    // a width of 110.
    value.setLeft(source[0].getInt());
    value.setTop(source[1].getInt());
    value.setRight(source[2].getInt());
    value.setBottom(source[3].getInt());
}

void JSONAccessors<gr::Rect>::set(JSON& target, const gr::Rect& value) {
    target[0] = value.left;
    target[1] = value.top;
    target[2] = value.right;
    target[3] = value.bottom;
}

} // namespace util
