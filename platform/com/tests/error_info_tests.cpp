/*
 * Checks the error object that COM keeps for each thread: how a callee sets it, how a caller takes
 * it and how exceptions turn into result codes. Gauge is the failing callee; it reports an error
 * and then confirms or denies through ISupportErrorInfo that the error is its own.
 * ComError::fromCall asks that question before it picks up the description, and GuardComMethod
 * puts a caught error back for the next caller. The fixture clears the slot after each test.
 */
#include "com/com.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct IGauge : IUnknown {
    static constexpr IID iid = MakeGuid("6B0C3E1A-2F44-4B7E-9C1D-0A5E7F3B2C91");
    virtual HRESULT Fail() = 0;

protected:
    // Keeps callers from deleting through the interface; Gauge objects live on the stack.
    ~IGauge() = default;
};

// A callee that reports its errors through the thread's error information and
// says so (or not) through ISupportErrorInfo.
class Gauge final : public IGauge, public ISupportErrorInfo {
public:
    // S_OK confirms the error information, S_FALSE denies it, and E_NOINTERFACE hides
    // ISupportErrorInfo altogether.
    explicit Gauge(HRESULT supports) : supports_(supports) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        // Gauge contains IUnknown twice, once through each base. IUnknown is always answered
        // through IGauge, because COM identifies an object by that one pointer.
        if (iid == IID_IUnknown || iid == IGauge::iid) {
            *object = static_cast<IGauge*>(this);
        } else if (iid == IID_ISupportErrorInfo && supports_ != E_NOINTERFACE) {
            *object = static_cast<ISupportErrorInfo*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // Does not delete at zero, since the object is not on the heap. Tests read the count to find
    // unmatched references.
    ULONG Release() override { return --refs; }

    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override {
        return iid == IGauge::iid ? supports_ : S_FALSE;
    }
    HRESULT Fail() override {
        // ReportError returns the code it was given, and the guard passes that on as the method's
        // result.
        return GuardComMethod([] {
            return ReportError(E_INVALIDARG, "Amplifier reference is invalid.", IGauge::iid,
                               "TQZelkaD.TQCondAmpRC.1");
        });
    }

    std::atomic<ULONG> refs{1};

private:
    HRESULT supports_;
};

// Takes the getter as a member pointer, so one helper serves both description and source. Bstr
// frees the string that the getter allocates.
std::string Text(HRESULT (IErrorInfo::*getter)(BSTR*), IErrorInfo* info) {
    Bstr text;
    EXPECT_EQ((info->*getter)(text.put()), S_OK);
    return text.utf8();
}

class ErrorInfo : public testing::Test {
protected:
    // Tests can share a thread, so a leftover error object would otherwise be visible to the next
    // one.
    void TearDown() override { SetErrorInfo(0, nullptr); }
};

TEST_F(ErrorInfo, ReportErrorFillsTheErrorObject) {
    EXPECT_EQ(ReportError(E_FAIL, "Failed to open zelka.xml", IGauge::iid, "TQZelkaD.Gauge.1"),
              E_FAIL);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
    EXPECT_EQ(Text(&IErrorInfo::GetDescription, info.get()), "Failed to open zelka.xml");
    EXPECT_EQ(Text(&IErrorInfo::GetSource, info.get()), "TQZelkaD.Gauge.1");
    GUID guid{};
    ASSERT_EQ(info->GetGUID(&guid), S_OK);
    EXPECT_EQ(guid, IGauge::iid);
    // Starts at a non-zero value to show that GetHelpContext really writes 0.
    DWORD context = 7;
    ASSERT_EQ(info->GetHelpContext(&context), S_OK);
    EXPECT_EQ(context, 0u);
    // Leaves a non-null pointer whose text is already freed, so the null check below proves that
    // GetHelpFile wrote to it. The old value must not be read or freed again.
    BSTR helpFile = SysAllocString(u"stale");
    SysFreeString(helpFile);
    ASSERT_EQ(info->GetHelpFile(&helpFile), S_OK);
    EXPECT_EQ(helpFile, nullptr) << "no help file";

    ComPtr<IErrorInfo> again;
    EXPECT_EQ(GetErrorInfo(0, again.put()), S_FALSE) << "taking it clears it";
    EXPECT_FALSE(again);
}

TEST_F(ErrorInfo, CodeZeroBecomesAnException) {
    // Zero is S_OK and would look like success to the caller, so ReportError replaces it with
    // DISP_E_EXCEPTION.
    EXPECT_EQ(ReportError(0, "Range is empty.", IID_IUnknown), DISP_E_EXCEPTION);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
    EXPECT_EQ(Text(&IErrorInfo::GetDescription, info.get()), "Range is empty.");
    Bstr source;
    ASSERT_EQ(info->GetSource(source.put()), S_OK);
    EXPECT_TRUE(source.empty());
}

TEST_F(ErrorInfo, BelongsToOneThread) {
    ReportError(E_FAIL, "main", IID_IUnknown);
    std::string seenByOther = "unset";
    std::thread other([&seenByOther] {
        ComPtr<IErrorInfo> info;
        seenByOther = GetErrorInfo(0, info.put()) == S_FALSE ? "none" : "leaked";
        ReportError(E_FAIL, "other", IID_IUnknown); // dropped with the thread
    });
    // Joining first makes it safe to read seenByOther, which the other thread writes without a
    // lock.
    other.join();
    EXPECT_EQ(seenByOther, "none");
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
    EXPECT_EQ(Text(&IErrorInfo::GetDescription, info.get()), "main");
}

TEST_F(ErrorInfo, ThreadsReportAtTheSameTime) {
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &mismatches] {
            const std::string mine = "thread " + std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                // Each round sets and takes the thread's own error, 8 x 200 = 1600 rounds in
                // total. A slot shared between threads would show up as a missing or foreign text.
                ReportError(E_FAIL, mine, IID_IUnknown);
                ComPtr<IErrorInfo> info;
                // The description is read only if an error object was obtained, as the right side
                // runs only after S_OK.
                if (GetErrorInfo(0, info.put()) != S_OK ||
                    Text(&IErrorInfo::GetDescription, info.get()) != mine) {
                    ++mismatches;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(ErrorInfo, CallerTakesTheCalleesErrorWhenItSaysSo) {
    Gauge callee(S_OK);
    const HRESULT hr = callee.Fail();
    ASSERT_EQ(hr, E_INVALIDARG);
    // The cast picks one of Gauge's two IUnknown bases; a direct conversion to IUnknown would be
    // ambiguous.
    const ComError error = ComError::fromCall(hr, static_cast<IGauge*>(&callee), IGauge::iid);
    EXPECT_EQ(error.hr(), E_INVALIDARG);
    ASSERT_TRUE(error.errorInfo());
    EXPECT_EQ(error.description(), "Amplifier reference is invalid.");
    EXPECT_EQ(error.source(), "TQZelkaD.TQCondAmpRC.1");
    EXPECT_STREQ(error.what(), "Amplifier reference is invalid.");
    ComPtr<IErrorInfo> left;
    EXPECT_EQ(GetErrorInfo(0, left.put()), S_FALSE) << "taken by the caller";
    // Shows that the ISupportErrorInfo reference used for the question was released.
    EXPECT_EQ(callee.refs, 1u);
}

TEST_F(ErrorInfo, CallerIgnoresErrorInformationTheCalleeDoesNotVouchFor) {
    // Covers both ways to withhold support: answering no, and not offering the interface.
    for (HRESULT supports : {S_FALSE, E_NOINTERFACE}) {
        Gauge callee(supports);
        const HRESULT hr = callee.Fail();
        const ComError error = ComError::fromCall(hr, static_cast<IGauge*>(&callee), IGauge::iid);
        EXPECT_EQ(error.hr(), E_INVALIDARG);
        EXPECT_FALSE(error.errorInfo());
        EXPECT_EQ(error.description(), "");
        // Without a description, what() falls back to the general text for the result code.
        EXPECT_STREQ(error.what(), "The parameter is incorrect.");
        EXPECT_EQ(callee.refs, 1u);
        // Empties the slot so that the next round starts without an earlier error.
        SetErrorInfo(0, nullptr);
    }
    // Supported for another interface only.
    Gauge callee(S_OK);
    // Gauge confirms errors for IGauge only, so asking about IID_IUnknown gets S_FALSE.
    const ComError other =
        ComError::fromCall(callee.Fail(), static_cast<IGauge*>(&callee), IID_IUnknown);
    EXPECT_FALSE(other.errorInfo());
    // With no object to ask, fromCall attaches no error information.
    EXPECT_FALSE(ComError::fromCall(E_FAIL, nullptr, IGauge::iid).errorInfo());
}

TEST_F(ErrorInfo, GuardedMethodsPassTheCalleesErrorOn) {
    Gauge callee(S_OK);
    // A method of another object that calls the callee and lets its failure
    // travel (the error is raised with the callee's interface).
    const HRESULT hr = GuardComMethod([&callee] {
        // The throw carries the callee's error object in a ComError; the guard catches it, sets it
        // on the thread again and returns its code.
        ThrowIfFailed(callee.Fail(), static_cast<IGauge*>(&callee), IGauge::iid);
        ADD_FAILURE() << "not reached";
    });
    EXPECT_EQ(hr, E_INVALIDARG);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK) << "set again for the outer caller";
    EXPECT_EQ(Text(&IErrorInfo::GetDescription, info.get()), "Amplifier reference is invalid.");
}

TEST_F(ErrorInfo, GuardedMethodsLetNothingEscape) {
    // Success codes other than S_OK pass through unchanged, and a lambda without a result counts
    // as S_OK.
    EXPECT_EQ(GuardComMethod([] { return S_FALSE; }), S_FALSE);
    EXPECT_EQ(GuardComMethod([] {}), S_OK);
    // Exceptions that carry no result code become E_UNEXPECTED, whatever their type, while a
    // ComError keeps its own code.
    EXPECT_EQ(GuardComMethod([]() -> HRESULT { throw std::runtime_error("boom"); }), E_UNEXPECTED);
    EXPECT_EQ(GuardComMethod([]() -> HRESULT { throw 42; }), E_UNEXPECTED);
    EXPECT_EQ(GuardComMethod([] { ThrowIfFailed(DISP_E_OVERFLOW); }), DISP_E_OVERFLOW);
    EXPECT_EQ(ThrowIfFailed(S_FALSE), S_FALSE);

    try {
        ThrowIfFailed(E_POINTER);
        // Reports a missing throw, which would otherwise let the test pass unnoticed.
        FAIL() << "no exception";
    } catch (const ComError& e) {
        EXPECT_EQ(e.hr(), E_POINTER);
        EXPECT_STREQ(e.what(), "Invalid pointer");
    }
}

TEST_F(ErrorInfo, RejectsBadArguments) {
    EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(CreateErrorInfo(nullptr), E_INVALIDARG);
    // The first argument is reserved and must be 0.
    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
    ComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(create.put()), S_OK);
    // One object serves both sides: it is filled through ICreateErrorInfo and read through
    // IErrorInfo.
    const auto asInfo = ComPtr<IErrorInfo>::query(create.get());
    ASSERT_TRUE(asInfo);
    EXPECT_FALSE(ComPtr<ISupportErrorInfo>::query(create.get()));
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(asInfo.queryInterface(&unknown), S_OK);
}

} // namespace
