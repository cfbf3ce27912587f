// SQL text buffers: grow on append, never cut, and keep the text
// NUL-terminated after every operation.
#include <cstring>

#include "platform/gate/module/gate_services_impl.h"

namespace {

// Makes room for needed characters plus the NUL. The buffer's fields change only after the new
// block is filled, so a failed allocation leaves the old text intact.
Status reserve(SqlTextBuffer* buffer, int64_t needed) {
    if (needed + 1 <= buffer->capacity) return 0;
    // Doubling runs in 64 bits: for needed 600 it goes 256, 512, 1024. A result past the int32
    // range is then caught before it is narrowed.
    int64_t capacity = buffer->capacity > 0 ? buffer->capacity : 256;
    while (capacity < needed + 1) capacity *= 2;
    if (capacity > 0x7FFFFFFF) return kStatusOutOfMemory;
    auto* text = static_cast<char*>(pool_alloc(buffer->pool, static_cast<size_t>(capacity), 0));
    if (text == nullptr) return kStatusOutOfMemory;
    if (buffer->text != nullptr) {
        // The added byte carries the old NUL across.
        std::memcpy(text, buffer->text, static_cast<size_t>(buffer->length) + 1);
        pool_free(buffer->pool, buffer->text, buffer->capacity, 0);
    } else {
        text[0] = '\0';
    }
    buffer->text = text;
    buffer->capacity = static_cast<int32_t>(capacity);
    return 0;
}

}  // namespace

Status gate_sqlbuf_create(HostPool* pool, SqlTextBuffer* buffer, int32_t initial_size) {
    std::memset(buffer, 0, sizeof *buffer);
    buffer->pool = pool;
    // The default of 256 counts characters, so with the NUL it needs 257 bytes and the first block
    // is 512.
    return reserve(buffer, initial_size > 0 ? initial_size : 256);
}

Status gate_sqlbuf_append_to(const char* text, int64_t length, SqlTextBuffer* buffer) {
    // An empty append still reserves, so a buffer without a block gets one holding an empty text.
    if (length <= 0) return reserve(buffer, buffer->length);
    Status s = reserve(buffer, buffer->length + length);
    if (s != 0) return s;
    std::memcpy(buffer->text + buffer->length, text, static_cast<size_t>(length));
    buffer->length += static_cast<int32_t>(length);
    buffer->text[buffer->length] = '\0';
    return 0;
}

Status gate_sqlbuf_append(const char* text, int32_t length, SqlTextBuffer* buffer) {
    return gate_sqlbuf_append_to(text, length, buffer);
}

Status gate_sqlbuf_reset(SqlTextBuffer* buffer) {
    buffer->length = 0;
    // The block and its capacity stay for the next append.
    if (buffer->text != nullptr) buffer->text[0] = '\0';
    return 0;
}

Status gate_sqlbuf_free(SqlTextBuffer* buffer) {
    if (buffer->text != nullptr) pool_free(buffer->pool, buffer->text, buffer->capacity, 0);
    // The pool is kept, so a later append can allocate again.
    buffer->text = nullptr;
    buffer->length = 0;
    buffer->capacity = 0;
    return 0;
}
