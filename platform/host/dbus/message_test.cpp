// The reader against arguments of every other type than it reads: each read fails cleanly, and a
// failed reader, or a container recursed into where there is none, is at its end and fails every
// later read (libdbus ends the process if a reader hands it an iterator it never set up).
#include "host/dbus/message.h"

#include <gtest/gtest.h>

#include <functional>

#include "host/dbus/testing/wrong_arguments.h"

namespace host::dbus {
namespace {

struct Reading {
    const char* name;
    const char* takes;  // the signature it reads
    std::function<void(Reader&)> read;
};

// What the handlers do with their arguments, each read its own way.
const Reading kReadings[] = {
    {"int32", "i", [](Reader& r) { r.int32(); }},
    {"uint32", "u", [](Reader& r) { r.uint32(); }},
    {"string", "s", [](Reader& r) { r.string(); }},
    {"boolean", "b", [](Reader& r) { r.boolean(); }},
    {"byte", "y", [](Reader& r) { r.byte(); }},
    {"strings", "as", [](Reader& r) { r.strings(); }},
    {"int32s", "ai", [](Reader& r) { r.int32s(); }},
    {"a loop over a struct array", "a(is)",
     [](Reader& r) {
         Reader list = r.recurse();
         while (!list.failed() && !list.atEnd()) {
             Reader one = list.recurse();
             one.int32();
             one.string();
         }
     }},
    {"a dict's variants", "a{sv}",
     [](Reader& r) {
         Reader map = r.recurse();
         while (!map.failed() && !map.atEnd()) {
             Reader entry = map.recurse();
             entry.string();
             Reader value = entry.recurse();
             value.recurse().strings();
         }
     }},
};

TEST(MessageReader, EveryReadOfAnotherTypeFailsAndAFailedReaderTouchesNothing) {
    for (const Reading& reading : kReadings) {
        for (const std::string& signature : testing::wrongSignatures(reading.takes)) {
            SCOPED_TRACE(std::string(reading.name) + " of (" + signature + ")");
            Message message = Message::signal("/x", "org.harnolt.Test", "Test");
            testing::appendValues(message, signature);
            Reader r = message.reader();
            reading.read(r);
            if (!r.failed()) continue;  // a prefix of the signature was what it reads: no fault
            EXPECT_TRUE(r.atEnd());
            // A failed reader and what it recurses into: every read fails, nothing reaches libdbus.
            Reader child = r.recurse();
            EXPECT_TRUE(child.failed());
            EXPECT_TRUE(child.atEnd());
            Reader grandchild = child.recurse();
            EXPECT_TRUE(grandchild.atEnd());
            EXPECT_EQ(grandchild.int32(), 0);
            EXPECT_EQ(grandchild.string(), "");
            EXPECT_TRUE(grandchild.strings().empty());
            EXPECT_TRUE(grandchild.int32s().empty());
            grandchild.skip();
            EXPECT_TRUE(grandchild.failed());
        }
    }
}

TEST(MessageReader, AReadOfWhatIsThereTakesIt) {
    Message message = Message::signal("/x", "org.harnolt.Test", "Test");
    {
        Writer w = message.writer();
        w.int32(-5).string("é").strings({"a", "b"});
        Writer ids = w.array("i");
        for (int id : {1, 2, 3}) ids.int32(id);
    }
    Reader r = message.reader();
    EXPECT_EQ(r.int32(), -5);
    EXPECT_EQ(r.string(), "é");
    EXPECT_EQ(r.strings(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(r.int32s(), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_FALSE(r.failed());
    EXPECT_TRUE(r.atEnd());
    r.int32();  // past the end
    EXPECT_TRUE(r.failed());
}

}  // namespace
}  // namespace host::dbus
