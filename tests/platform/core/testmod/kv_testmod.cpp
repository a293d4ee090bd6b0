// A tiny module for the loader tests.
extern "C" __attribute__((visibility("default"))) int KvTest_Add(int a, int b) { return a + b; }
extern "C" __attribute__((visibility("default"))) const char* KvTest_Name() { return "kvtestmod"; }
