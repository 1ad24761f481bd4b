/*
 * Checks the scoped lock of a graphics object through a subclass that writes its calls into a
 * vector of strings. The scope holds a reference while the lock lasts, and on leaving it unlocks
 * before it lets the reference go. When locking throws, the reference is dropped but unlock is not
 * called. The order of the journal entries proves these steps.
 */
#include <gr/ContextObject.h>
#include <gr/GraphicsException.h>
#include <gr/Image.h>
#include <gr/Texture.h>
#include <gtest/gtest.h>
#include <support/StubImage.h>
#include <string>
#include <vector>

using gr::ContextObject;

namespace {

/// Records lock, unlock and its own destruction in a shared journal.
class Journaled : public ContextObject {
public:
    // The journal is held by reference and the destructor writes to it, so it must be declared
    // before the pointer that owns the object.
    Journaled(std::vector<std::string>& journal, bool failLock = false)
        : ContextObject(CLASSID_TEXTURE), m_journal(journal), m_failLock(failLock) {}
    ~Journaled() override { m_journal.push_back("destroyed"); }

    void lock(LockType type) override {
        m_journal.push_back("lock " + std::to_string(type));
        if (m_failLock)
            throw gr::GraphicsException(lang::Format("read only"));
    }
    void unlock() override { m_journal.push_back("unlock"); }

private:
    std::vector<std::string>& m_journal;
    bool m_failLock;
};

} // namespace

TEST(ContextObject, LockKeepsTheObjectAliveUntilItHasUnlocked) {
    std::vector<std::string> journal;
    lang::Ptr<Journaled> object = new Journaled(journal);
    {
        ContextObject::Lock lock(object.get(), ContextObject::LOCK_WRITE | ContextObject::LOCK_VERTICES_ONLY);
        // From here the scope's reference is the last one; without it the object would be gone
        // before unlock.
        object = nullptr;
        EXPECT_EQ(journal, std::vector<std::string>{"lock 6"});
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"lock 6", "unlock", "destroyed"}));
}

TEST(ContextObject, FailedLockDropsTheReferenceWithoutUnlocking) {
    std::vector<std::string> journal;
    // No other reference exists here, so dropping the one the scope took destroys the object,
    // which the journal shows.
    auto* object = new Journaled(journal, true);
    EXPECT_THROW(ContextObject::Lock(object, ContextObject::LOCK_READ), gr::GraphicsException);
    EXPECT_EQ(journal, (std::vector<std::string>{"lock 1", "destroyed"}));

    journal.clear();
    lang::Ptr<Journaled> held = new Journaled(journal, true);
    EXPECT_THROW(ContextObject::Lock(held.get(), ContextObject::LOCK_READ), gr::GraphicsException);
    // A count of 1 means that the failed scope gave back what it took and left the holder's own
    // reference alone.
    EXPECT_EQ(held->referenceCount(), 1);
}

TEST(ContextObject, BaseLockProtocolDoesNothingAndAllowsReadWrite) {
    std::vector<std::string> journal;
    lang::Ptr<Journaled> object = new Journaled(journal);
    EXPECT_EQ(object->locked(), ContextObject::LOCK_READWRITE);
    EXPECT_EQ(object->classId(), ContextObject::CLASSID_TEXTURE);
}

TEST(ContextObject, ImageWithoutATextureAnswersNull) {
    lang::Ptr<support::StubImage> image = new support::StubImage(1, 1);
    EXPECT_EQ(image->getTexture(), nullptr);
    EXPECT_EQ(image->classId(), ContextObject::CLASSID_IMAGE);
}
