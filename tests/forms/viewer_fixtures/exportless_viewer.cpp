// A library that is no viewer: it loads, but has no GetSvrController.
extern "C" __attribute__((visibility("default"))) int NotAViewer() { return 1; }
