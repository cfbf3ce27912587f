// Passwords do not outlive their use: the ConnectionRecord and the login
// window's buffers are wiped before they go back to their pool, and a
// password replaced by the window's answer is wiped in the options.
#include <cstring>
#include <map>
#include <utility>
#include <string>

#include "engine/core/gate_services.h"
#include "tests/engine/connection_fixture.h"

namespace conntest {
namespace {

// A pool that hands every request to a real pool and, at each free of a
// block it handed out, looks for the secret in the block.
struct WatchingPool {
    struct Face {  // what the engine holds: the pool's operations first
        HostPool base;
        WatchingPool* self;
    };
    Face face;
    HostPool* real;
    std::string secret;
    std::map<void*, size_t> sizes;
    int frees_watched = 0;
    int frees_with_secret = 0;

    static WatchingPool* of(HostPool* pool) { return reinterpret_cast<Face*>(pool)->self; }
    static void* alloc(HostPool* pool, size_t size, uint32_t flags) {
        WatchingPool* self = of(pool);
        void* block = pool_alloc(self->real, size, flags);
        if (block != nullptr) self->sizes[block] = size;
        return block;
    }
    static void free(HostPool* pool, void* block, int64_t size, uint32_t flags) {
        WatchingPool* self = of(pool);
        auto found = self->sizes.find(block);
        if (found != self->sizes.end()) {
            ++self->frees_watched;
            if (memmem(block, found->second, self->secret.data(), self->secret.size()) != nullptr)
                ++self->frees_with_secret;
            self->sizes.erase(found);
        }
        pool_free(self->real, block, size, flags);
    }
    WatchingPool(HostPool* real_pool, std::string watched)
        : face{{&alloc, &free}, this}, real(real_pool), secret(std::move(watched)) {}
    WatchingPool(const WatchingPool&) = delete;
    WatchingPool& operator=(const WatchingPool&) = delete;
    HostPool* pool() { return &face.base; }
};
static_assert(offsetof(WatchingPool::Face, base) == 0);

class ConnectionSecretsTest : public ConnectionTest {};

TEST_F(ConnectionSecretsTest, ConnectionRecordIsWipedBeforeItIsFreed) {
    start();
    HostPool* real = static_cast<HostPool*>(engine_slot(engine.engine, kSlotEnginePool));
    WatchingPool watching(real, "tiger");
    engine_set_slot(engine.engine, kSlotEnginePool, watching.pool());
    SuiteLibrary* lib = nullptr;
    ASSERT_EQ(open("USER=scott PASSWORD=tiger PATH=orcl", &lib), 0);
    ASSERT_NE(std::string(record(lib)->password->text), "") << "the record holds the password while connected";
    ASSERT_EQ(suite_library_disconnect(lib), 0);
    EXPECT_EQ(open("USER=scott PASSWORD=tiger PATH=nosuchalias", &lib), kStatusLogonFailed);
    engine_set_slot(engine.engine, kSlotEnginePool, real);
    EXPECT_GE(watching.frees_watched, 3) << "two records and a map";
    EXPECT_EQ(watching.frees_with_secret, 0);
}

TEST_F(ConnectionSecretsTest, LoginWindowBuffersAndReplacedPasswordsAreWiped) {
    config.login_script = {{"scott", "tiger", "orcl", true}};
    start();
    SuiteLibrary* lib = assign("LOGIN_PROMPT=YES USER=scott PASSWORD=oldsecret PATH=orcl");
    const OptionText old = lib_option(lib, kLibPassword)->value->given;
    ASSERT_EQ(std::string(old.text, old.length), "oldsecret");
    WatchingPool watching(lib->pool, "tiger");
    lib->request->pool = watching.pool();
    ASSERT_EQ(suite_library_connect(lib), 0);
    lib->request->pool = watching.real;
    EXPECT_GE(watching.frees_watched, 7) << "six field buffers and the window";
    EXPECT_EQ(watching.frees_with_secret, 0);
    EXPECT_EQ(std::string(old.text, old.length), std::string(old.length, '\0')) << "the old password is wiped";
    EXPECT_EQ(suite_option_text(lib_option(lib, kLibPassword)), "tiger");
}

}  // namespace
}  // namespace conntest
