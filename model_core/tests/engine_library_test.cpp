// An engine's factory found in its library by name, and a library or name that is not there.
#include "model_core/engine_library.h"

#include <gtest/gtest.h>

namespace tq::model_core {
namespace {

struct AnyEngine;
using Factory = HRESULT (*)(AnyEngine** out);

#ifdef TQ_RV40_LIBRARY
TEST(EngineLibraryTest, FindsTheSecondFamilysFactory) {
    Factory create = nullptr;
    std::string reason;
    ASSERT_EQ(LoadEngineFactory(TQ_RV40_LIBRARY, "CreateZelkaPort", &create, &reason), S_OK)
        << reason;
    EXPECT_NE(create, nullptr);
    Factory again = nullptr;
    EXPECT_EQ(LoadEngineFactory(TQ_RV40_LIBRARY, "CreateZelkaPort", &again), S_OK);
    EXPECT_EQ(again, create);
    // Nothing else is exported.
    EXPECT_EQ(LoadEngineFactory(TQ_RV40_LIBRARY, "ProcessTiming", &again, &reason), E_FAIL);
    EXPECT_EQ(again, nullptr);
    EXPECT_FALSE(reason.empty());
}
#endif

TEST(EngineLibraryTest, ALibraryThatIsNotThereIsNamed) {
    Factory create = reinterpret_cast<Factory>(1);
    std::string reason;
    EXPECT_EQ(LoadEngineFactory("libTQNoSuchEngine.so", "CreateZelkaPort", &create, &reason),
              E_FAIL);
    EXPECT_EQ(create, nullptr);
    EXPECT_NE(reason.find("libTQNoSuchEngine.so"), std::string::npos) << reason;
    EXPECT_EQ(LoadEngineSymbol(nullptr, "CreateZelkaPort", nullptr), E_POINTER);
}

} // namespace
} // namespace tq::model_core
