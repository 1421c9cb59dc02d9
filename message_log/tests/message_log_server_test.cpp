/*
 * Drives the message log as a COM client does: creation through the class id, events from one or
 * several threads, showing, release, and finally unregistration. The fixtures build on a shared
 * client fixture that hands out the log object. To see the effect of a call, the tests look up the
 * log window among the application's top-level widgets and read the model of its table. They run
 * on the GUI thread, so an event added there is checked straight away, while those from other
 * threads need the event loop.
 */
#include "server_library.h"

#include "com/bstr.h"
#include "com/error_info.h"
#include "registry/registry.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tq::msglog::test {
namespace {

// The log windows that are open in the process (shown or not).
std::vector<QDialog*> LogWindows() {
    // The title identifies the window, as the client holds no pointer to it. Hidden windows are
    // found too, because topLevelWidgets lists them whether or not they are visible.
    std::vector<QDialog*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget);
            dialog != nullptr && dialog->windowTitle() == "Message log")
            windows.push_back(dialog);
    return windows;
}

// The model belongs to the window, so the pointer must not be used after the log is released.
const QAbstractItemModel* Rows(QDialog* window) {
    return window->findChild<QTableView*>()->model();
}

// Gives the cells as the view would display them, from the time in cell 0 to the description in
// the last.
QStringList RowCells(const QAbstractItemModel* rows, int row) {
    QStringList cells;
    for (int column = 0; column < rows->columnCount(); ++column)
        cells << rows->data(rows->index(row, column)).toString();
    return cells;
}

class MessageLogServerTest : public MessageLogClientTest {};

TEST_F(MessageLogServerTest, CreatedByProgIdAndByClsid) {
    // Both the version-independent and the versioned id must lead to the same class.
    for (const char16_t* progId : {u"TQMessageLog.MessageLog", u"TQMessageLog.MessageLog.1"}) {
        CLSID clsid = GUID_NULL;
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        EXPECT_EQ(clsid, CLSID_MessageLog);
    }
    ComPtr<IMessageLog> log = Create();
    ASSERT_TRUE(log);
    // Exactly one window also shows that earlier tests left none behind.
    EXPECT_EQ(LogWindows().size(), 1u);

    // Not aggregatable.
    void* object = reinterpret_cast<void*>(1);
    // The log itself serves as the outer object; any non-null outer must be refused.
    EXPECT_EQ(
        CoCreateInstance(CLSID_MessageLog, log.get(), CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
        CLASS_E_NOAGGREGATION);
    // The pointer started as a non-null dummy, so null here proves that the failed call cleared
    // it.
    EXPECT_EQ(object, nullptr);
}

TEST_F(MessageLogServerTest, EntryPoints) {
    ComPtr<IMessageLog> log = Create();
    // The exported functions are fetched by name and called directly, without the COM runtime in
    // between.
    auto* getClassObject = EntryPoint<HRESULT(REFCLSID, REFIID, void**)>("DllGetClassObject");
    auto* canUnloadNow = EntryPoint<HRESULT()>("DllCanUnloadNow");
    ASSERT_TRUE(getClassObject && canUnloadNow);

    ComPtr<IClassFactory> factory;
    // An unknown class id is refused even though the interface asked for is a valid one.
    EXPECT_EQ(getClassObject(GUID_NULL, IID_IClassFactory, factory.putVoid()),
              CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(getClassObject(CLSID_MessageLog, IID_IClassFactory, factory.putVoid()), S_OK);

    // A live object, a held factory or a server lock keeps the library loaded.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    // From here the factory reference alone keeps the library in use.
    log.reset();
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    // The lock is taken before the factory reference goes, so there is no moment at which the
    // library could be unloaded.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    // The raw pointer stays usable after the reset because the factory is a static object of the
    // library, which the lock keeps loaded.
    IClassFactory* locked = factory.get();
    factory.reset();
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    EXPECT_EQ(locked->LockServer(FALSE), S_OK);
    // With object, factory reference and lock all gone, the answer changes to S_OK.
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST_F(MessageLogServerTest, AnswersItsInterfaces) {
    ComPtr<IMessageLog> log = Create();
    ASSERT_TRUE(log);
    ComPtr<IUnknown> unknown;
    ComPtr<ISupportErrorInfo> errorInfo;
    ComPtr<IMessageLog> again;
    EXPECT_EQ(log.queryInterface(&unknown), S_OK);
    EXPECT_EQ(log.queryInterface(&errorInfo), S_OK);
    // The way back from ISupportErrorInfo must work too: COM requires interface queries to be
    // symmetric.
    EXPECT_EQ(errorInfo.queryInterface(&again), S_OK);
    EXPECT_EQ(again.get(), log.get());
    // One identity for IUnknown, whichever interface is asked.
    ComPtr<IUnknown> unknown2;
    EXPECT_EQ(errorInfo.queryInterface(&unknown2), S_OK);
    // COM clients compare IUnknown pointers to tell whether two interfaces belong to the same
    // object.
    EXPECT_EQ(unknown.get(), unknown2.get());
    void* none = reinterpret_cast<void*>(1);
    // The log has no IDispatch, so script-style late binding is not available; the out pointer
    // must be cleared as well.
    EXPECT_EQ(log->QueryInterface(IID_IDispatch, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    // Rich error information is promised for IMessageLog alone, not for the interfaces every
    // object has.
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IMessageLog), S_OK);
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IUnknown), S_FALSE);
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(ISupportErrorInfo::iid), S_FALSE);
}

