// A library loaded at run time whose thread-local block is small: the C library takes such a block with
// malloc() the first time a thread touches it.
thread_local char block[40];

extern "C" __attribute__((visibility("default"))) char* touchBlock() {
    block[0] = 1;
    return block;
}
