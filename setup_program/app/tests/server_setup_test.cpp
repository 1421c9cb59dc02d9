// The servers registered on the program's first start, into a registry of the test's own.

#include "temp_registry.h"

#include "app/server_setup.h"

#include "device_model/tqzelkad_if.h"

#include "com/create.h"
#include "com/ptr.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tq::setup_program::app {
namespace {

// The macro holds the path of the device model's library; its folder is what the search takes. The
// message log's library must lie there too, or the first test would get a failure back.
const QString kServerFolder = QFileInfo(QStringLiteral(TQ_SERVER_PATH_TQZELKAD)).absolutePath();

// True only when the class is registered and its library can be loaded. The object itself is
// released again on return.
bool RootCanBeCreated() {
    ComPtr<IUnknown> root;
    return SUCCEEDED(CoCreateInstance(CLSID_TQCondAmpRC, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IUnknown, root.putVoid()));
}

TEST(ServerSetup, FirstStartRegistersTheServersFromTheFirstFolderThatHoldsThem) {
    window_classes::testing::TempRegistryFolder registry;
    QTemporaryDir empty;
    // Proves that the test's registry starts without the class; otherwise the success further down
    // would show nothing.
    ASSERT_FALSE(RootCanBeCreated());
    // The empty folder comes first, so the search has to go on to the second one.
    EXPECT_TRUE(RegisterMissingServers({empty.path(), kServerFolder}).empty());
    EXPECT_TRUE(RootCanBeCreated());
    // A later start finds them registered and looks in no folder.
    EXPECT_TRUE(RegisterMissingServers({empty.path()}).empty());
}

TEST(ServerSetup, AServerInNoFolderIsNamedWithTheFoldersLookedIn) {
    window_classes::testing::TempRegistryFolder registry;
    QTemporaryDir empty;
    const std::vector<QString> failures = RegisterMissingServers({empty.path()});
    // One reason for each entry of kServers, in the order of that table.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("libTQZelkaD.so is in none of ")));
    EXPECT_TRUE(failures[0].contains(empty.path()));
    EXPECT_TRUE(failures[1].startsWith(QStringLiteral("libTQMessageLog.so is in none of ")));
}

} // namespace
} // namespace tq::setup_program::app
