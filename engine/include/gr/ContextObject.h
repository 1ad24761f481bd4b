#pragma once

// With _GNU_SOURCE, <fcntl.h> names its own lock flags LOCK_READ and LOCK_WRITE as macros, which would
// replace the lock bits below wherever a file includes both. Including it here first, then taking the
// names back, makes the order of the two includes not matter.
#include <fcntl.h>
#undef LOCK_READ
#undef LOCK_WRITE
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace gr {

class Context;

/// The base of every object a render context creates for the GPU: textures, images, primitives and
/// shaders. It carries the object's kind, a lock protocol for CPU access to the object's data, and a tie
/// to the context that made it.
///
/// An object may outlive its context: the context cuts the tie of every object still bound to it when it
/// goes, and from then on context() answers null and the object never reaches the context again.
///
/// Lock state belongs to the concrete class; the base holds none. Objects are used on the main thread
/// only.
class ContextObject : public lang::Object {
public:
    /// The kind of object; fixed at construction.
    enum ClassId {
        CLASSID_PRIMITIVE = 0, ///< every gr::Primitive
        CLASSID_SHADER = 1,    ///< every gr::Shader
        CLASSID_TEXTURE = 2,   ///< every gr::Texture
        CLASSID_IMAGE = 4,     ///< every gr::Image
    };

    /// Bits of a lock request.
    enum LockType {
        LOCK_READ = 1,
        LOCK_WRITE = 2,
        LOCK_READWRITE = 3,
        /// With LOCK_WRITE on a primitive: only vertex data changed, the indices need no upload.
        LOCK_VERTICES_ONLY = 4,
    };

    /// Holds an object locked for the lifetime of the scope, and a reference to it, so that the object
    /// lives at least until the scope ends.
    ///
    /// ```
    /// gr::ContextObject::Lock lock(primitive, gr::ContextObject::LOCK_WRITE);
    /// primitive->setVertexPositions(0, positions, count);
    /// // unlock() runs here
    /// ```
    class Lock {
    public:
        /// Takes a reference to `object` (not null), then calls its lock(type). When lock() throws, the
        /// reference is dropped, the object is not unlocked and the exception propagates.
        Lock(ContextObject* object, LockType type);
        /// Calls unlock() on the object, then drops the reference, which may delete the object. unlock()
        /// runs inside a destructor here, so an implementation must not let it throw.
        ~Lock();

        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        lang::Ptr<ContextObject> m_object;
    };

    explicit ContextObject(ClassId classId) : m_classId(classId) {}
    /// Cuts the tie to the context, if any.
    ~ContextObject() override;

    ContextObject(const ContextObject&) = delete;
    ContextObject& operator=(const ContextObject&) = delete;

    /// Prepares the object's data for CPU access of the given kind. The base does nothing.
    virtual void lock(LockType type);
    /// Ends CPU access; a write lock may upload the data here. Must not throw (see Lock). The base does
    /// nothing.
    virtual void unlock();
    /// The kind of access the object allows; the base answers LOCK_READWRITE.
    virtual LockType locked() const;

    /// The kind given to the constructor.
    ClassId classId() const { return m_classId; }

    /// The context the object is bound to; null when it was made without one or once that context went.
    Context* context() const { return m_context; }

protected:
    /// Binds the object to `context` (null unbinds it), which tells the object when it goes first.
    void bindContext(Context* context);

private:
    friend class Context;
    void unbindContext();

    const ClassId m_classId;
    Context* m_context = nullptr;
    // The context's list of bound objects.
    ContextObject* m_previousBound = nullptr;
    ContextObject* m_nextBound = nullptr;
};

/// The union of two lock requests.
constexpr ContextObject::LockType operator|(ContextObject::LockType a, ContextObject::LockType b) {
    return static_cast<ContextObject::LockType>(static_cast<int>(a) | static_cast<int>(b));
}

} // namespace gr
