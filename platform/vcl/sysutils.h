// The VCL's base types and run-time helpers: text, TObject, Exception and its kinds, and the
// zero-terminated string buffers StrAlloc/StrDispose.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

using AnsiString = std::string;
using String = AnsiString;

class TObject {
public:
    virtual ~TObject() = default;
};

// Raised by the class library; what the application object catches and reports.
class Exception : public TObject, public std::exception {
public:
    explicit Exception(AnsiString Msg) : Message(std::move(Msg)) {}
    // Msg with each %s replaced by the next argument, in order.
    static AnsiString Format(const AnsiString& Msg, std::initializer_list<AnsiString> Args);
    const char* what() const noexcept override { return Message.c_str(); }

    AnsiString Message;
};

class EReadError : public Exception {
public:
    using Exception::Exception;
};

// Text without regard to ASCII case, as the class library compares names.
bool SameText(std::string_view S1, std::string_view S2);
AnsiString LowerCase(std::string_view S);
AnsiString UpperCase(std::string_view S);

// A buffer of Size writable bytes, not cleared, owned by the caller until StrDispose. Buffers a
// run leaves behind (it ended by ExitProcess, say) are freed with the run.
char* StrAlloc(unsigned Size);
// Frees a buffer from StrAlloc; a null pointer is ignored.
void StrDispose(char* Str);

namespace vcl {
// Buffers from StrAlloc that are not yet disposed, in this run.
std::size_t liveStrAllocCount();
}
