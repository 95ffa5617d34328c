// Each allocation of each operation fails once.

#include "bytes.h"
#include "failingNew.h"
#include "temporaryFile.h"
#include "zusl_List.h"
#include "zusl_Map.h"
#include "zutl_url.h"

#include <gtest/gtest.h>
#include <memory>
#include <new>

using zusl::MemIOStream;
using zutl::String;
using zutl::url;
using Texts = zusl::List<String>;
using Settings = zusl::StringMap<String>;

namespace {

// The permitted results of a failed allocation. The object must be unchanged or, with `usable`, at least
// valid.
enum : unsigned { badAlloc = 1, exception = 2, gaveFalse = 4, usable = 8 };

template <typename T, typename Action>
void failEach(const char* name, const T& before, unsigned allowed, Action action) {
    SCOPED_TRACE(name);
    const std::string state = toBytes(before);
    bool failed = true;
    for (long number = 1; failed; ++number) {
        SCOPED_TRACE(number);
        const long live = allocations::live;
        {
            T object(before);
            unsigned outcome = gaveFalse;
            bool succeeded = false;
            allocations::untilFailure = number;
            try {
                succeeded = action(object);
            } catch (const std::exception& error) {
                outcome = dynamic_cast<const std::bad_alloc*>(&error) != nullptr ? badAlloc : exception;
            }
            failed = allocations::untilFailure == 0;
            allocations::untilFailure = 0;
            EXPECT_TRUE(failed ? !succeeded && (outcome & allowed) != 0 : succeeded) << outcome;
            EXPECT_TRUE(!failed || (allowed & usable) != 0 || toBytes(object) == state) << "changed";
            object = before;
            EXPECT_EQ(toBytes(object), state);
        }
        EXPECT_EQ(allocations::live, live) << "a leak";
        EXPECT_TRUE(failed || number > 1) << "allocates nothing";
    }
}

const String text("  some <b>text</b> & more of it, longer than 'what a string' holds in itself\t");
const Texts texts{text, "another text that needs memory of its own", text};
const Settings settings{{text, text}, {"a key that needs memory of its own", "value"}, {"k", text}};

// Returns one record in memory that it allocates.
struct Source : zusl::MemIOStream {
    bool readNextObject(unsigned char*& data, unsigned int& length) override {
        return (data = new unsigned char[length = 8]()) != nullptr;
    }
} source;

} // namespace

// If a row has several operations, the allocations of all of them fail in turn.
TEST(Allocation, TextsAndUrls) {
    const TemporaryFile file(text);
    const auto each = [](const char* name, auto action) { failEach(name, text, badAlloc, action); };
    each("format",
         [](String&) { return !(String::fromFormat("%99d", 1) + String::fromFloat(1e30F, 9)).empty(); });
    each("split", [](String& s) { return s.tokenize(" ", "'").size() + s.findAll(" <", "'").size() > 1; });
    each("join",
         [](String& s) { return !(String::join(texts, s) + String::sanitize(s, s.c_str())).empty(); });
    each("case", [](String& s) { return !(s.toLower() + s.toUpper()).empty(); });
    each("length", [](String& s) { return !(s.trim() + s.padEnd(200, '.') + s.abbreviate(50)).empty(); });
    each("entities", [](String& s) { return !String::decodeHtml(String::encodeHtml(s)).empty(); });
    each("elements", [](String& s) { return !s.replaceElement(s.extract("<", ">"), text).empty(); });
    each("toXML", [](String& s) { return !s.toXML().empty(); });
    each("fromBin", [](String& s) { return fromBytes(s, toBytes(String(text + text))) > 0; });
    each("array", [](String& s) { return *zutl::SmartArray<char>(s) == ' '; });
    each("adopt", [](String&) { return *zutl::SmartArray<char>(new char[2]{'a', 'b'}, 2) == 'a'; });
    failEach("fromFile", String(), badAlloc | usable, [&](String& s) { return s.fromFile(file.path()); });
    failEach("error", text, badAlloc | gaveFalse, [](String& s) {
        return thrown([&] { zutl::throwError(s.c_str(), "text"); }) != std::bad_alloc().what();
    });

    const String address("http://a-long-user-name:a-password@a-host-of-some-length/a-long-path?a=long+value");
    failEach("url", address, badAlloc, [](String& s) { return !String(url::parse(s)).empty(); });
    each("code", [&](String& s) { return !url::decode(url::encode(s, "-"), true).empty(); });
}

TEST(Allocation, Containers) {
    const TemporaryFile copy, file, stored;
    ASSERT_TRUE(settings.toFile(file.path()) && texts.toFile(stored.path()));
    const std::string bytes = toBytes(settings), listBytes = toBytes(texts);
    failEach("insert", settings, badAlloc, [](Settings& m) { return m.insert(text + "2", text).second; });
    failEach("toXML", settings, badAlloc, [](Settings& m) { return !m.toXML().empty(); });
    failEach("fromBin", settings, badAlloc | usable, [&](Settings& m) { return fromBytes(m, bytes) > 0; });
    failEach("toFile", settings, badAlloc, [&](Settings& m) { return m.toFile(copy.path()); });
    failEach("fromFile", settings, gaveFalse | usable, [&](Settings& m) { return m.fromFile(file.path()); });
    constexpr unsigned readFails = badAlloc | exception | usable, writeFails = badAlloc | gaveFalse;
    failEach("list toXML", texts, badAlloc, [](Texts& l) { return !l.toXML().empty(); });
    failEach("list fromBin", texts, readFails, [&](Texts& l) { return fromBytes(l, listBytes) > 0; });
    failEach("toFile", texts, writeFails, [&](Texts& l) { return l.toFile(copy.path()); });
    failEach("fromFile", texts, gaveFalse | usable, [&](Texts& l) { return l.fromFile(stored.path()); });
    failEach("serialize", texts, writeFails,
             [](Texts& l) { return l.serialize(*std::make_unique<MemIOStream>()); });
}

TEST(Allocation, Streams) {
    MemIOStream stream;
    stream << text << texts << settings;
    MemIOStream twice = stream;
    twice << texts << settings;
    const TemporaryFile file;
    ASSERT_TRUE(twice.save(file.path()));
    const std::string bytes = toBytes(twice);
    const unsigned char* data;
    unsigned int size;
    twice.getBuffer(data, size);
    const auto each = [&](const char* name, auto action) { failEach(name, stream, badAlloc, action); };
    each("write", [&](MemIOStream& s) { return s.write(twice) > 0; });
    each("raw write", [](MemIOStream& s) { return (s << static_cast<zusl::IStream&>(source)).close() > 0; });
    each("reserve", [](MemIOStream& s) { return s.reserve(100000), s.capacity() == 100000; });
    each("make room", [](MemIOStream& s) { return s.checkBuff(100000), s.capacity() >= 100000; });
    each("construct", [&](MemIOStream& s) { return MemIOStream(s).size() < MemIOStream(data, size).size(); });
    each("assign", [&](MemIOStream& s) { return s = MemIOStream(twice), s.size() == size; });
    each("setBuffer", [&](MemIOStream& s) { return s.setBuffer(data, size), s.size() == size; });
    each("fromBin", [&](MemIOStream& s) { return fromBytes(s, bytes) == bytes.size(); });
    each("load", [&](MemIOStream& s) { return s.load(file.path()); });
    constexpr unsigned fails = badAlloc | exception;
    failEach("read", stream, fails, [](MemIOStream& s) { return s.read(*std::make_unique<String>()) > 0; });
    failEach("list", stream, fails, [](MemIOStream& s) { return s.write(Texts(9, text)) > 0; });
}
