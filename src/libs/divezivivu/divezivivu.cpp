#include "divezivivu.h"

#include <opencc/SimpleConverter.hpp>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

// The ERP's traditional-Chinese installations are in Taiwan (their database collation is
// Chinese_Taiwan_Stroke_BIN, their dates in Republic of China years), so the texts go to
// Taiwan standard characters (s2tw: 为 -> 為, 台 -> 臺 where Taiwan writes it so) and back
// (tw2s). The phrase tables (s2twp) are deliberately left out: the same conversion runs
// over data - customer names, notes, codes - where replacing words changes what was
// written (代码 "code" would become 程式碼 "program code", a company called 信息 would be
// renamed 資訊), and a text converted GB -> Big5 -> GB must come back as it was.
constexpr const char* kToTraditional = "s2tw.json";
constexpr const char* kToSimplified = "tw2s.json";

// Loading a configuration reads several dictionaries: do it once per direction and keep
// it for the life of the process. A failed load is remembered too, so a missing data
// package does not make every call pay for the attempt again.
const opencc::SimpleConverter* converter(const char* config) {
    struct Slot {
        std::once_flag once;
        std::unique_ptr<opencc::SimpleConverter> conv;
    };
    static Slot toTraditional, toSimplified;
    Slot& slot = std::strcmp(config, kToTraditional) == 0 ? toTraditional : toSimplified;
    std::call_once(slot.once, [&] {
        try {
            slot.conv = std::make_unique<opencc::SimpleConverter>(config);
        } catch (...) {
            slot.conv.reset();
        }
    });
    return slot.conv.get();
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated
// sequence. OpenCC trusts its input, so anything else must stop here.
bool validUtf8(const unsigned char* s, size_t n) {
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned int cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i < len) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

bool argumentsValid(const char* src, int srcLen, const char* dst, int dstCap) {
    if (srcLen < 0 || srcLen > DIVEZIVIVU_MAX_SOURCE || dstCap < 0) return false;
    if (srcLen > 0 && !src) return false;
    if (dstCap > 0 && !dst) return false;
    return true;
}

int deliver(const std::string& out, char* dst, int dstCap) {
    if (out.size() > size_t(0x7FFFFFFF)) return DIVEZIVIVU_FAILED;
    const int n = int(out.size());
    if (n <= dstCap && n > 0) std::memcpy(dst, out.data(), size_t(n));
    return n;
}

int convert(const char* config, const char* src, int srcLen, char* dst, int dstCap) {
    if (!argumentsValid(src, srcLen, dst, dstCap)) return DIVEZIVIVU_BAD_ARGUMENT;
    if (srcLen == 0) return 0;
    const auto* in = reinterpret_cast<const unsigned char*>(src);
    if (!validUtf8(in, size_t(srcLen))) return DIVEZIVIVU_BAD_UTF8;
    const opencc::SimpleConverter* conv = converter(config);
    if (!conv) return DIVEZIVIVU_FAILED;
    try {
        // OpenCC stops at a NUL byte; convert the pieces between NULs and keep the NULs.
        std::string out;
        out.reserve(size_t(srcLen) + size_t(srcLen) / 4);
        size_t start = 0;
        const size_t n = size_t(srcLen);
        while (start <= n) {
            const void* nul = std::memchr(src + start, '\0', n - start);
            const size_t end = nul ? size_t(static_cast<const char*>(nul) - src) : n;
            if (end > start) out += conv->Convert(std::string(src + start, end - start));
            if (!nul) break;
            out.push_back('\0');
            start = end + 1;
        }
        return deliver(out, dst, dstCap);
    } catch (...) {
        return DIVEZIVIVU_FAILED;
    }
}

int copyThrough(const char* src, int srcLen, char* dst, int dstCap) {
    if (!argumentsValid(src, srcLen, dst, dstCap)) return DIVEZIVIVU_BAD_ARGUMENT;
    if (srcLen <= dstCap && srcLen > 0) std::memcpy(dst, src, size_t(srcLen));
    return srcLen;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int GBtoBIG5(const char* src, int srcLen, char* dst, int dstCap) {
    return convert(kToTraditional, src, srcLen, dst, dstCap);
}

__attribute__((visibility("default"))) int BIG5toGB(const char* src, int srcLen, char* dst, int dstCap) {
    return convert(kToSimplified, src, srcLen, dst, dstCap);
}

__attribute__((visibility("default"))) int GetBIG5Data(const char* src, int srcLen, char* dst, int dstCap) {
    return copyThrough(src, srcLen, dst, dstCap);
}

__attribute__((visibility("default"))) int GetGBData(const char* src, int srcLen, char* dst, int dstCap) {
    return copyThrough(src, srcLen, dst, dstCap);
}

__attribute__((visibility("default"))) int SaveOrder(const char* src, int srcLen, char* dst, int dstCap) {
    return copyThrough(src, srcLen, dst, dstCap);
}

}  // extern "C"
