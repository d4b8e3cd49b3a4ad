#include "vcl/sysutils.h"

#include <cassert>
#include <memory>
#include <set>

#include "classlib/run.h"
#include "vcl/run_state.h"

AnsiString Exception::Format(const AnsiString& Msg, std::initializer_list<AnsiString> Args) {
    AnsiString out;
    auto next = Args.begin();
    for (std::size_t i = 0; i < Msg.size(); ++i) {
        if (Msg[i] == '%' && i + 1 < Msg.size() && Msg[i + 1] == 's' && next != Args.end()) {
            out += *next++;
            ++i;
        } else {
            out += Msg[i];
        }
    }
    return out;
}

namespace vcl {
namespace {

StrAllocations& allocations() { return run().strings; }

}  // namespace

std::size_t liveStrAllocCount() { return allocations().live.size(); }

}  // namespace vcl

char* StrAlloc(unsigned Size) {
    classlib::journalCall("StrAlloc", Size);
    char* buffer = new char[Size == 0 ? 1 : Size];
    vcl::allocations().live.insert(buffer);
    return buffer;
}

void StrDispose(char* Str) {
    classlib::journalCall("StrDispose", static_cast<const void*>(Str));
    if (!Str) return;
    auto& live = vcl::allocations().live;
    auto found = live.find(Str);
    assert(found != live.end() && "StrDispose of a buffer that StrAlloc did not give or that is freed");
    if (found == live.end()) return;
    live.erase(found);
    delete[] Str;
}
