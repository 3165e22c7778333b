// A loadable library that is not a component: it lacks DllGetClassObject.
extern "C" __attribute__((visibility("default"))) int SondelTestNotAComponent() { return 42; }