TEST_F(MessageLogServerTest, EventsBecomeRowsOfAHiddenWindow) {
    ComPtr<IMessageLog> log = Create();
    ASSERT_TRUE(log);
    const std::vector<QDialog*> windows = LogWindows();
    // Asserted, not just expected, since front() on an empty list would be undefined.
    ASSERT_EQ(windows.size(), 1u);
    QDialog* window = windows.front();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::Tool));

    Bstr timeout("Time-out on the line\n");
    // The dash is given as its UTF-8 bytes and has to come back as one character in the cell
    // below.
    Bstr utf8("Überlast \xe2\x80\x93 Kanal 2");
    EXPECT_EQ(log->AddEvent(3, -1, -1, 910, timeout.get()), S_OK);
    EXPECT_EQ(log->AddEvent(1, 2, 4, 0, utf8.get()), S_OK);
    // A null description is accepted and gives an empty cell.
    EXPECT_EQ(log->AddEvent(2, 1, 0, 903, nullptr), S_OK);

    const QAbstractItemModel* rows = Rows(window);
    ASSERT_EQ(rows->rowCount(), 3);
    QStringList first = RowCells(rows, 0);
    const QRegularExpression time("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$");
    EXPECT_TRUE(time.match(first[0]).hasMatch()) << first[0].toStdString();
    // The time was matched by its form above; the remaining cells are compared exactly.
    first.removeFirst();
    EXPECT_EQ(first, (QStringList{"3", "all", "all", "910", "Time-out on the line"}));
    EXPECT_EQ(RowCells(rows, 1).mid(1),
              (QStringList{"1", "2", "4", "0", QString::fromUtf8("Überlast – Kanal 2")}));
    // Amplifier 1 with channel 0 keeps the "0", as only -1 reads "all".
    EXPECT_EQ(RowCells(rows, 2).mid(1), (QStringList{"2", "1", "0", "903", ""}));

    EXPECT_EQ(log->MakeVisible(), S_OK);
    EXPECT_TRUE(window->isVisible());
    // Closing hides; the rows stay for the next MakeVisible.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(log->MakeVisible(), S_OK);
    EXPECT_TRUE(window->isVisible());
    // Neither closing nor showing again may add, drop or repeat a row.
    EXPECT_EQ(rows->rowCount(), 3);

    // The last reference takes the window with it.
    log.reset();
    // No events are run before this check, so the window must be destroyed within the release
    // itself.
    EXPECT_TRUE(LogWindows().empty());
}

