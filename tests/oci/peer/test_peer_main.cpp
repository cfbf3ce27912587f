// zeloci-test-peer: a second process for the zeloci tests. Logs on to
// ALIAS as USER (the password is the first line of standard input), answers
// "ready" or "err CODE", then runs one command per line:
//   exec SQL    ->  ok FIRST-VALUE | err CODE
//   commit      ->  ok 0 | err CODE
//   rollback    ->  ok 0 | err CODE
//   quit        ->  ok 0, then logs off
#include <cstdio>
#include <iostream>
#include <string>

#include "oci.h"
#include "zeloci_testing.h"

namespace {

sb4 code_of(OCIError* err) {
    sb4 code = 0;
    OraText text[1024];
    OCIErrorGet(err, 1, nullptr, &code, text, sizeof text, OCI_HTYPE_ERROR);
    return code;
}

void reply(sword status, OCIError* err, sb8 value) {
    if (status == OCI_SUCCESS) {
        std::printf("ok %lld\n", static_cast<long long>(value));
    } else {
        std::printf("err %d\n", static_cast<int>(code_of(err)));
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::string alias = argv[1];
    std::string user = argv[2];
    std::string password;
    std::getline(std::cin, password);

    OCIEnv* env = nullptr;
    OCIError* err = nullptr;
    OCISvcCtx* svc = nullptr;
    OCIServer* srv = nullptr;
    OCISession* ses = nullptr;
    OCIEnvCreate(&env, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    OCIHandleAlloc(env, reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    OCIHandleAlloc(env, reinterpret_cast<void**>(&svc), OCI_HTYPE_SVCCTX, 0, nullptr);
    OCIHandleAlloc(env, reinterpret_cast<void**>(&srv), OCI_HTYPE_SERVER, 0, nullptr);
    OCIHandleAlloc(env, reinterpret_cast<void**>(&ses), OCI_HTYPE_SESSION, 0, nullptr);
    sword status = OCIServerAttach(srv, err, reinterpret_cast<const OraText*>(alias.data()),
                                   static_cast<sb4>(alias.size()), OCI_DEFAULT);
    if (status == OCI_SUCCESS) {
        OCIAttrSet(svc, OCI_HTYPE_SVCCTX, srv, 0, OCI_ATTR_SERVER, err);
        OCIAttrSet(ses, OCI_HTYPE_SESSION, user.data(), static_cast<ub4>(user.size()), OCI_ATTR_USERNAME, err);
        OCIAttrSet(ses, OCI_HTYPE_SESSION, password.data(), static_cast<ub4>(password.size()), OCI_ATTR_PASSWORD,
                   err);
        status = OCISessionBegin(svc, err, ses, OCI_CRED_RDBMS, OCI_DEFAULT);
    }
    if (status != OCI_SUCCESS) {
        reply(status, err, 0);
        OCIHandleFree(env, OCI_HTYPE_ENV);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("exec ", 0) == 0) {
            sb8 value = 0;
            sword rc = zeloci_test_execute(svc, err, line.c_str() + 5, &value);
            reply(rc, err, value);
        } else if (line == "commit") {
            reply(OCITransCommit(svc, err, OCI_DEFAULT), err, 0);
        } else if (line == "rollback") {
            reply(OCITransRollback(svc, err, OCI_DEFAULT), err, 0);
        } else if (line == "quit") {
            reply(OCI_SUCCESS, err, 0);
            break;
        } else {
            std::printf("err 0\n");
            std::fflush(stdout);
        }
    }
    OCISessionEnd(svc, err, ses, OCI_DEFAULT);
    OCIServerDetach(srv, err, OCI_DEFAULT);
    OCIHandleFree(env, OCI_HTYPE_ENV);
    return 0;
}
