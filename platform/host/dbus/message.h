// D-Bus messages: a shared handle on libdbus's message, and a writer and a reader of its
// arguments that follow the type signature one value at a time.
//
// Text on the bus is UTF-8: libdbus ends the process on any other string, so the writer turns
// invalid bytes into U+FFFD before they reach it.
#pragma once

#include <dbus/dbus.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::dbus {

class Writer;
class Reader;

class Message {
public:
    Message() = default;
    // Takes over the reference the caller holds (none: an empty message).
    explicit Message(DBusMessage* adopted) : message_(adopted) {}
    Message(const Message& other);
    Message(Message&& other) noexcept : message_(other.message_) { other.message_ = nullptr; }
    Message& operator=(Message other) noexcept;
    ~Message();

    static Message methodCall(const std::string& destination, const std::string& path,
                              const std::string& interface, const std::string& member);
    static Message signal(const std::string& path, const std::string& interface, const std::string& member);
    // The answer to this method call: empty, or an error.
    Message methodReturn() const;
    Message error(const std::string& name, const std::string& text) const;

    DBusMessage* get() const { return message_; }
    explicit operator bool() const { return message_ != nullptr; }
    bool isMethodCall(const char* interface, const char* member) const;
    bool isSignal(const char* interface, const char* member) const;
    bool isError() const;
    std::string errorName() const;
    std::string interface() const;
    std::string member() const;
    std::string path() const;
    std::string sender() const;
    std::string signature() const;
    bool noReplyExpected() const;
    // Its length on the wire, header and body.
    std::size_t wireSize() const;
    // For a method return: an error of this name answering the same call instead.
    Message errorInsteadOfReturn(const char* name, const std::string& text) const;

    Writer writer();
    Reader reader() const;

private:
    DBusMessage* message_ = nullptr;
};

// Appends arguments. A container is a Writer of its own, closed when it goes (or by close()).
class Writer {
public:
    explicit Writer(Message& message);
    Writer(Writer&& other) noexcept;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { close(); }

    Writer& string(std::string_view text);
    Writer& objectPath(const std::string& path);
    Writer& int32(std::int32_t value);
    Writer& uint32(std::uint32_t value);
    Writer& boolean(bool value);
    Writer& float64(double value);
    Writer& bytes(const std::vector<std::uint8_t>& values);  // ay
    Writer& strings(const std::vector<std::string>& values);  // as

    Writer array(const char* elementSignature);
    Writer structure();
    Writer dictEntry();
    Writer variant(const char* signature);
    // One {sv} entry of a property map, with a value of a basic type.
    Writer& entry(const std::string& key, std::string_view text);
    Writer& entry(const std::string& key, bool value);
    Writer& entry(const std::string& key, std::int32_t value);
    void close();

private:
    Writer(DBusMessageIter* parent, int type, const char* signature);
    void basic(int type, const void* value);

    DBusMessageIter iter_{};
    DBusMessageIter* parent_ = nullptr;  // the container's parent; null for the message itself
    bool open_ = false;
};

// Reads arguments in order. A mismatch reads as a default value and marks the reader failed;
// a failed reader is at its end and never hands its iterator to libdbus again (libdbus ends the
// process on an iterator it did not set up), and a container recursed into from a failed reader,
// or of the wrong type, is a failed reader too. What peers send is data: read, then test failed().
class Reader {
public:
    explicit Reader(const Message& message);
    int type() const;
    bool atEnd() const { return type() == DBUS_TYPE_INVALID; }
    bool failed() const { return failed_; }
    // Another value to read: not failed, not at the end.
    bool more() const { return !failed_ && !atEnd(); }

    std::string string();  // s, o or g
    std::uint8_t byte();
    std::int32_t int32();
    std::uint32_t uint32();
    bool boolean();
    std::vector<std::string> strings();   // as
    std::vector<std::int32_t> int32s();   // ai
    Reader recurse();  // into the container here; then steps over it
    void skip();

private:
    Reader() = default;
    // The basic value here as Wire (libdbus's own type for it), if it is of this type.
    template <typename Wire>
    Wire basic(int type);
    void fail() { failed_ = true; }
    DBusMessageIter iter_{};
    bool live_ = false;  // iter_ was set up by libdbus
    bool failed_ = false;
};

// Text as libdbus accepts it: UTF-8, with every invalid byte replaced by U+FFFD.
std::string validUtf8(std::string_view text);

}  // namespace host::dbus
