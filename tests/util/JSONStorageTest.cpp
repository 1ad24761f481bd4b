// The storage of util::JSON: trees read by parse() live in an arena that their top value owns; parts that
// change move to the heap, parts that leave are copied. These tests change, move and share such trees and
// compare the results with the same steps on a heap tree.

#include "util/json/chunk_cache.h"
#include "util/json/reader.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <lang/WeakPtr.h>
#include <malloc.h>
#include <new>
#include <random>
#include <set>
#include <string>
#include <support/AllocationCount.h>
#include <support/JSONText.h>
#include <thread>
#include <util/JSON.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZELMAR_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELMAR_LEAK_CHECKER 1
#endif
#endif
#ifdef ZELMAR_LEAK_CHECKER
#include "util/json/arena.h"

#include <memory>
#include <sanitizer/lsan_interface.h>
#include <support/ChildEnvironment.h>
#include <unistd.h>
#endif

namespace {

using support::parsed;
using util::JSON;

const char* const SAMPLE = R"({
    "name": "Harbour circuit", "laps": 3, "gravity": [0, -9.81],
    "karts": [
        {"id": 1, "driver": "Ana", "colour": [1, 0.5, 0, 1], "tags": ["fast", "red"], "boost": null},
        {"id": 2, "driver": "Bo", "colour": [0, 0, 1, 1], "tags": [], "boost": {"level": 2, "left": 1.5}}
    ],
    "track": {"length": 1234.5, "surface": "asphalt", "corners": [{"a": 1}, {"b": [true, false]}]}
})";

/// The same tree read by parse() and built on the heap (a copy of it), for steps done on both.
struct Twins {
    JSON parsedTree = parsed(SAMPLE);
    JSON heapTree = JSON(parsedTree); // a copy lives on the heap
};

TEST(JSONStorageTest, ChangingAParsedTreeGivesWhatChangingAHeapTreeGives) {
    using Step = void (*)(JSON&);
    const Step steps[] = {
        [](JSON& v) { v["karts"][0]["driver"] = "Cy"; },
        [](JSON& v) {
            v["karts"].getArray().push_back(JSON::Members{{"id", 3}});
        },
        [](JSON& v) { v["karts"][1]["tags"][4] = "late"; },
        [](JSON& v) { v["track"]["corners"].getArray().erase(v["track"]["corners"].getArray().begin()); },
        [](JSON& v) { v["track"].remove("surface"); },
        [](JSON& v) {
            v["track"]["aaa"] = JSON::Elements{1, 2};
        },
        [](JSON& v) { v["zzz"]["deeper"]["deepest"] = true; },
        [](JSON& v) { v["gravity"].getArray().insert(v["gravity"].getArray().begin(), JSON(7)); },
        [](JSON& v) { v["karts"][0] = v["karts"][1]; },
        [](JSON& v) { v["karts"][1] = std::move(v["track"]); },
        [](JSON& v) { v.patch(parsed(R"({"laps":null,"karts":[null,{"id":9}],"name":"x"})")); },
        [](JSON& v) { v["karts"].getArray().resize(1); },
        [](JSON& v) { v["name"].getString() += " (night)"; },
        [](JSON& v) { v.getObject().erase(v.getObject().begin()); },
        [](JSON& v) { v["karts"][0]["colour"].getArray().clear(); },
        [](JSON& v) { v = v["karts"]; },
    };
    // A step that finds a part missing fails alike on both.
    const auto run = [](Step step, JSON& value) -> std::string {
        try {
            step(value);
        } catch (const JSON::JSONException& error) {
            return error.what();
        }
        return "";
    };
    for (std::size_t count = 1; count <= std::size(steps); ++count) {
        Twins twins;
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(run(steps[i], twins.heapTree), run(steps[i], twins.parsedTree)) << "step " << i;
            ASSERT_EQ(twins.heapTree, twins.parsedTree) << "after step " << i;
            ASSERT_EQ(twins.heapTree.toString(), twins.parsedTree.toString()) << "after step " << i;
        }
    }
}

TEST(JSONStorageTest, PartsMovedOutOfAParsedTreeOutliveIt) {
    JSON tree = parsed(SAMPLE);
    JSON karts = std::move(tree["karts"]);
    JSON::Elements colour = std::move(karts[0]["colour"].getArray());
    JSON::Members boost = std::move(karts[1]["boost"].getObject());
    JSON name = std::move(tree["name"]);
    JSON::Elements swapped{JSON("mine")};
    swapped.swap(tree["gravity"].getArray());
    EXPECT_TRUE(tree["karts"].isNull()); // a moved-from value is Null
    tree = JSON();                       // the arena goes

    EXPECT_EQ(R"([{"boost":null,"colour":[],"driver":"Ana","id":1,"tags":["fast","red"]},)"
              R"({"boost":{},"colour":[0,0,1,1],"driver":"Bo","id":2,"tags":[]}])",
              karts.toString());
    EXPECT_EQ("[1,0.5,0,1]", JSON(colour).toString());
    EXPECT_EQ(R"({"left":1.5,"level":2})", JSON(boost).toString());
    EXPECT_EQ("Harbour circuit", name.getString());
    EXPECT_EQ("[0,-9.81]", JSON(swapped).toString());
}

