// The host's own formatter. Host formats never reach the C library's
// printf: %*s is a length and a counted text, %n is a line break, %Nz is N
// blanks, %ld is 32 bits (the host's long), and no directive writes memory.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where the values of the directives come from: a va_list, or the pending
// message inserts.
class HostFormatArgs {
public:
    virtual ~HostFormatArgs() = default;
    virtual int32_t next_int() = 0;
    virtual uint32_t next_uint() = 0;
    virtual int64_t next_int64() = 0;
    virtual uint64_t next_uint64() = 0;
    virtual double next_double(bool long_double) = 0;
    virtual const void* next_pointer() = 0;
    // %s: a NUL-terminated text (NULL gives nothing).
    virtual std::string next_text() = 0;
    // %.Ns: at most N bytes, up to a NUL.
    virtual std::string next_text_bounded(size_t limit) = 0;
    // %*s: the text of the given length that follows the length.
    virtual std::string next_counted_text(int32_t length) = 0;
    virtual std::u16string next_text16() = 0;
    virtual std::u16string next_counted_text16(int32_t length) = 0;
};

class HostVaArgs final : public HostFormatArgs {
public:
    explicit HostVaArgs(va_list* values) : values_(values) {}
    int32_t next_int() override;
    uint32_t next_uint() override;
    int64_t next_int64() override;
    uint64_t next_uint64() override;
    double next_double(bool long_double) override;
    const void* next_pointer() override;
    std::string next_text() override;
    std::string next_text_bounded(size_t limit) override;
    std::string next_counted_text(int32_t length) override;
    std::u16string next_text16() override;
    std::u16string next_counted_text16(int32_t length) override;

private:
    va_list* values_;
};

// Inserts are byte strings; a numeric directive takes a 4- or 8-byte
// insert as the integer it holds, any other insert as decimal text. A text
// directive takes the insert up to its first NUL. Missing inserts give
// nothing (texts) or 0 (numbers).
class HostInsertArgs final : public HostFormatArgs {
public:
    explicit HostInsertArgs(const std::vector<std::string>& inserts) : inserts_(inserts) {}
    int32_t next_int() override;
    uint32_t next_uint() override;
    int64_t next_int64() override;
    uint64_t next_uint64() override;
    double next_double(bool long_double) override;
    const void* next_pointer() override;
    std::string next_text() override;
    std::string next_text_bounded(size_t limit) override;
    std::string next_counted_text(int32_t length) override;
    std::u16string next_text16() override;
    std::u16string next_counted_text16(int32_t length) override;

private:
    const std::string* next();
    const std::vector<std::string>& inserts_;
    size_t position_ = 0;
};

std::string host_format(const char* format, size_t length, HostFormatArgs& args);
std::u16string host_format16(const char16_t* format, size_t length, HostFormatArgs& args);

// Convenience for a NUL-terminated format and a va_list.
std::string host_vformat_text(const char* format, va_list values);
