// Preloaded into the dbms program by tests/terminal/noeditline.sh: opening
// the editline library fails, as on a system where it is not installed;
// every other dlopen goes to the real one.
#include <dlfcn.h>

#include <cstring>

extern "C" void* dlopen(const char* file, int mode) {
    if (file != nullptr && std::strstr(file, "libedit") != nullptr) return nullptr;
    using Open = void* (*)(const char*, int);
    static const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "dlopen"));
    return real != nullptr ? real(file, mode) : nullptr;
}