// Rows of different threads may mix in any way, but the rows of one thread must appear in the
// order of its calls.
TEST_F(MessageLogServerTest, FourThreadsLoseNoRowAndKeepTheirOrder) {
    constexpr int kThreads = 4;
    constexpr int kRowsEach = 500;
    ComPtr<IMessageLog> log = Create();
    ASSERT_TRUE(log);
    const QAbstractItemModel* rows = Rows(LogWindows().at(0));

    std::vector<std::thread> threads;
    // Each thread copies the smart pointer and so holds its own reference to the log. The thread
    // number goes into the port cell and the running index into the error cell, which lets the
    // check below tell the rows apart.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([log, t] {
            Bstr text("event");
            for (int i = 0; i < kRowsEach; ++i)
                EXPECT_EQ(log->AddEvent(t, -1, -1, i, text.get()), S_OK);
        });
    // The GUI thread runs its events meanwhile, as a program's does.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows->rowCount() >= kThreads * kRowsEach; }, 30000));
    // Joined after the wait, so the GUI thread keeps running events while the workers still add
    // rows.
    for (std::thread& thread : threads)
        thread.join();
    // Handles whatever is still queued, so that a surplus row would show in the exact count below.
    QCoreApplication::processEvents();

    ASSERT_EQ(rows->rowCount(), kThreads * kRowsEach);
    // For each thread, the index its next row must carry. If thread 2 has shown rows 0 and 1,
    // next[2] is 2, and a row with index 3 would mean a lost or overtaken one.
    std::vector<int> next(kThreads, 0);
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QStringList cells = RowCells(rows, row);
        const int t = cells[1].toInt();
        // Asserted before t is used as an index into next.
        ASSERT_TRUE(t >= 0 && t < kThreads) << row;
        ASSERT_EQ(cells[4].toInt(), next[t]) << "thread " << t;
        ++next[t];
    }
}

class MessageLogRegistrationTest : public MessageLogClientTest {
protected:
    // An empty name reads the key's default value. The result is empty when there is nothing to
    // read, which keeps a missing value apart from an empty text.
    static std::optional<std::string> Read(const std::string& path, std::string_view name = {}) {
        return tq::registry::ReadString(tq::registry::Hive::ClassesRoot, path, name);
    }
};

// The values are read before anything in the body registers them, so registration must already
// have taken place. The ids are spelled out rather than built from the constants, so a changed
// constant is noticed.
TEST_F(MessageLogRegistrationTest, WritesAndRemovesTheClassKeys) {
    const std::string clsid = "{C13256F1-4DAF-4A1B-89D2-60551C02B018}";
    const std::string key = "CLSID\\" + clsid;
    const std::string lib = "TypeLib\\{F01DCDC5-9A1B-4922-BFA1-B73FAC19ACCC}\\1.0";
    const std::pair<std::string, std::string> values[] = {
        {"TQMessageLog.MessageLog.1", "MessageLog Class"},
        {"TQMessageLog.MessageLog.1\\CLSID", clsid},
        {"TQMessageLog.MessageLog", "MessageLog Class"},
        {"TQMessageLog.MessageLog\\CLSID", clsid},
        {"TQMessageLog.MessageLog\\CurVer", "TQMessageLog.MessageLog.1"},
        {key, "MessageLog Class"},
        {key + "\\ProgID", "TQMessageLog.MessageLog.1"},
        {key + "\\VersionIndependentProgID", "TQMessageLog.MessageLog"},
        {key + "\\TypeLib", "{F01DCDC5-9A1B-4922-BFA1-B73FAC19ACCC}"},
        {lib, "TQMessageLog 1.0 Type Library"},
    };
    for (const auto& [path, text] : values)
        EXPECT_EQ(Read(path), text) << path;
    // The module path depends on where the library was built, so only its two ends are checked: it
    // must be absolute and name the library.
    const std::optional<std::string> server = Read(key + "\\InprocServer32");
    ASSERT_TRUE(server);
    EXPECT_TRUE(server->starts_with('/')) << *server;
    EXPECT_TRUE(server->ends_with("/libTQMessageLog.so")) << *server;
    EXPECT_EQ(Read(key + "\\InprocServer32", "ThreadingModel"), "Apartment");

    // Here the flag true asks for removal, as the missing keys below show.
    ASSERT_EQ(tq::com::testing::RunRegsvr(kServerPath, true), 0);
    for (const auto& [path, text] : values)
        EXPECT_FALSE(tq::registry::KeyExists(tq::registry::Hive::ClassesRoot, path)) << path;
    // The version key was the last one under the library, so the library key must go with it.
    EXPECT_FALSE(tq::registry::KeyExists(tq::registry::Hive::ClassesRoot,
                                         "TypeLib\\{F01DCDC5-9A1B-4922-BFA1-B73FAC19ACCC}"));
    // Unregistering what is not there is no failure.
    EXPECT_EQ(tq::com::testing::RunRegsvr(kServerPath, true), 0);
}

} // namespace
} // namespace tq::msglog::test
