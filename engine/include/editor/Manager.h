#pragma once

#include <cstddef>
#include <string>

/// The values that editor tables manage, each counted by the tables that hold it.
///
/// A table registers a value when it allocates one and gives its reference back when it drops it; when the
/// last reference goes, the table frees the value through its type. Each value is an instance, named by an
/// index that stays the same for the life of the process. Instance 0 is a placeholder that is never handed
/// out, so an index of 0 means "no managed value".
///
/// At exit every instance still holding its value is reported as an ERROR under the tag "editor":
/// "editor::manager unreleased instance[<index>] for data <address>, with <count> references remaining.
/// Owner '<path>'." The values are not freed.
///
/// Main thread only.
namespace editor::manager {

/// One registered value.
struct Instance {
    /// The number of holders; the value is released when it drops to 0 or below.
    int references = 0;
    /// The value's address; null once released.
    unsigned long* data = nullptr;
    /// The path of the table that registered it first.
    std::string owner;
};

/// Adds a reference to `data` and returns its instance index: the live instance of that address, or a new
/// one owned by `owner`. Never 0.
int create(unsigned long* data, const std::string& owner);

/// Gives back one reference of instance `index` (`data` is not looked at). True when it was the last: the
/// instance then forgets its address and the caller frees the value. An index that create did not return
/// changes nothing and gives false.
bool release(unsigned long* data, int& index);

/// The instance at `index`, released ones included; `index` must be below instanceCount().
const Instance& instance(int index);

/// The number of instances ever registered, the placeholder included.
std::size_t instanceCount();

} // namespace editor::manager