TEST(JSONStorageTest, AParsedTreeMovesWholeAndKeepsItsArena) {
    JSON tree = parsed(SAMPLE);
    const std::string text = tree.toString();
    JSON holder;
    holder["inner"] = std::move(tree); // the top value moves, arena and all
    JSON::Elements list;
    list.push_back(std::move(holder));
    JSON last(std::move(list));
    EXPECT_EQ(text, last[0]["inner"].toString());
}

TEST(JSONStorageTest, ReadsAndWritesThroughTheReaderMatchTheTreePath) {
    const char* const texts[] = {
        SAMPLE,
        R"({"b":1,"a":2,"b":3,"c":{"x":1,"x":{"y":2}}})",
        R"({"a":1,"a":{ 2 }})", // the value without key lies in a member dropped as a repeat
        R"({"k":[{"k"},5],"z":{"a":}} )",
        R"(["\u0000", "\ud83d\ude00", "\ud83d", "caf\u00e9", "a\"b\\c\/d\b\f\n\r\t"])",
        R"([1e-400, -0.0, 9223372036854775808, -9223372036854775808, 0.1, 123456789012345678])",
    };
    for (const char* text : texts) {
        JSON direct;
        direct.parse(text);
        const JSON tree = util::json::parseByTree(text);
        EXPECT_EQ(tree, direct) << text;
        EXPECT_EQ(tree.toString(true), direct.toString(true)) << text;
    }
    for (const char* text : {"{ 1 }", R"({"o":{"k":1 2}})", R"([{"a" 1 2}])"}) {
        std::string directError;
        std::string treeError;
        try {
            parsed(text);
        } catch (const JSON::ParseError& error) {
            directError = error.what();
        }
        try {
            util::json::parseByTree(text);
        } catch (const JSON::ParseError& error) {
            treeError = error.what();
        }
        EXPECT_FALSE(directError.empty()) << text;
        EXPECT_EQ(treeError, directError) << text;
    }
}

TEST(JSONStorageTest, LargeObjectsAreSortedAndKeepTheFirstOfRepeatedKeys) {
    std::mt19937 random(7);
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; ++i) {
        // Keys that share their first bytes, some beyond 24 of them, some ending where others go on.
        keys.push_back("screen" + std::to_string(random() % 50) + ".label" + std::to_string(random() % 2000));
        keys.push_back("a key that is longer than most, number " + std::to_string(random() % 500));
        keys.push_back(std::string("k\\u0000", random() % 2 ? 1 : 7) + std::to_string(random() % 3));
    }
    std::string text = "{";
    for (std::size_t i = 0; i < keys.size(); ++i)
        text += (i ? ",\"" : "\"") + keys[i] + "\":" + std::to_string(i);
    text += "}";
    const JSON value = parsed(text);
    JSON expected = JSON::Members();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string key = JSON(parsed("[\"" + keys[i] + "\"]")[0]).getString(); // decoded
        keys[i] = key;
        expected.getObject().emplace(key, static_cast<int>(i)); // the first of a key stays
    }
    EXPECT_EQ(expected, value);
    const std::set<std::string> distinct(keys.begin(), keys.end());
    ASSERT_EQ(distinct.size(), value.getObject().size());
    auto key = distinct.begin();
    for (const auto& [name, member] : value.getObject())
        EXPECT_EQ(*key++, name);
}

