// Handle and descriptor life cycle, invalid handles, error records,
// attributes without a server, character sets and the client version.
#include <cstdlib>
#include <cstring>
#include <functional>

#include "oci_fixture.h"

namespace ocitest {
namespace {

// An environment with one error handle, for tests that need no server. The destructor frees only
// the environment, because freeing it takes along the handles and descriptors made under it.
struct Env {
    OCIEnv* env = nullptr;
    OCIError* err = nullptr;
    // The checks are EXPECTs because GoogleTest's ASSERT macros return from the function, which a
    // constructor does not allow.
    Env() {
        EXPECT_EQ(OCIEnvCreate(&env, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr), OCI_SUCCESS);
        EXPECT_EQ(OCIHandleAlloc(env, reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr), OCI_SUCCESS);
    }
    ~Env() {
        // A test that frees the environment itself must set env to null, or it would be freed a
        // second time here.
        if (env) OCIHandleFree(env, OCI_HTYPE_ENV);
    }
    // Without a parent the handle hangs under the environment. Direct path column arrays and
    // streams need their direct path context passed instead.
    void* alloc(ub4 type, const void* parent = nullptr) {
        void* handle = nullptr;
        EXPECT_EQ(OCIHandleAlloc(parent ? parent : env, &handle, type, 0, nullptr), OCI_SUCCESS) << type;
        return handle;
    }
    void* descriptor(ub4 type) {
        void* desc = nullptr;
        EXPECT_EQ(OCIDescriptorAlloc(env, &desc, type, 0, nullptr), OCI_SUCCESS) << type;
        return desc;
    }
};

TEST(OciHandles, FreeingTheEnvironmentFreesEverythingMadeUnderIt) {
    Env e;
    // The descriptor flag records which of the two free functions matches the type, since handles
    // and descriptors are not interchangeable there.
    struct Made {
        void* handle;
        ub4 type;
        bool descriptor;
    };
    std::vector<Made> made = {{e.err, OCI_HTYPE_ERROR, false}};
    // The direct path context comes last on purpose: the code after the loop takes it from the
    // back of the list as the parent for its array and stream.
    for (ub4 type : {OCI_HTYPE_ERROR, OCI_HTYPE_SVCCTX, OCI_HTYPE_STMT, OCI_HTYPE_SERVER, OCI_HTYPE_SESSION,
                     OCI_HTYPE_TRANS, OCI_HTYPE_DIRPATH_CTX}) {
        made.push_back({e.alloc(type), type, false});
    }
    void* ctx = made.back().handle;
    made.push_back({e.alloc(OCI_HTYPE_DIRPATH_COLUMN_ARRAY, ctx), OCI_HTYPE_DIRPATH_COLUMN_ARRAY, false});
    made.push_back({e.alloc(OCI_HTYPE_DIRPATH_STREAM, ctx), OCI_HTYPE_DIRPATH_STREAM, false});
    for (ub4 type : {OCI_DTYPE_ROWID, OCI_DTYPE_INTERVAL_YM, OCI_DTYPE_INTERVAL_DS, OCI_DTYPE_TIMESTAMP,
                     OCI_DTYPE_TIMESTAMP_TZ, OCI_DTYPE_TIMESTAMP_LTZ}) {
        // With the error handle, seven plain handles, two direct path children and six
        // descriptors, the list now holds 16 entries.
        made.push_back({e.descriptor(type), type, true});
    }

    ASSERT_EQ(OCIHandleFree(e.env, OCI_HTYPE_ENV), OCI_SUCCESS);
    // A repeated free has to be refused, not carried out again.
    EXPECT_EQ(OCIHandleFree(e.env, OCI_HTYPE_ENV), OCI_INVALID_HANDLE);
    // This keeps the destructor from freeing the environment once more.
    e.env = nullptr;
    for (const Made& m : made) {
        // The pointers are stale by now, so each free must answer OCI_INVALID_HANDLE. OCI_SUCCESS
        // would mean that the object had survived its environment.
        sword status = m.descriptor ? OCIDescriptorFree(m.handle, m.type) : OCIHandleFree(m.handle, m.type);
        EXPECT_EQ(status, OCI_INVALID_HANDLE) << "type " << m.type << " outlived its environment";
    }
}

TEST(OciHandles, FreeingADirectPathContextFreesItsArrayAndStream) {
    Env e;
    void* ctx = e.alloc(OCI_HTYPE_DIRPATH_CTX);
    void* array = e.alloc(OCI_HTYPE_DIRPATH_COLUMN_ARRAY, ctx);
    void* stream = e.alloc(OCI_HTYPE_DIRPATH_STREAM, ctx);
    // Only the context is freed, and the environment stays alive, so the two refusals below come
    // from the context taking its children with it.
    ASSERT_EQ(OCIHandleFree(ctx, OCI_HTYPE_DIRPATH_CTX), OCI_SUCCESS);
    EXPECT_EQ(OCIHandleFree(array, OCI_HTYPE_DIRPATH_COLUMN_ARRAY), OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIHandleFree(stream, OCI_HTYPE_DIRPATH_STREAM), OCI_INVALID_HANDLE);
    // Its siblings are untouched.
    EXPECT_EQ(OCIErrorGet(e.err, 1, nullptr, nullptr, nullptr, 0, OCI_HTYPE_ERROR), OCI_NO_DATA);
}

TEST(OciHandles, AllocationNeedsTheRightParentAndAKnownType) {
    Env e;
    // The value 0x1 is a marker, not an address to be used: it lets a test tell "set to null" from
    // "left alone".
    void* handle = reinterpret_cast<void*>(0x1);
    // Each case breaks one rule. A column array, for instance, has a known type but is refused
    // under the environment because it belongs under a direct path context.
    struct Case {
        const char* what;
        const void* parent;
        ub4 type;
    } cases[] = {
        {"no parent", nullptr, OCI_HTYPE_ERROR},
        {"error handle as parent", e.err, OCI_HTYPE_SVCCTX},
        {"unknown type", e.env, 77},
        {"bind made by hand", e.env, OCI_HTYPE_BIND},
        {"column array from the environment", e.env, OCI_HTYPE_DIRPATH_COLUMN_ARRAY},
        {"descriptor type through OCIHandleAlloc", e.env, OCI_DTYPE_TIMESTAMP},
    };
    for (const Case& c : cases) {
        // The marker is set again in each round, because the previous refusal has already set the
        // pointer to null.
        handle = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(OCIHandleAlloc(c.parent, &handle, c.type, 0, nullptr), OCI_INVALID_HANDLE) << c.what;
        EXPECT_EQ(handle, nullptr) << c.what;
    }
    void* desc = nullptr;
    // Parameter descriptors cannot be allocated directly, and a handle type is no more welcome
    // here than a descriptor type is in OCIHandleAlloc.
    EXPECT_EQ(OCIDescriptorAlloc(e.env, &desc, OCI_DTYPE_PARAM, 0, nullptr), OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIDescriptorAlloc(e.env, &desc, OCI_HTYPE_ERROR, 0, nullptr), OCI_INVALID_HANDLE);
}

TEST(OciHandles, ExtraUserMemoryComesWithTheHandleAndGoesWithIt) {
    Env e;
    void* svc = nullptr;
    void* memory = nullptr;
    // The 64 extra bytes come back through the last argument. They belong to the handle, so they
    // are never freed on their own and must not be used after it.
    ASSERT_EQ(OCIHandleAlloc(e.env, &svc, OCI_HTYPE_SVCCTX, 64, &memory), OCI_SUCCESS);
    ASSERT_NE(memory, nullptr);
    std::memset(memory, 0xAB, 64);  // all of it is usable
    EXPECT_EQ(OCIHandleFree(svc, OCI_HTYPE_SVCCTX), OCI_SUCCESS);
}

TEST(OciHandles, WrongTypeOrRepeatedFreesAnswerInvalidHandle) {
    Env e;
    void* stmt = e.alloc(OCI_HTYPE_STMT);
    void* ts = e.descriptor(OCI_DTYPE_TIMESTAMP);
    // Each of these frees has one thing wrong: the type, the function family or the pointer. The
    // timestamp is even refused under the neighbouring time zone type, so types must match
    // exactly.
    EXPECT_EQ(OCIHandleFree(e.err, OCI_HTYPE_ENV), OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIHandleFree(stmt, OCI_HTYPE_ERROR), OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIHandleFree(ts, OCI_DTYPE_TIMESTAMP), OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIDescriptorFree(ts, OCI_DTYPE_TIMESTAMP_TZ), OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIDescriptorFree(stmt, OCI_HTYPE_STMT), OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIDescriptorFree(nullptr, OCI_DTYPE_INTERVAL_DS), OCI_INVALID_HANDLE);
    // The refused frees left both alive.
    EXPECT_EQ(OCIHandleFree(stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
    // The first correct free succeeds, and the same call repeated below is refused.
    EXPECT_EQ(OCIDescriptorFree(ts, OCI_DTYPE_TIMESTAMP), OCI_SUCCESS);
    EXPECT_EQ(OCIHandleFree(stmt, OCI_HTYPE_STMT), OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIDescriptorFree(ts, OCI_DTYPE_TIMESTAMP), OCI_INVALID_HANDLE);
}

// Every call refuses a handle that is NULL, freed, of another type or not a
// handle at all, and touches nothing through it.
TEST(OciHandles, EveryCallAnswersInvalidHandleForABadHandle) {
    Env e;
    // Freed at once, this pointer stands for a handle that was valid earlier.
    void* freed = e.alloc(OCI_HTYPE_SVCCTX);
    ASSERT_EQ(OCIHandleFree(freed, OCI_HTYPE_SVCCTX), OCI_SUCCESS);
    // The block is aligned and zeroed so that a stray write through it shows up as a nonzero byte
    // at the end.
    alignas(16) unsigned char not_a_handle[256] = {};
    // The live error handle plays the part of the wrong type, as none of the calls below takes an
    // error handle in that position.
    void* bad_handles[] = {nullptr, freed, e.err, not_a_handle};

    OCIError* err = e.err;
    using Call = std::function<sword(void*)>;
    // Each case wraps one call so that only the handle under test varies; the other arguments stay
    // fixed. With 17 calls and 4 bad handles, 68 combinations run.
    struct Case {
        const char* call;
        Call run;
    } cases[] = {
        {"OCIServerAttach", [&](void* h) { return OCIServerAttach(static_cast<OCIServer*>(h), err, nullptr, 0, 0); }},
        {"OCIServerDetach", [&](void* h) { return OCIServerDetach(static_cast<OCIServer*>(h), err, 0); }},
        {"OCISessionBegin", [&](void* h) { return OCISessionBegin(static_cast<OCISvcCtx*>(h), err, nullptr, 1, 0); }},
        {"OCISessionEnd", [&](void* h) { return OCISessionEnd(static_cast<OCISvcCtx*>(h), err, nullptr, 0); }},
        {"OCITransStart", [&](void* h) { return OCITransStart(static_cast<OCISvcCtx*>(h), err, 0, 0); }},
        {"OCITransCommit", [&](void* h) { return OCITransCommit(static_cast<OCISvcCtx*>(h), err, 0); }},
        {"OCITransRollback", [&](void* h) { return OCITransRollback(static_cast<OCISvcCtx*>(h), err, 0); }},
        {"OCIBreak", [&](void* h) { return OCIBreak(h, err); }},
        {"OCIServerRelease", [&](void* h) {
             // Output variables are local to the lambda, so the call has somewhere valid to write
             // if the handle check should ever let it through.
             ub4 release = 0;
             return OCIServerRelease(h, err, nullptr, 0, OCI_HTYPE_SVCCTX, &release);
         }},
        {"OCIAttrSet", [&](void* h) { return OCIAttrSet(h, OCI_HTYPE_SESSION, nullptr, 0, OCI_ATTR_USERNAME, err); }},
        {"OCIAttrGet", [&](void* h) {
             void* value = nullptr;
             return OCIAttrGet(h, OCI_HTYPE_SVCCTX, &value, nullptr, OCI_ATTR_SERVER, err);
         }},
        {"OCIParamGet", [&](void* h) {
             void* param = nullptr;
             return OCIParamGet(h, OCI_HTYPE_STMT, err, &param, 1);
         }},
        {"OCIErrorGet", [&](void* h) {
             // The type asked for is the environment, so the live error handle among the bad ones
             // is a mismatch here as well.
             sb4 code = 0;
             OraText buffer[16];
             return OCIErrorGet(h, 1, nullptr, &code, buffer, sizeof buffer, OCI_HTYPE_ENV);
         }},
        {"OCIHandleFree", [&](void* h) { return OCIHandleFree(h, OCI_HTYPE_SERVER); }},
        {"OCIDescriptorFree", [&](void* h) { return OCIDescriptorFree(h, OCI_DTYPE_TIMESTAMP); }},
        {"OCINlsCharSetIdToName", [&](void* h) {
             OraText name[100];
             return OCINlsCharSetIdToName(h, name, sizeof name, 873);
         }},
        {"zeloci_test_execute", [&](void* h) {
             return zeloci_test_execute(static_cast<OCISvcCtx*>(h), err, "SELECT 1", nullptr);
         }},
    };
    for (const Case& c : cases) {
        for (void* bad : bad_handles) {
            EXPECT_EQ(c.run(bad), OCI_INVALID_HANDLE) << c.call << " with handle " << bad;
        }
    }
    // Nothing was recorded on the error handle used throughout, and the
    // stray memory was never written.
    EXPECT_EQ(OCIErrorGet(e.err, 1, nullptr, nullptr, nullptr, 0, OCI_HTYPE_ERROR), OCI_NO_DATA);
    for (unsigned char byte : not_a_handle) ASSERT_EQ(byte, 0);
}

TEST(OciHandles, ABadErrorHandleIsRefusedToo) {
    Env e;
    void* svc = e.alloc(OCI_HTYPE_SVCCTX);
    void* stmt = e.alloc(OCI_HTYPE_STMT);
    // This is a live handle of the wrong type, so a check for null alone would not refuse it.
    OCIError* wrong = reinterpret_cast<OCIError*>(stmt);
    // The service context itself is valid, which leaves the error handle as the reason for the
    // refusal. With no usable error handle, the status is the only place the failure can be
    // reported.
    EXPECT_EQ(OCITransCommit(static_cast<OCISvcCtx*>(svc), nullptr, 0), OCI_INVALID_HANDLE);
    EXPECT_EQ(OCITransCommit(static_cast<OCISvcCtx*>(svc), wrong, 0), OCI_INVALID_HANDLE);
    ub1 value = 0;
    EXPECT_EQ(OCIAttrGet(svc, OCI_HTYPE_SVCCTX, &value, nullptr, OCI_ATTR_VARTYPE_MAXLEN_COMPAT, wrong),
              OCI_INVALID_HANDLE);
}

TEST(OciErrors, ErrorGetReadsTheHandleTypeItIsGivenOnly) {
    OCIEnv* env = nullptr;
    // An unknown character-set id fails, and the environment holds why.
    ASSERT_EQ(OCIEnvNlsCreate(&env, OCI_THREADED | OCI_OBJECT, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 9999,
                              9999),
              OCI_ERROR);
    // Creation failed, yet the environment is returned so that the reason can be read from it. The
    // caller therefore has to free it even after OCI_ERROR.
    ASSERT_NE(env, nullptr);
    sb4 code = 0;
    OraText buffer[1024];
    // The fill pattern and the zero code show that the refused call below writes to neither
    // output.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(OCIErrorGet(env, 1, nullptr, &code, buffer, sizeof buffer, OCI_HTYPE_ERROR), OCI_INVALID_HANDLE);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(OCIErrorGet(env, 1, nullptr, &code, buffer, sizeof buffer, OCI_HTYPE_ENV), OCI_SUCCESS);
    // Asked with the handle's true type, the same call now delivers the record.
    EXPECT_EQ(code, 12715);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "ORA-12715: invalid character set specified\n");
    // Records are numbered from 1 and there is only one, so asking for the second gives
    // OCI_NO_DATA. A loop over records can end on that status.
    EXPECT_EQ(OCIErrorGet(env, 2, nullptr, &code, buffer, sizeof buffer, OCI_HTYPE_ENV), OCI_NO_DATA);
    EXPECT_EQ(OCIHandleFree(env, OCI_HTYPE_ENV), OCI_SUCCESS);
}

TEST(OciErrors, ErrorTextIsCutToTheBufferAndAlwaysTerminated) {
    Env e;
    void* stmt = e.alloc(OCI_HTYPE_STMT);
    void* param = nullptr;
    // The statement was never prepared, so it has no select list and position 1 does not exist.
    // This is an easy way to get an error record without a server.
    ASSERT_EQ(OCIParamGet(stmt, OCI_HTYPE_STMT, e.err, &param, 1), OCI_ERROR);
    EXPECT_EQ(error_text(e.err), "ORA-24334: no descriptor for this position\n");
    sb4 code = 0;
    OraText small[10];
    // The buffer is filled first so that the terminator must come from the call.
    std::memset(small, 'x', sizeof small);
    ASSERT_EQ(OCIErrorGet(e.err, 1, nullptr, &code, small, sizeof small, OCI_HTYPE_ERROR), OCI_SUCCESS);
    EXPECT_EQ(code, 24334);
    // "ORA-24334" is 9 characters and the terminator makes 10, exactly the buffer. Cutting the
    // text is no failure: the status was still OCI_SUCCESS and the code is complete.
    EXPECT_STREQ(reinterpret_cast<char*>(small), "ORA-24334");
    // A call that succeeds clears the record.
    ub8 trips = 1;
    ASSERT_EQ(OCIAttrGet(e.alloc(OCI_HTYPE_SVCCTX), OCI_HTYPE_SVCCTX, &trips, nullptr, ZELOCI_ATTR_ROUND_TRIPS, e.err),
              OCI_SUCCESS);
    // The counter began at 1, so 0 was written by the call: a context that never logged on has
    // made no round trips.
    EXPECT_EQ(trips, 0u);
    // OCI_NO_DATA here shows that the earlier ORA-24334 is gone, so a caller must read an error
    // before making its next successful call with the same handle.
    EXPECT_EQ(OCIErrorGet(e.err, 1, nullptr, &code, small, sizeof small, OCI_HTYPE_ERROR), OCI_NO_DATA);
}

TEST(OciParams, PositionsBeyondTheSelectListHaveNoDescriptor) {
    Env e;
    void* stmt = e.alloc(OCI_HTYPE_STMT);
    // Position 0 is refused like the others, as positions count from 1.
    for (ub4 pos : {0u, 1u, 2u}) {
        // A failed lookup must set the output to null, so the marker may not remain.
        void* param = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(OCIParamGet(stmt, OCI_HTYPE_STMT, e.err, &param, pos), OCI_ERROR) << pos;
        EXPECT_EQ(error_code(e.err), 24334) << pos;
        EXPECT_EQ(param, nullptr);
    }
}

TEST(OciAttributes, UnknownPairsAreIllegalAttributes) {
    Env e;
    void* svc = e.alloc(OCI_HTYPE_SVCCTX);
    void* ses = e.alloc(OCI_HTYPE_SESSION);
    ub4 value = 0;
    // Illegal depends on handle type, attribute and direction together. A session's password can
    // be set but not read back, and its round trip count can be read but not set.
    struct Case {
        const char* what;
        void* target;
        ub4 type;
        ub4 attr;
        bool set;
    } cases[] = {
        {"row count of a service context", svc, OCI_HTYPE_SVCCTX, OCI_ATTR_ROW_COUNT, false},
        {"username of a service context", svc, OCI_HTYPE_SVCCTX, OCI_ATTR_USERNAME, true},
        {"password read back", ses, OCI_HTYPE_SESSION, OCI_ATTR_PASSWORD, false},
        {"round trips written", ses, OCI_HTYPE_SESSION, ZELOCI_ATTR_ROUND_TRIPS, true},
    };
    for (const Case& c : cases) {
        // The one variable serves as input for the set and as output for the get.
        sword status = c.set ? OCIAttrSet(c.target, c.type, &value, 0, c.attr, e.err)
                             : OCIAttrGet(c.target, c.type, &value, nullptr, c.attr, e.err);
        EXPECT_EQ(status, OCI_ERROR) << c.what;
        EXPECT_EQ(error_text(e.err), "ORA-24315: illegal attribute type\n") << c.what;
    }
}

TEST(OciAttributes, HandleAttributesTakeOnlyLiveHandlesOfTheirType) {
    Env e;
    void* svc = e.alloc(OCI_HTYPE_SVCCTX);
    void* srv = e.alloc(OCI_HTYPE_SERVER);
    void* ses = e.alloc(OCI_HTYPE_SESSION);
    // A handle of the wrong type gives OCI_INVALID_HANDLE, not the ORA-24315 that an unknown
    // attribute gives.
    EXPECT_EQ(OCIAttrSet(svc, OCI_HTYPE_SVCCTX, ses, 0, OCI_ATTR_SERVER, e.err), OCI_INVALID_HANDLE);
    // For handle attributes the handle itself is passed as the value, with size 0.
    ASSERT_EQ(OCIAttrSet(svc, OCI_HTYPE_SVCCTX, srv, 0, OCI_ATTR_SERVER, e.err), OCI_SUCCESS);
    void* back = nullptr;
    ASSERT_EQ(OCIAttrGet(svc, OCI_HTYPE_SVCCTX, &back, nullptr, OCI_ATTR_SERVER, e.err), OCI_SUCCESS);
    EXPECT_EQ(back, srv);
    // A freed server is no longer reachable through the context.
    ASSERT_EQ(OCIHandleFree(srv, OCI_HTYPE_SERVER), OCI_SUCCESS);
    // The pointer still holds the old server from the earlier read, so a null afterwards must come
    // from this call. The read itself succeeds; a missing server is no error.
    ASSERT_EQ(OCIAttrGet(svc, OCI_HTYPE_SVCCTX, &back, nullptr, OCI_ATTR_SERVER, e.err), OCI_SUCCESS);
    EXPECT_EQ(back, nullptr);
}

TEST(OciCharsets, NamesAndIdsOfTheKnownCharacterSets) {
    Env e;
    struct Case {
        const char* name;
        ub2 id;
    } cases[] = {{"US7ASCII", 1},  {"WE8ISO8859P1", 31}, {"WE8MSWIN1252", 178},
                 {"UTF8", 871},    {"AL32UTF8", 873},    {"AL16UTF16", 2000}};
    for (const Case& c : cases) {
        // Each pair is checked both ways, from name to id and back to the same name.
        EXPECT_EQ(OCINlsCharSetNameToId(e.env, reinterpret_cast<const oratext*>(c.name)), c.id) << c.name;
        OraText name[100];
        ASSERT_EQ(OCINlsCharSetIdToName(e.env, name, sizeof name, c.id), OCI_SUCCESS) << c.name;
        EXPECT_STREQ(reinterpret_cast<char*>(name), c.name);
    }
    // Names match in any letter case. An id of 0 means that no set was found, which is also the
    // answer without a valid environment, even for a known name.
    EXPECT_EQ(OCINlsCharSetNameToId(e.env, reinterpret_cast<const oratext*>("al32utf8")), 873);
    EXPECT_EQ(OCINlsCharSetNameToId(e.env, reinterpret_cast<const oratext*>("KLINGON8")), 0);
    EXPECT_EQ(OCINlsCharSetNameToId(nullptr, reinterpret_cast<const oratext*>("UTF8")), 0);
    // "AL32UTF8" needs 9 bytes with its terminator. Unlike error text, a character set name is not
    // cut to fit: the call fails.
    OraText tiny[4];
    EXPECT_EQ(OCINlsCharSetIdToName(e.env, tiny, sizeof tiny, 873), OCI_ERROR);
    EXPECT_EQ(OCINlsCharSetIdToName(e.env, tiny, sizeof tiny, 4242), OCI_ERROR);
}

TEST(OciCharsets, EnvironmentTakesACharacterSetIdOrTheDefault) {
    // An id of 0 asks for the default. The same id is passed for both the normal and the national
    // character set.
    for (ub2 id : {ub2{0}, ub2{871}, ub2{873}, ub2{31}}) {
        OCIEnv* env = nullptr;
        EXPECT_EQ(OCIEnvNlsCreate(&env, OCI_THREADED | OCI_OBJECT, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                  id, id),
                  OCI_SUCCESS)
            << id;
        EXPECT_EQ(OCIHandleFree(env, OCI_HTYPE_ENV), OCI_SUCCESS);
    }
}

// The version is read from the environment variable at each call, which is why the cases can
// change it within one process.
TEST(OciClientVersion, ReportsTheConfiguredVersionWithMissingPartsZero) {
    // Parts left out count as zero, so "10.2" gives 10.2.0.0.0. A setting that is no version, or
    // has more than five parts, is dropped as a whole: "19.3.0.0.0.7" gives the default
    // 19.3.0.0.0, as does an unset variable.
    struct Case {
        const char* setting;  // null: unset
        sword parts[5];
    } cases[] = {
        {nullptr, {19, 3, 0, 0, 0}},    {"10.2", {10, 2, 0, 0, 0}},        {"11.2.0.4.0", {11, 2, 0, 4, 0}},
        {"12.1", {12, 1, 0, 0, 0}},     {"23.4.0.0.0", {23, 4, 0, 0, 0}},  {"not a version", {19, 3, 0, 0, 0}},
        {"19.3.0.0.0.7", {19, 3, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        if (c.setting) {
            setenv("ZELOCI_CLIENT_VERSION", c.setting, 1);
        } else {
            unsetenv("ZELOCI_CLIENT_VERSION");
        }
        // No part can legitimately be -1, so one that the call fails to write shows up.
        sword parts[5] = {-1, -1, -1, -1, -1};
        OCIClientVersion(&parts[0], &parts[1], &parts[2], &parts[3], &parts[4]);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(parts[i], c.parts[i]) << (c.setting ? c.setting : "(unset)") << " part " << i;
        }
    }
    // The variable belongs to the whole process and would otherwise affect later tests.
    unsetenv("ZELOCI_CLIENT_VERSION");
    OCIClientVersion(nullptr, nullptr, nullptr, nullptr, nullptr);  // no output wanted is fine
}

}  // namespace
}  // namespace ocitest
