#pragma once

// The C interface of the translator library "Divezivivu" (file Divezivivu.so), which the
// code converter loads by name at run time.
//
// Texts travel as UTF-8 byte buffers with an explicit length: the process keeps its text
// in Unicode, so nothing is gained by passing GB2312 or Big5 bytes and a round trip
// through those code pages would lose every character they lack. The caller owns both
// buffers; the library never writes past `dstCap` bytes and writes no terminator.
//
// Every conversion entry point has the signature of DivezivivuConvertFn:
//   result >= 0  the byte length of the whole converted text. When it is not larger than
//                `dstCap` the text is in dst[0 .. result); otherwise dst is left as it was
//                and the caller asks again with a buffer of `result` bytes. Passing
//                dst = nullptr and dstCap = 0 asks for the length only.
//   result < 0   a DivezivivuError: nothing was converted.
//
// Converting simplified to traditional characters (and back) keeps the length in
// characters in most cases but not always (phrases may change), so callers size the
// buffer from the returned length, not from the source.

#ifdef __cplusplus
extern "C" {
#endif

enum DivezivivuError {
    DIVEZIVIVU_BAD_ARGUMENT = -1,  // null pointer with a length, negative or huge length
    DIVEZIVIVU_BAD_UTF8 = -2,      // the source is not well-formed UTF-8
    DIVEZIVIVU_FAILED = -3,        // the conversion tables could not be loaded or used
};

// Sources longer than this are refused: no interface or data text comes near it.
#define DIVEZIVIVU_MAX_SOURCE (16 * 1024 * 1024)

typedef int (*DivezivivuConvertFn)(const char* src, int srcLen, char* dst, int dstCap);

// Simplified (GB) to traditional (Big5) Chinese, in Taiwan usage.
int GBtoBIG5(const char* src, int srcLen, char* dst, int dstCap);
// Traditional (Big5) to simplified (GB) Chinese.
int BIG5toGB(const char* src, int srcLen, char* dst, int dstCap);
// Kept because loaders look them up; the product never calls them. They copy the source
// unchanged, with the same buffer contract.
int GetBIG5Data(const char* src, int srcLen, char* dst, int dstCap);
int GetGBData(const char* src, int srcLen, char* dst, int dstCap);
int SaveOrder(const char* src, int srcLen, char* dst, int dstCap);

#ifdef __cplusplus
}
#endif
