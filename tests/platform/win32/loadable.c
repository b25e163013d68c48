/* A library the module tests load by its path: one export, and a name it keeps to itself. */
__attribute__((visibility("default"))) int Loadable_Answer(void) {
    return 42;
}

__attribute__((visibility("hidden"))) int Loadable_Hidden(void) {
    return 7;
}
