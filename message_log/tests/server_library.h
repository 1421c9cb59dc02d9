#pragma once

// The built message log server, registered in a registry store of the tests' own and
// created through the platform as a client creates it.

#include "message_log/message_log_if.h"

#include "com/class_factory.h"
#include "com/create.h"
#include "com/ptr.h"
#include "test_support/server_registration.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

namespace tq::msglog::test {

inline constexpr const char* kServerPath = TQ_SERVER_PATH_TQMESSAGELOG;

class MessageLogClientTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = std::make_unique<tq::com::testing::RegistrySandbox>();
        ASSERT_EQ(tq::com::testing::RunRegsvr(kServerPath), 0);
    }
    static void TearDownTestSuite() { store_.reset(); }

    static ComPtr<IMessageLog> Create() {
        ComPtr<IMessageLog> log;
        EXPECT_EQ(
            CoCreateInstance(CLSID_MessageLog, nullptr, CLSCTX_ALL, IID_IMessageLog, log.putVoid()),
            S_OK);
        EXPECT_TRUE(log);
        return log;
    }

    // An entry point of the loaded server.
    template <class F>
    static F* EntryPoint(const char* name) {
        void* library = dlopen(kServerPath, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(library, nullptr) << kServerPath << " is not loaded";
        void* address = library != nullptr ? dlsym(library, name) : nullptr;
        if (library != nullptr)
            dlclose(library);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<F*>(address);
    }

    static inline std::unique_ptr<tq::com::testing::RegistrySandbox> store_;
};

} // namespace tq::msglog::test
