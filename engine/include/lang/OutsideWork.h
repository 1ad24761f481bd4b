#pragma once

namespace lang {

/// Counts the work under way outside the main thread whose result the main thread receives through a
/// posted event (a server's reply, a decoded camera frame). A run whose clock follows the frame count
/// (framework::HeadlessHost) waits for it before each frame, so that each result reaches the same frame
/// in every run, however fast the machine or the server.
///
/// ```
/// lang::OutsideWork::Scope work;   // on the main thread, before the worker starts
/// std::thread worker([work = std::move(work)] { ...; lang::event::post(DONE, result); });
/// ```
///
/// The worker's Scope ends the work when it is destroyed, after the post. Any thread.
class OutsideWork {
public:
    /// One piece of work under way from construction to destruction; a moved-from scope counts nothing.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(Scope&& other) noexcept;
        Scope& operator=(Scope&&) = delete;
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool m_counted = true;
    };

    /// The pieces of work under way.
    static int count();

    /// Waits until no work is under way, at most `milliseconds`.
    /// @return whether none is.
    static bool waitUntilIdle(int milliseconds);
};

} // namespace lang
