// What every Machine back end must do, as one parameterised GoogleTest suite. A back end joins it
// by giving a factory for a fresh machine it can arrange (files, hives, a program that starts),
// then instantiating the suite:
//   INSTANTIATE_TEST_SUITE_P(Memory, MachineContract, ::testing::Values(MachineContractParam{"memory", factory}));
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "host/machine.h"

namespace host::contract {

// A fresh machine and the ways a test arranges it.
class MachineUnderTest {
public:
    virtual ~MachineUnderTest() = default;
    virtual Machine& machine() = 0;
    // .reg text of HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER keys.
    virtual void seedRegistry(std::string_view regText) = 0;
    virtual void makeHiveReadOnly(Hive hive) = 0;
    // Windows paths on drive C:. A read-only file is one the user may not delete.
    virtual void addFile(const std::string& windowsPath, bool readOnly = false) = 0;
    virtual void addDirectory(const std::string& windowsPath) = 0;
    virtual bool fileExists(const std::string& windowsPath) = 0;
    // The Windows path of a program that starts and ends at once.
    virtual std::string startableProgram() = 0;
    // Whether the file is gone, or its deletion at the next start is arranged.
    virtual bool goneByNextStart(const std::string& windowsPath) = 0;
    // The machine's answer to the next restart requests: granted (the machine restarts) or not.
    virtual void arrangeRestart(bool granted) = 0;
    // Whether the machine went on to restart; a real machine waits (bounded) for it.
    virtual bool restarted() = 0;
};

struct MachineContractParam {
    std::string name;
    std::function<std::unique_ptr<MachineUnderTest>()> make;
    // A test's name in a listing: the back end's.
    friend void PrintTo(const MachineContractParam& param, std::ostream* out) { *out << param.name; }
};

class MachineContract : public ::testing::TestWithParam<MachineContractParam> {
protected:
    void SetUp() override { under = GetParam().make(); }
    Machine& machine() { return under->machine(); }
    std::unique_ptr<MachineUnderTest> under;
};

std::string machineContractName(const ::testing::TestParamInfo<MachineContractParam>& info);

}  // namespace host::contract
