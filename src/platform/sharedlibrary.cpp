/*
 * Turns a null result of dlopen into an exception with the loader's message; a returned handle is
 * left for the caller to close.
 */
#include "platform/sharedlibrary.h"

#include <dlfcn.h>

#include "support/failure.h"

namespace quv::platform {

void* openSharedLibrary(const std::filesystem::path& path, const std::string& what)
{
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) return handle;
    // Read once and copied below, since this call clears the error and later dl calls may
    // overwrite its text.
    const char* error = dlerror();
    const std::string why = error ? error : "unknown reason";
    // The loader's message usually starts with the file already.
    const std::string where = why.find(path.string()) != std::string::npos ? why : path.string() + ": " + why;
    throw Failure(errDllLoad, standardDescription(errDllLoad) + ": " + (what.empty() ? "" : what + " ") + where);
}

}  // namespace quv::platform
