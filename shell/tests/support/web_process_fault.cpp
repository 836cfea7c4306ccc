// A fault for the end-to-end tests: preloaded into the program (LD_PRELOAD), it makes every
// web process that starts while the file "web-process-fails" lies beside this library end as
// soon as its main loop starts; without that file it changes nothing. The web process runs in
// WebKit's sandbox, which shows it the folders of LD_LIBRARY_PATH: the tests put this library
// and the file in such a folder.
//
// The process ends when its main loop starts, not earlier: by then it has told WebKit its
// process id and the two are connected, which is the state of a web process that crashes
// while it starts. (WebKit stops the whole program when a sandboxed process ends before that.)
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <glib.h>

namespace {

bool is_web_process()
{
    return std::strcmp(program_invocation_short_name, "WebKitWebProcess") == 0;
}

// WebKit's own loop on the main thread; not the loops that GLib runs for a synchronous D-Bus
// call or on its worker thread while the process is still starting.
bool is_main_loop(GMainLoop* loop)
{
    return getpid() == gettid() && g_main_loop_get_context(loop) == g_main_context_default();
}

bool fault_is_on()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&fault_is_on), &info) || !info.dli_fname)
        return false;
    std::string folder = info.dli_fname;
    folder.erase(folder.find_last_of('/') + 1);
    return access((folder + "web-process-fails").c_str(), F_OK) == 0;
}

} // namespace

// Takes the place of GLib's function in every process of the program; only the web process's
// main loop is stopped.
extern "C" __attribute__((visibility("default"))) void g_main_loop_run(GMainLoop* loop)
{
    using Run = void (*)(GMainLoop*);
    static Run next = reinterpret_cast<Run>(dlsym(RTLD_NEXT, "g_main_loop_run"));
    if (is_web_process() && is_main_loop(loop) && fault_is_on())
        _exit(70);
    next(loop);
}
