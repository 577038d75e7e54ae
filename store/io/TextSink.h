#pragma once

#include <cstddef>
#include <streambuf>
#include <string_view>

namespace dbms {

// A stream buffer with no room of its own, which hands what is written to
// it to take() as it comes, a run of bytes at a time: the base of every
// stream that collects, marks or drops what a statement writes (dbms-file's
// checks and replays, the fuzz targets). Derived classes say only what
// becomes of the bytes.
class TextSink : public std::streambuf {
protected:
    virtual void take(std::string_view text) = 0;

    int_type overflow(int_type ch) override {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            const char byte = traits_type::to_char_type(ch);
            take({&byte, 1});
        }
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        take({data, static_cast<std::size_t>(count)});
        return count;
    }
};

// Takes every byte and keeps none.
class DiscardSink : public TextSink {
protected:
    void take(std::string_view /*text*/) override {}
};

}  // namespace dbms
