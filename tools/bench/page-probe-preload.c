// Preloaded into a WebKitGTK program by the start-up benchmark (LD_PRELOAD, which exec-stamp
// sets for the program alone), so that the program itself stays as it ships: before the
// program's web view loads its first page (by address, request or markup), the script in
// $ORVANE_BENCH_PROBE_SCRIPT is added to the view at document start (top frame, main world).
// With ORVANE_BENCH_ECHO=1 the view also gets a message handler "benchEcho" that answers
// every message with itself: WebKit's own page-to-native round trip, the floor for the
// program's bridge.
//
// Children (WebKit's web and network processes) do not inherit the preload.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <webkit/webkit.h>

static char* probe_source;
static int echo_wanted;
static int prepared;

__attribute__((constructor)) static void take_settings(void)
{
    const char* file = getenv("ORVANE_BENCH_PROBE_SCRIPT");
    GError* error = NULL;
    if (file && *file && !g_file_get_contents(file, &probe_source, NULL, &error)) {
        fprintf(stderr, "page-probe-preload: cannot read %s: %s\n", file, error->message);
        g_error_free(error);
    }
    const char* echo = getenv("ORVANE_BENCH_ECHO");
    echo_wanted = echo && echo[0] == '1';
    unsetenv("LD_PRELOAD");
    unsetenv("ORVANE_BENCH_PROBE_SCRIPT");
    unsetenv("ORVANE_BENCH_ECHO");
}

static gboolean answer_echo(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer data)
{
    (void)manager;
    (void)data;
    webkit_script_message_reply_return_value(reply, message);
    return TRUE;
}

static void prepare(WebKitWebView* view)
{
    prepared = 1;
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    if (probe_source) {
        WebKitUserScript* script = webkit_user_script_new(probe_source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
    }
    if (echo_wanted) {
        webkit_user_content_manager_register_script_message_handler_with_reply(manager, "benchEcho", NULL);
        g_signal_connect(manager, "script-message-with-reply-received::benchEcho", G_CALLBACK(answer_echo), NULL);
    }
}

// The first load of any kind prepares the view. The real functions come from the next
// library in the search order, WebKit.
#define NEXT(name) ((name##_function)dlsym(RTLD_NEXT, #name))

typedef void (*webkit_web_view_load_uri_function)(WebKitWebView*, const gchar*);
void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri)
{
    if (!prepared)
        prepare(view);
    NEXT(webkit_web_view_load_uri)(view, uri);
}

typedef void (*webkit_web_view_load_request_function)(WebKitWebView*, WebKitURIRequest*);
void webkit_web_view_load_request(WebKitWebView* view, WebKitURIRequest* request)
{
    if (!prepared)
        prepare(view);
    NEXT(webkit_web_view_load_request)(view, request);
}

typedef void (*webkit_web_view_load_html_function)(WebKitWebView*, const gchar*, const gchar*);
void webkit_web_view_load_html(WebKitWebView* view, const gchar* content, const gchar* base_uri)
{
    if (!prepared)
        prepare(view);
    NEXT(webkit_web_view_load_html)(view, content, base_uri);
}
