#include "host/dbus/message.h"

#include <new>
#include <utility>

namespace host::dbus {
namespace {

// libdbus gives a null pointer for a header field that is not set, which becomes an empty string
// here.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// libdbus answers FALSE on appending only when memory runs out.
void check(dbus_bool_t ok) {
    if (!ok) throw std::bad_alloc();
}

}  // namespace

// Copies share one libdbus message and add a reference, so arguments appended through one copy
// show in the others.
Message::Message(const Message& other) : message_(other.message_) {
    if (message_) dbus_message_ref(message_);
}

// The parameter is already a copy or a moved value. After the swap it carries the old message away
// and releases it, which also makes self-assignment harmless.
Message& Message::operator=(Message other) noexcept {
    std::swap(message_, other.message_);
    return *this;
}

Message::~Message() {
    if (message_) dbus_message_unref(message_);
}

Message Message::methodCall(const std::string& destination, const std::string& path, const std::string& interface,
                            const std::string& member) {
    // An empty destination is passed as null, libdbus's form for "no destination", since an empty
    // string is not a valid bus name.
    DBusMessage* m = dbus_message_new_method_call(destination.empty() ? nullptr : destination.c_str(), path.c_str(),
                                                  interface.c_str(), member.c_str());
    if (!m) throw std::bad_alloc();
    return Message(m);
}

Message Message::signal(const std::string& path, const std::string& interface, const std::string& member) {
    DBusMessage* m = dbus_message_new_signal(path.c_str(), interface.c_str(), member.c_str());
    if (!m) throw std::bad_alloc();
    return Message(m);
}

// Needs a non-empty Message holding a method call: libdbus takes the serial and the sender from it
// to address the reply.
Message Message::methodReturn() const {
    DBusMessage* m = dbus_message_new_method_return(message_);
    if (!m) throw std::bad_alloc();
    return Message(m);
}

// The text becomes the error's string argument and is cleaned of bad bytes, but the name is passed
// on as given and must be a well-formed error name.
Message Message::error(const std::string& name, const std::string& text) const {
    DBusMessage* m = dbus_message_new_error(message_, name.c_str(), validUtf8(text).c_str());
    if (!m) throw std::bad_alloc();
    return Message(m);
}

// As in the accessors below, message_ is tested first, so an empty Message answers false or an
// empty string instead of handing null to libdbus.
bool Message::isMethodCall(const char* interface, const char* member) const {
    return message_ && dbus_message_is_method_call(message_, interface, member);
}
bool Message::isSignal(const char* interface, const char* member) const {
    return message_ && dbus_message_is_signal(message_, interface, member);
}
bool Message::isError() const { return message_ && dbus_message_get_type(message_) == DBUS_MESSAGE_TYPE_ERROR; }
std::string Message::errorName() const { return message_ ? text(dbus_message_get_error_name(message_)) : ""; }
std::string Message::interface() const { return message_ ? text(dbus_message_get_interface(message_)) : ""; }
std::string Message::member() const { return message_ ? text(dbus_message_get_member(message_)) : ""; }
std::string Message::path() const { return message_ ? text(dbus_message_get_path(message_)) : ""; }
std::string Message::sender() const { return message_ ? text(dbus_message_get_sender(message_)) : ""; }
std::string Message::signature() const { return message_ ? text(dbus_message_get_signature(message_)) : ""; }
bool Message::noReplyExpected() const { return message_ && dbus_message_get_no_reply(message_); }

std::size_t Message::wireSize() const {
    char* bytes = nullptr;
    int length = 0;
    if (!message_ || !dbus_message_marshal(message_, &bytes, &length)) return 0;
    dbus_free(bytes);
    return std::size_t(length);
}

Message Message::errorInsteadOfReturn(const char* name, const std::string& text) const {
    DBusMessage* m = dbus_message_new(DBUS_MESSAGE_TYPE_ERROR);
    if (!m) throw std::bad_alloc();
    Message error(m);
    check(dbus_message_set_error_name(m, name));
    check(dbus_message_set_reply_serial(m, dbus_message_get_reply_serial(message_)));
    if (const char* to = dbus_message_get_destination(message_)) check(dbus_message_set_destination(m, to));
    dbus_message_set_no_reply(m, TRUE);
    error.writer().string(text);
    return error;
}

Writer Message::writer() { return Writer(*this); }
Reader Message::reader() const { return Reader(*this); }

Writer::Writer(Message& message) { dbus_message_iter_init_append(message.get(), &iter_); }

// The child keeps a pointer to its parent's iterator, so the parent must stay in place, and must
// not be appended to, until the child is closed.
Writer::Writer(DBusMessageIter* parent, int type, const char* signature) : parent_(parent) {
    check(dbus_message_iter_open_container(parent, type, signature, &iter_));
    open_ = true;
}

Writer::Writer(Writer&& other) noexcept : iter_(other.iter_), parent_(other.parent_), open_(other.open_) {
    // Both objects now hold the same iterator state; clearing the flag leaves one of them to close
    // the container.
    other.open_ = false;
}

void Writer::close() {
    if (!open_) return;
    // Cleared before closing, so if the close throws, a second close() does not try again.
    open_ = false;
    check(dbus_message_iter_close_container(parent_, &iter_));
}

void Writer::basic(int type, const void* value) { check(dbus_message_iter_append_basic(&iter_, type, value)); }

Writer& Writer::string(std::string_view text) {
    // The copy supplies the terminating NUL that a string_view may lack. Inner NULs have been
    // replaced in it, so libdbus sees the whole text.
    const std::string valid = validUtf8(text);
    const char* p = valid.c_str();
    basic(DBUS_TYPE_STRING, &p);
    return *this;
}

Writer& Writer::objectPath(const std::string& path) {
    const char* p = path.c_str();
    basic(DBUS_TYPE_OBJECT_PATH, &p);
    return *this;
}

Writer& Writer::int32(std::int32_t value) {
    dbus_int32_t v = value;
    basic(DBUS_TYPE_INT32, &v);
    return *this;
}

Writer& Writer::uint32(std::uint32_t value) {
    dbus_uint32_t v = value;
    basic(DBUS_TYPE_UINT32, &v);
    return *this;
}

Writer& Writer::float64(double value) {
    basic(DBUS_TYPE_DOUBLE, &value);
    return *this;
}

Writer& Writer::boolean(bool value) {
    // libdbus reads a 32-bit dbus_bool_t through the pointer, so passing the address of a C++ bool
    // would read past it.
    dbus_bool_t v = value ? TRUE : FALSE;
    basic(DBUS_TYPE_BOOLEAN, &v);
    return *this;
}

Writer& Writer::bytes(const std::vector<std::uint8_t>& values) {
    Writer a = array(DBUS_TYPE_BYTE_AS_STRING);
    const std::uint8_t* p = values.data();
    // Appends the bytes as one block; libdbus takes the address of the data pointer, not the
    // pointer itself.
    check(dbus_message_iter_append_fixed_array(&a.iter_, DBUS_TYPE_BYTE, &p, static_cast<int>(values.size())));
    return *this;
}

Writer& Writer::strings(const std::vector<std::string>& values) {
    Writer a = array(DBUS_TYPE_STRING_AS_STRING);
    for (const std::string& s : values) a.string(s);
    return *this;
}

Writer Writer::array(const char* elementSignature) { return Writer(&iter_, DBUS_TYPE_ARRAY, elementSignature); }
Writer Writer::structure() { return Writer(&iter_, DBUS_TYPE_STRUCT, nullptr); }
Writer Writer::dictEntry() { return Writer(&iter_, DBUS_TYPE_DICT_ENTRY, nullptr); }
Writer Writer::variant(const char* signature) { return Writer(&iter_, DBUS_TYPE_VARIANT, signature); }

// Writes one {sv} pair, so this Writer must be an array of such entries. The variant is a
// temporary that ends with its statement, before the entry around it does.
Writer& Writer::entry(const std::string& key, std::string_view text) {
    Writer e = dictEntry();
    e.string(key);
    e.variant(DBUS_TYPE_STRING_AS_STRING).string(text);
    return *this;
}

Writer& Writer::entry(const std::string& key, bool value) {
    Writer e = dictEntry();
    e.string(key);
    e.variant(DBUS_TYPE_BOOLEAN_AS_STRING).boolean(value);
    return *this;
}

Writer& Writer::entry(const std::string& key, std::int32_t value) {
    Writer e = dictEntry();
    e.string(key);
    e.variant(DBUS_TYPE_INT32_AS_STRING).int32(value);
    return *this;
}

Reader::Reader(const Message& message) {
    if (!message) {
        fail();
        return;
    }
    dbus_message_iter_init(message.get(), &iter_);  // set up even when there are no arguments
    live_ = true;
}

int Reader::type() const {
    if (failed_ || !live_) return DBUS_TYPE_INVALID;
    return dbus_message_iter_get_arg_type(const_cast<DBusMessageIter*>(&iter_));
}

std::string Reader::string() {
    const int t = type();
    if (t != DBUS_TYPE_STRING && t != DBUS_TYPE_OBJECT_PATH && t != DBUS_TYPE_SIGNATURE) {
        fail();
        return {};
    }
    const char* p = nullptr;
    dbus_message_iter_get_basic(&iter_, &p);
    dbus_message_iter_next(&iter_);
    return text(p);
}

template <typename Wire>
Wire Reader::basic(int expected) {
    Wire v{};
    if (type() != expected) {
        fail();
        return v;
    }
    dbus_message_iter_get_basic(&iter_, &v);
    dbus_message_iter_next(&iter_);
    return v;
}

std::uint8_t Reader::byte() { return basic<unsigned char>(DBUS_TYPE_BYTE); }
std::int32_t Reader::int32() { return basic<dbus_int32_t>(DBUS_TYPE_INT32); }
std::uint32_t Reader::uint32() { return basic<dbus_uint32_t>(DBUS_TYPE_UINT32); }
bool Reader::boolean() { return basic<dbus_bool_t>(DBUS_TYPE_BOOLEAN); }

std::vector<std::string> Reader::strings() {
    std::vector<std::string> out;
    Reader a = recurse();
    while (a.more()) out.push_back(a.string());
    if (a.failed()) fail();
    return out;
}

std::vector<std::int32_t> Reader::int32s() {
    std::vector<std::int32_t> out;
    if (type() != DBUS_TYPE_ARRAY || dbus_message_iter_get_element_type(&iter_) != DBUS_TYPE_INT32) {
        fail();
        return out;
    }
    // The whole array at once: a peer may send a million.
    DBusMessageIter a;
    dbus_message_iter_recurse(&iter_, &a);
    const dbus_int32_t* values = nullptr;
    int count = 0;
    dbus_message_iter_get_fixed_array(&a, &values, &count);
    if (values && count > 0) out.assign(values, values + count);
    dbus_message_iter_next(&iter_);
    return out;
}

Reader Reader::recurse() {
    Reader child;
    const int t = type();
    if (t != DBUS_TYPE_ARRAY && t != DBUS_TYPE_STRUCT && t != DBUS_TYPE_DICT_ENTRY && t != DBUS_TYPE_VARIANT) {
        fail();
        child.fail();
        return child;
    }
    dbus_message_iter_recurse(&iter_, &child.iter_);
    child.live_ = true;
    dbus_message_iter_next(&iter_);
    return child;
}

void Reader::skip() {
    if (atEnd()) {
        fail();
        return;
    }
    dbus_message_iter_next(&iter_);
}

// Tries one sequence at each position: a good one is copied whole, a bad one costs a single byte
// and yields U+FFFD. The result can be longer than the input, as one bad byte becomes three.
std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = byte(i);
        // The lead byte's high bits give the length: C3 gives 2, E2 gives 3, F0 gives 4. A stray
        // continuation byte such as 82 gives 0 and is rejected.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The length is checked against the end of the text here, before the loop reads further
        // bytes. NUL is refused because D-Bus strings cannot contain it.
        bool valid = length != 0 && i + length <= text.size() && c != 0;
        // Keeps the lead byte's payload bits, and the loop adds six per following byte: E2 82 AC
        // goes 2, 0x82, 0x20AC.
        std::uint32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (byte(i + k) & 0xC0) == 0x80;
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
        static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 AF decodes to 0x2F, below the least value 0x80 for two bytes, and ED A0 80 decodes to
        // 0xD800, a surrogate. Testing valid first keeps length 0 out of the comparison.
        valid = valid && code >= kLeast[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out.append("\xEF\xBF\xBD");
            // Moves one byte, not the claimed length, so a good character right after a broken
            // lead byte is kept.
            ++i;
        }
    }
    return out;
}

}  // namespace host::dbus
