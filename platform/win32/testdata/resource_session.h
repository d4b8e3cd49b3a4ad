// A session over the resources compiled from sample.rc, on a machine and display that do nothing:
// the resource calls touch neither.
#pragma once

#include <gtest/gtest.h>

#include "host/display.h"
#include "host/machine.h"
#include "win32/resources.h"
#include "win32/session.h"

namespace resource_tests {

struct IdleMachine : host::Machine {
    host::RegistryTree tree;
    host::RegistryTree& registry(host::Hive) override { return tree; }
    bool mayWriteRegistry(host::Hive) override { return false; }
    void registryChanged(host::Hive) override {}
    std::optional<std::string> windowsDirectory() override { return std::nullopt; }
    host::FileResult deleteFile(const std::string&) override { return host::FileResult::NotFound; }
    host::ProcessStart startProcess(const host::ProcessRequest&) override { return {}; }
    bool requestRestart(unsigned) override { return false; }
};

struct IdleDisplay : host::Display {
    void windowCreated(host::WindowId, const host::WindowInfo&) override {}
    void windowChanged(host::WindowId, const host::WindowInfo&) override {}
    void windowDestroyed(host::WindowId) override {}
    void present(host::WindowId, const host::Frame&) override {}
    void setForeground(host::WindowId) override {}
    bool foreignWindowExists(const std::string&, const std::string&) override { return false; }
    bool grabHotKey(host::WindowId, unsigned, unsigned) override { return false; }
    void releaseHotKey(host::WindowId, unsigned, unsigned) override {}
    bool addTrayIcon(host::WindowId, unsigned, const host::TrayIcon&) override { return false; }
    bool modifyTrayIcon(host::WindowId, unsigned, const host::TrayIcon&) override { return false; }
    bool removeTrayIcon(host::WindowId, unsigned) override { return false; }
    host::Point pointer() override { return {}; }
    host::Rect screen() override { return {0, 0, 1024, 768}; }
    host::Millis now() override { return 0; }
    std::optional<host::InputEvent> nextInput(std::optional<host::Millis>) override { return std::nullopt; }
};

class ResourceSession : public ::testing::Test {
protected:
    IdleMachine machine;
    IdleDisplay display;
    win32::Session session{machine, display, &harnoltResources()};
    win32::SessionScope scope{session};

    // The bytes of a resource of sample.rc; fails the test when it is missing.
    std::span<const std::uint8_t> bytesOf(LPCSTR name, LPCSTR type) {
        auto bytes = win32::resourceBytes(name, type);
        EXPECT_FALSE(bytes.empty()) << "sample.rc has no such resource";
        return bytes;
    }
};

}  // namespace resource_tests