TEST(JSONStorageTest, LargeObjectsInsideLargeObjectsMatchTheTreePath) {
    // Objects of many members, unsorted and with repeated keys, inside each other, some with a key left
    // without a value at their end, which names the value after the object, wherever that goes.
    const auto members = [](int count, int seed) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            const int key = (i * 7 + seed) % (count - count / 4);
            text += "\"m" + std::to_string(key) + "\":" + std::to_string(i) + ",";
        }
        return text;
    };
    const auto object = [&](int count, int seed, const std::string& last) {
        return "{" + members(count, seed) + last + "}";
    };
    const std::string texts[] = {
        object(40, 1, "\"inner\":" + object(30, 2, "\"x\":1") + ",\"after\":" + object(17, 3, "\"y\":2")),
        object(40, 1, "\"inner\":" + object(30, 2, "\"dangling\"") + " 5,\"z\":" + object(16, 4, "\"w\":3")),
        object(17, 5, "\"inner\":" + object(17, 6, "\"dangling\"") + " " + object(20, 7, "\"v\":4")),
        "[" + object(30, 8, "\"dangling\"") + " 5," + object(25, 9, "\"u\":5") + "]",
        object(20, 10, "\"a\":[" + object(40, 11, "\"dangling\"") + "] 6"),
    };
    for (const std::string& text : texts) {
        JSON direct;
        direct.parse(text);
        const JSON tree = util::json::parseByTree(text);
        EXPECT_EQ(tree, direct) << text;
        EXPECT_EQ(tree.toString(true), direct.toString(true)) << text;
    }
}

TEST(JSONStorageTest, ParsingAllocatesByTheChunkNotByTheValue) {
    std::string text = "[";
    for (int i = 0; i < 20000; ++i)
        text += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i) + R"(,"name":"kart","on":true})";
    text += "]";
    JSON value;
    const std::size_t before = test::allocationCount();
    value.parse(text);
    // 80000 values in about 3.5 MB of nodes: chunks of the arena, and a few buffers of the reader.
    EXPECT_LT(test::allocationCount() - before, 100u);
    EXPECT_EQ(19999, value[19999].getInt("id"));
}

/// A flat array of `count` small objects: about 160 bytes of nodes each.
std::string objectRows(int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i)
        text += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i) + R"(,"name":"kart","on":true})";
    return text + "]";
}

TEST(JSONStorageTest, TreesParsedOneAfterAnotherReuseTheChunksOfThoseGoneWithinABound) {
    using util::json::ChunkCache;
    ChunkCache::release();
    const std::string text = objectRows(10000); // about 1.6 MB of nodes
    std::size_t first = test::allocationCount();
    parsed(text);
    first = test::allocationCount() - first;
    const std::size_t kept = ChunkCache::keptBytes();
    EXPECT_GT(kept, std::size_t{1} << 20);

    std::size_t again = test::allocationCount();
    JSON value = parsed(text);
    again = test::allocationCount() - again;
    EXPECT_LT(again * 4, first) << "the second parse takes the first one's chunks";
    EXPECT_LT(ChunkCache::keptBytes(), kept);
    EXPECT_EQ(9999, value[9999].getInt("id"));

    // A tree much larger than the bound leaves no more than the bound behind.
    parsed(objectRows(200000));
    EXPECT_LE(ChunkCache::keptBytes(), ChunkCache::MAX_BYTES);
    ChunkCache::release();
    EXPECT_EQ(0u, ChunkCache::keptBytes());
}

TEST(JSONStorageTest, ATreeOutlivesTheThreadThatParsedIt) {
    const std::string text = objectRows(2000);
    JSON kept;
    std::thread([&] {
        kept = parsed(text);
        parsed(text); // its chunks stay with the thread until it ends
    }).join();
    EXPECT_EQ(1999, kept[1999].getInt("id"));
    kept = JSON(); // its chunks go to this thread's blocks
    EXPECT_EQ(0, parsed(text)[0].getInt("id"));
}

// Appends 10000 objects of 6 members named from 200 keys, separated by commas.
void appendObjectsOfRepeatedKeys(std::string& text, unsigned seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < 10000; ++i) {
        text += i ? ",{" : "{";
        for (int m = 0; m < 6; ++m)
            text += (m ? ",\"" : "\"") + std::string("component property ") + std::to_string(random() % 200) +
                    "\":1";
        text += "}";
    }
}

TEST(JSONStorageTest, RepeatedKeysAreKeptOnce) {
    // 60000 nodes (about 2.4 MB) and the keys once; were the keys kept once per member, the arena would
    // need about as much again.
    std::string text = "[";
    appendObjectsOfRepeatedKeys(text, 11);
    text += "]";
    JSON value;
    const std::size_t before = test::allocationCount();
    value.parse(text);
    EXPECT_LT(test::allocationCount() - before, 60u);
}

TEST(JSONStorageTest, KeysThatRepeatAfterARunOfNewOnesAreKeptOnce) {
    // A table of 5000 texts keyed by name, then the objects of RepeatedKeysAreKeptOnce: their keys are kept
    // once again once they repeat (were each kept per member, the arena would need about 2.4 MB more).
    std::string text = "{\"texts\":{";
    for (int i = 0; i < 5000; ++i)
        text += (i ? ",\"" : "\"") + std::string("screen.label") + std::to_string(i) + "\":\"a text\"";
    text += "},\"objects\":[";
    appendObjectsOfRepeatedKeys(text, 12);
    text += "]}";
    JSON value;
    const std::size_t before = test::allocationCount();
    value.parse(text);
    EXPECT_LT(test::allocationCount() - before, 60u);
    EXPECT_EQ(5000u, value.getObject("texts").size());
    EXPECT_EQ("a text", value.get("texts").getString("screen.label4999"));
}

