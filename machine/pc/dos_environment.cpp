// The program's DOS environment, from the machine's configuration.
#include "machine/environment.h"

#include <cstring>

#include "machine/core/boot.h"

// The name must be followed by '=': asking for "AB" passes over "ABC=1" and finds the "1" of
// "AB=1". The first match wins.
const char *dos_getenv(const char *name) {
    size_t length = std::strlen(name);
    for (const std::string &entry : machine_config().environment)
        if (entry.size() > length && entry.compare(0, length, name) == 0 && entry[length] == '=')
            return entry.c_str() + length + 1;
    return nullptr;
}
