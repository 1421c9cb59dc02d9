// The servers registered and the grid layouts imported on the second program's first start,
// into a registry of the test's own.

#include "temp_registry.h"

#include "second_setup_program/hovlek_grid_columns.h"
#include "second_setup_program/hovlek_servers.h"

#include "second_device_model/tqrv40data_if.h"

#include "com/create.h"
#include "com/ptr.h"

#include <registry/registry.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tq::second_setup_program {
namespace {

// The folder of the built controller library. The first test expects the message log's library
// there as well, since no failure may remain.
const QString kServerFolder = QFileInfo(QStringLiteral(TQ_SERVER_PATH_TQRV40DATA)).absolutePath();

// Creates a controller through the registered class and drops it at once, so it proves that the
// library loads and not merely that a registry entry exists.
bool ControllerCanBeCreated() {
    ComPtr<IUnknown> controller;
    return SUCCEEDED(CoCreateInstance(rv40data::CLSID_TQController, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IUnknown, controller.putVoid()));
}

TEST(HovlekServerSetup, FirstStartRegistersTheServersFromTheFirstFolderThatHoldsThem) {
    window_classes::testing::TempRegistryFolder registry;
    QTemporaryDir empty;
    ASSERT_FALSE(ControllerCanBeCreated());
    // The empty folder comes first, so success shows that the search goes on to the next one.
    EXPECT_TRUE(RegisterMissingServers({empty.path(), kServerFolder}).empty());
    EXPECT_TRUE(ControllerCanBeCreated());
    // A later start finds them registered and looks in no folder.
    EXPECT_TRUE(RegisterMissingServers({empty.path()}).empty());
}

TEST(HovlekServerSetup, AServerInNoFolderIsNamedWithTheFoldersLookedIn) {
    window_classes::testing::TempRegistryFolder registry;
    QTemporaryDir empty;
    const std::vector<QString> failures = RegisterMissingServers({empty.path()});
    // One failure for each entry of the server table, in the table's order.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("libtqrv40data.so is in none of ")));
    EXPECT_TRUE(failures[0].contains(empty.path()));
    EXPECT_TRUE(failures[1].startsWith(QStringLiteral("libTQMessageLog.so is in none of ")));
}

// It is enough that the grid's key opens in the user's hive; the column values in it are not
// examined.
bool HasGridLayout(const QString& grid) {
    registry::Key key;
    const std::string path =
        GridLayout().profile.SectionPath(QStringLiteral("Grid\\") + grid).toStdString();
    return key.Open(registry::Hive::CurrentUser, path, registry::Access::Read) ==
           registry::Status::Success;
}

TEST(HovlekServerSetup, TheGridLayoutsComeFromTheFactoryFileWhenTheUserHasNone) {
    window_classes::testing::TempRegistryFolder registry;
    QTemporaryDir program;
    const QString factory = QDir(QStringLiteral(TQ_HOVLEK_GRID_REG)).absolutePath();
    // The copy takes the name the import looks for, whatever the source file is called.
    ASSERT_TRUE(QFile::copy(factory, QDir(program.path()).filePath(GridLayout().factoryFile)));
    ASSERT_FALSE(HasGridLayout(QStringLiteral("TranSetupGrid")));
    // The slash matches GetProgramDirectory, whose result the program also joins to file names
    // directly.
    ImportMissingGridLayouts(program.path() + QLatin1Char('/'));
    EXPECT_TRUE(HasGridLayout(QStringLiteral("AmpSetupGrid")));
    EXPECT_TRUE(HasGridLayout(QStringLiteral("TranSetupGrid")));
}

} // namespace
} // namespace tq::second_setup_program
