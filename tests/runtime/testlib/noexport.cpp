// A translator library that lacks "BIG5toGB", for the loader's error path.
extern "C" __attribute__((visibility("default"))) int GBtoBIG5(const char*, int srcLen, char*, int) { return srcLen; }
