#include "gr/gl/DecodedAhead.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <gr/gles2/GL_Texture.h>
#include <img/ImageReader.h>
#include <io/BundleFileSystem.h>
#include <io/BundleInputStream.h>
#include <io/FileFormat.h>
#include <lang/Ptr.h>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace gr::gles2::detail {

namespace {

/// One file asked for: its stream, opened when it was asked for, and its pixels once decoded.
struct Decode {
    lang::Ptr<io::InputStream> stream;
    bool started = false;
    bool finished = false;
    std::unique_ptr<DecodedImage> image;
};

/// The decodes asked for and not yet taken, by stream name, and the one thread that works through them in
/// the order they were asked for: the first frame's images come first, and each later one is ready by the
/// time its load comes, without a thread for each competing with the program's own start. A decode nobody
/// takes stays until dropDecodesAhead() or the table's destruction at exit, which wait for the thread.
struct Decodes {
    std::mutex mutex;
    std::condition_variable finished; ///< a decode finished, or the thread ended
    std::map<std::string, std::shared_ptr<Decode>> byName;
    std::deque<std::shared_ptr<Decode>> queue; ///< in the order asked for; taken ones are skipped
    std::thread worker;
    bool working = false; ///< whether the worker is still going through the queue

    ~Decodes() { stop(); }

    /// Empties the queue and waits for the worker; `mutex` must not be held.
    void stop() {
        std::thread ending;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            queue.clear();
            ending = std::move(worker);
        }
        if (ending.joinable())
            ending.join();
    }
};

Decodes& decodes() {
    static Decodes table;
    return table;
}

std::unique_ptr<DecodedImage> decode(io::InputStream& stream, const std::string& name) {
    try {
        img::ImageReader reader(stream, io::guessFileFormat(name));
        if (reader.mipLevels() != 1 || reader.format().isCompressed())
            return nullptr;
        auto image = std::make_unique<DecodedImage>();
        image->width = reader.surfaceWidth();
        image->height = reader.surfaceHeight();
        image->read = reader.format();
        image->held = GL_Texture::compatibleFormat(image->read);
        const int pitch = image->held.getMemoryUsage(image->width, 1);
        const int bytes = image->held.getMemoryUsage(image->width, image->height);
        unsigned char* pixels = image->pixels.reserve(static_cast<std::size_t>(bytes > 1 ? bytes : 1));
        reader.readSurface(pixels, pitch, image->width, image->height, image->held, nullptr,
                           img::SurfaceFormat());
        return image;
    } catch (const std::exception&) {
        return nullptr;
    }
}

/// Decodes `job`'s stream (which only the thread that started it touches) and hands the pixels over.
void run(Decodes& table, const std::shared_ptr<Decode>& job, const std::string& name) {
    std::unique_ptr<DecodedImage> image = decode(*job->stream, name);
    const std::lock_guard<std::mutex> lock(table.mutex);
    job->image = std::move(image);
    job->stream = nullptr;
    job->finished = true;
    table.finished.notify_all();
}

/// The worker: takes the first decode of the queue that nobody started yet, until none is left.
void work(Decodes* table) {
    for (;;) {
        std::shared_ptr<Decode> job;
        std::string name;
        {
            const std::lock_guard<std::mutex> lock(table->mutex);
            while (!table->queue.empty() && table->queue.front()->started)
                table->queue.pop_front();
            if (table->queue.empty()) {
                table->working = false;
                table->finished.notify_all();
                return;
            }
            job = table->queue.front();
            table->queue.pop_front();
            job->started = true;
            name = job->stream->toString();
        }
        run(*table, job, name);
    }
}

} // namespace

void decodeAhead(const std::string& fileName) {
    if (!io::BundleFileSystem::exists(fileName))
        return;
    lang::Ptr<io::InputStream> stream;
    try {
        stream = new io::BundleInputStream(fileName);
    } catch (const std::exception&) {
        return;
    }
    const std::string name = stream->toString();
    Decodes& table = decodes();
    const std::lock_guard<std::mutex> lock(table.mutex);
    if (table.byName.count(name) != 0)
        return;
    if (!table.working) {
        // A worker that went through its queue has let go of the lock for good: it ends at once.
        if (table.worker.joinable())
            table.worker.join();
        try {
            table.worker = std::thread(work, &table);
        } catch (const std::system_error&) {
            return; // no thread to spare: the load reads the file
        }
        table.working = true;
    }
    auto job = std::make_shared<Decode>();
    job->stream = stream;
    table.byName.emplace(name, job);
    table.queue.push_back(std::move(job));
}

std::unique_ptr<DecodedImage> takeDecodedAhead(const std::string& name) {
    Decodes& table = decodes();
    std::shared_ptr<Decode> job;
    {
        std::unique_lock<std::mutex> lock(table.mutex);
        const auto found = table.byName.find(name);
        if (found == table.byName.end())
            return nullptr;
        job = found->second;
        table.byName.erase(found);
        if (job->started) {
            table.finished.wait(lock, [&job] { return job->finished; });
            return std::move(job->image);
        }
        // Not reached yet: decoded here rather than after everything queued before it.
        job->started = true;
    }
    run(table, job, name);
    return std::move(job->image);
}

void dropDecodesAhead() {
    Decodes& table = decodes();
    table.stop();
    const std::lock_guard<std::mutex> lock(table.mutex);
    table.byName.clear();
    table.working = false;
}

} // namespace gr::gles2::detail