TEST(JSONStorageTest, ReadersOnSeveralThreadsShareTheStringsOfAParsedTree) {
    const JSON tree = parsed(R"({"messages":["one","two","three"],"k":{"long key of a member":1}})");
    std::vector<const std::string*> seen(8);
    std::vector<std::string> keys(8);
    std::vector<std::thread> readers;
    for (int i = 0; i < 8; ++i) {
        readers.emplace_back([&tree, &seen, &keys, i] {
            seen[static_cast<std::size_t>(i)] = &tree.get("messages")[1].getString();
            for (const auto& [key, value] : tree.getObject("k"))
                keys[static_cast<std::size_t>(i)] = key;
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(seen[0], seen[static_cast<std::size_t>(i)]); // one string, made by the first reader
        EXPECT_EQ("long key of a member", keys[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ("two", *seen[0]);
}

TEST(JSONStorageTest, AWeakReferenceToAPartOfAParsedTreeEndsWithTheTree) {
    JSON tree = parsed(R"({"a":[1,{"b":2}]})");
    lang::WeakPtr<JSON> part(&tree["a"][1]);
    EXPECT_NE(0, tree["a"][1].weakBlockCount());
    tree = JSON(); // the node ends properly: the weak reference no longer reaches it
    EXPECT_FALSE(part.lock());
}

// Only a build with AddressSanitizer has the leak checker: other builds have none of these tests.
#ifdef ZELMAR_LEAK_CHECKER
// A member node holds the address of the key it owns shifted above its tag byte, where the leak checker does
// not read it as an address: the keys of live Objects, made member by member or copied from a parsed tree,
// must still be reachable for it, or every program holding such a value would fail its leak check.
TEST(JSONStorageTest, TheLeakCheckerFindsTheKeysOfLiveObjects) {
    JSON built;
    built["zoom"] = 2.5;
    built["camera"]["name"] = "main";
    const JSON copied(parsed(SAMPLE));
    const auto onHeap = std::make_unique<JSON>(copied);
    EXPECT_EQ(0, __lsan_do_recoverable_leak_check());
    EXPECT_EQ(copied, *onHeap);
}

/// Makes a member node that owns its key, then frees the node's memory without destroying it, as a fault
/// would: the key (and its bytes, too long to stay inside the string) is left behind.
[[gnu::noinline]] void leaveAKeyBehind() {
    void* storage = ::operator new(sizeof(JSON));
    JSON* node = util::json::Access::construct(storage, 0, JSON::TYPE_NULL);
    util::json::Access::attachKey(*node, "a key long enough to keep its bytes on the heap");
    ::operator delete(storage);
}

/// Set in the environment of the process that TheLeakCheckerReportsAKeyWhoseNodeWentWithoutIt starts.
constexpr const char* LEAVE_A_KEY_BEHIND = "ZELMAR_TEST_LEAVE_A_KEY_BEHIND";

// The keys of live Objects are reachable for the leak checker only through their nodes: a key whose node
// went without giving it up is reported, as any other block nothing points at.
TEST(JSONStorageTest, TheLeakCheckerReportsAKeyWhoseNodeWentWithoutIt) {
    if (std::getenv(LEAVE_A_KEY_BEHIND)) {
        // The process started below. The key is left behind on a thread that then ends, so that no register
        // or stack slot of this one still holds its address.
        if (__lsan_do_recoverable_leak_check() != 0)
            std::_Exit(2); // something leaked before
        std::thread(leaveAKeyBehind).join();
        std::_Exit(__lsan_do_recoverable_leak_check() != 0 ? 3 : 4);
    }
    // This test runs again in a process of its own, which ends without the checker's own check at exit, with
    // leak detection on whatever ASAN_OPTIONS this one has (the checker answers nothing when it is off).
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name();
    std::string program = "/proc/self/exe";
    std::vector<char*> argv{program.data(), filter.data(), nullptr};
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string leakOptions = std::string("ASAN_OPTIONS=") + (options ? options + std::string(":") : "") +
                              "detect_leaks=1"; // the last value of an option counts
    support::ChildEnvironment environment({leakOptions, std::string(LEAVE_A_KEY_BEHIND) + "=1"});
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(::execve(argv[0], argv.data(), environment.envp()), testing::ExitedWithCode(3),
                "LeakSanitizer: detected memory leaks");
}
#endif

} // namespace
