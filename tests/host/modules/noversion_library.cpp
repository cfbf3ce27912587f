// A native library without OCIClientVersion, for the engine's and the
// host's tests of the client-version lookup.
extern "C" __attribute__((visibility("default"))) int zel_test_marker() { return 7; }
