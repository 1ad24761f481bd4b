// Reads arbitrary bytes as the analytics event store ("nimbl_analog.pb" in the application-data folder: a
// gzip stream of one nimbl::analytics::StoredLogs) the way a later run meets it: an event dispatcher, on a
// device logged in to a scripted cloud (tests/cloud/FakeCloudServer.h), adds one queued event to it, then
// runs a pass that uploads the store to the collector. Neither may end the process or throw anything but the
// std::exception of a store that cannot be written; and after the first, the store must be a gzip stream of
// logs that holds the queued event, whatever the file held before (a store that does not read is started
// afresh). A store whose events do not read whole must stay, byte for byte, in one file beside it. The first
// byte of the input picks the store's cap (1 KiB to 256 KiB), the rest is the file.

#include "CloudLogin.h"

#include <cloud/analytics/EventDispatcher.h>
#include <cloud/analytics/EventQueue.h>
#include <cloud/analytics/analyticsevents.pb.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <google/protobuf/io/gzip_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <iterator>
#include <lang/analytics/Event.h>
#include <string>
#include <vector>

namespace {

struct Cloud {
    cloudtest::FakeCloudServer server;
    lang::Ptr<nimbl::KavrelDeviceIdentity> identity;
};

Cloud* cloud = nullptr;

std::filesystem::path storePath() {
    return fuzz::scratchFolder() / "appdata" / nimbl::analytics::EventDispatcher::LOGFILE_NAME;
}

/// Whether the store file reads as logs holding an event named `name`.
bool storeHolds(const std::string& name) {
    const std::string bytes = fuzz::readWholeFile(storePath());
    google::protobuf::io::ArrayInputStream raw(bytes.data(), static_cast<int>(bytes.size()));
    google::protobuf::io::GzipInputStream gzip(&raw, google::protobuf::io::GzipInputStream::GZIP);
    nimbl::analytics::StoredLogs store;
    if (!store.ParseFromZeroCopyStream(&gzip)) {
        return false;
    }
    for (const nimbl::analytics::EventLog& log : store.event_logs()) {
        for (const nimbl::analytics::Event& event : log.events()) {
            if (event.name() == name) {
                return true;
            }
        }
    }
    return false;
}

/// The stores set aside so far ("nimbl_analog.pb.<time>.unreadable").
std::vector<std::filesystem::path> setAsideStores() {
    const std::string prefix = nimbl::analytics::EventDispatcher::LOGFILE_NAME + ".";
    std::vector<std::filesystem::path> stores;
    for (const auto& entry : std::filesystem::directory_iterator(storePath().parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() + 11 &&
            name.compare(name.size() - 11, 11, ".unreadable") == 0) {
            stores.push_back(entry.path());
        }
    }
    return stores;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepareCloudRun("zelmar-analytics-store-fuzz");
    cloud = new Cloud; // the dispatcher's exchanges may still be ending at exit
    cloud->server.setConfigReply({200, cloud->server.configWithAnalytics(), {}});
    cloud->identity = fuzz::logIn(cloud->server);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const unsigned long cap = 1024ul << (data[0] % 9);
    // Each input meets a folder without the stores earlier inputs left aside: only so many fit in a second.
    for (const std::filesystem::path& aside : setAsideStores()) {
        std::filesystem::remove(aside);
    }
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzz::writeScratchFile("appdata/" + nimbl::analytics::EventDispatcher::LOGFILE_NAME, file);

    lang::Ptr<nimbl::analytics::EventQueue> queue = new nimbl::analytics::EventQueue(30);
    queue->pushLoggedEvent({1797242400042LL, "fuzz_event", {{"key", "value"}}});
    lang::Ptr<nimbl::analytics::EventDispatcher> dispatcher =
        new nimbl::analytics::EventDispatcher(cloud->identity.get(), queue.get(), 60000, cap);
    try {
        dispatcher->flushPendingEvents();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The store could not be written: %s\n", e.what());
        std::abort(); // the folder is the run's own: writing it cannot fail
    }
    if (!storeHolds("fuzz_event")) {
        std::fprintf(stderr, "The store does not hold the event just added\n");
        std::abort();
    }
    nimbl::analytics::StoredLogs read;
    if (!file.empty() && !nimbl::analytics::EventDispatcher::readStore(file, "s", cap, read).empty()) {
        const std::vector<std::filesystem::path> asides = setAsideStores();
        if (asides.size() != 1 || fuzz::readWholeFile(asides[0]) != file) {
            std::fprintf(stderr, "The store whose events do not read whole is not kept beside it\n");
            std::abort();
        }
    }
    dispatcher->processPendingEvents(0.8f, 2000);
    return 0;
}
