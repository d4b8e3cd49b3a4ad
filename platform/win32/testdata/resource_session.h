// A session over the resources compiled from sample.rc, on the memory machine and display.
#pragma once

#include <gtest/gtest.h>

#include "host/memory/memory_display.h"
#include "host/memory/memory_machine.h"
#include "win32/resource_module.h"
#include "win32/session.h"
#include "win32/system_classes.h"

namespace resource_tests {

class ResourceSession : public ::testing::Test {
protected:
    host::MemoryMachine machine;
    host::MemoryDisplay display;
    win32::Session session{machine, display, &harnoltResources(), win32::Journaling::On};
    win32::SessionScope scope{session};

    // What the runtime does when a run starts.
    ResourceSession() { win32::registerSystemClasses(); }

    // The bytes of a resource of sample.rc; fails the test when it is missing.
    std::span<const std::uint8_t> bytesOf(LPCSTR name, LPCSTR type) {
        auto bytes = win32::resourceBytes(name, type);
        EXPECT_FALSE(bytes.empty()) << "sample.rc has no such resource";
        return bytes;
    }
};

}  // namespace resource_tests
