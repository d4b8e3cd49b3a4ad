/* Drives one contender of the benchmark: starts it, finds when its Ctrl+F12 grab (and tray icon)
   is in place, then presses Ctrl+F12 through XTEST on request and matches each press with the
   recorder lines that follow it.

   Usage: injector wait-tray
            returns once a system tray owns _NET_SYSTEM_TRAY_S0 (at most 10 s)
          injector drive FIFO [--icon] -- PROGRAM [ARGUMENT...]
            starts PROGRAM and prints "started PID GRAB_NS DOCK_NS ANSWERED": the times from the
            spawn to its GrabKey of Ctrl+F12 and (with --icon) to its tray icon being docked, -1
            when not seen within 10 s; ANSWERED is the try (1 to 3) at which a first press was
            answered, 0 if none was. Then it reads commands from standard input:
     run N GAP_MIN_MS GAP_MAX_MS   N presses; prints "press LATENCY_NS EXTRA" for each (LATENCY_NS
                                   is -1 for a miss, EXTRA counts duplicates) and then "end"
     menu N                        N times: opens the icon's menu and picks Disable, then Enable,
                                   then dismisses it with Escape; prints "menu ok" or "menu failed
                                   at CYCLE: WHAT"
     close                         picks Close from the icon's menu; prints "closed STATUS"
     quit                          ends the contender (SIGTERM, then SIGKILL) and itself
   Every time is CLOCK_MONOTONIC, the clock the recorder writes. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/record.h>
#include <xcb/xcbext.h> /* xcb_poll_for_reply: RECORD answers one request many times */
#include <xcb/xtest.h>

extern char **environ;

enum { kKeysymF12 = 0xffc9, kKeysymControlL = 0xffe3, kKeysymEscape = 0xff1b };
enum { kRecordFromClient = 1 }; /* the category of intercepted requests */
static const int64_t kMillisecond = 1000000;
static const int64_t kStartupLimit = 10000 * kMillisecond;
static const int64_t kAnswerLimit = 1000 * kMillisecond; /* a press unanswered this long is a miss */
static const int64_t kQuietAfterStart = 300 * kMillisecond;
static const int64_t kMenuLimit = 5000 * kMillisecond;

static xcb_connection_t *connection;
static xcb_window_t root;
static xcb_keycode_t keyF12, keyControl;
static xcb_window_t trayIcon;
static int fifo;
static char pending[8192];
static size_t pendingLength;

static int64_t now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static xcb_keycode_t keycodeOf(xcb_keysym_t keysym) {
    const xcb_setup_t *setup = xcb_get_setup(connection);
    uint8_t count = (uint8_t)(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t *map =
        xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), NULL);
    xcb_keycode_t found = 0;
    if (!map) return found;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
    for (int i = 0; !found && i < xcb_get_keyboard_mapping_keysyms_length(map); ++i)
        if (syms[i] == keysym) found = (xcb_keycode_t)(setup->min_keycode + i / map->keysyms_per_keycode);
    free(map);
    return found;
}

/* One whole Ctrl+F12 stroke in a single write; returns the moment just before that write. */
static int64_t pressControlF12(void) {
    xcb_test_fake_input(connection, XCB_KEY_PRESS, keyControl, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_KEY_PRESS, keyF12, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_KEY_RELEASE, keyF12, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_KEY_RELEASE, keyControl, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    int64_t sent = now();
    xcb_flush(connection);
    return sent;
}

/* Waits until DEADLINE for recorder lines; returns the start time of the first one read, or -1.
   Lines already buffered are taken first. */
static int64_t nextRecord(int64_t deadline) {
    for (;;) {
        char *newline = memchr(pending, '\n', pendingLength);
        if (newline) {
            long long seconds = 0;
            long nanoseconds = 0;
            sscanf(pending, "%lld.%ld", &seconds, &nanoseconds);
            size_t used = (size_t)(newline - pending) + 1;
            memmove(pending, pending + used, pendingLength - used);
            pendingLength -= used;
            return (int64_t)seconds * 1000000000 + nanoseconds;
        }
        int64_t left = deadline - now();
        if (left <= 0) return -1;
        struct pollfd p = {.fd = fifo, .events = POLLIN};
        struct timespec wait = {.tv_sec = left / 1000000000, .tv_nsec = left % 1000000000};
        if (ppoll(&p, 1, &wait, NULL) <= 0) continue;
        ssize_t n = read(fifo, pending + pendingLength, sizeof pending - pendingLength);
        if (n > 0) pendingLength += (size_t)n;
    }
}

/* The tray icon counts as docked once a window moved off the root into another is viewable. */
typedef struct {
    xcb_window_t icon, parent;
    int64_t docked;
} Dock;

static void checkViewable(Dock *dock) {
    xcb_get_window_attributes_reply_t *a =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, dock->icon), NULL);
    if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && dock->docked < 0) dock->docked = now();
    free(a);
}

static void watch(xcb_window_t window) {
    uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

static void handleXEvents(Dock *dock) {
    xcb_generic_event_t *event;
    while ((event = xcb_poll_for_event(connection))) {
        uint8_t type = event->response_type & 0x7f;
        if (type == XCB_REPARENT_NOTIFY) {
            xcb_reparent_notify_event_t *r = (xcb_reparent_notify_event_t *)event;
            if (r->event == root && r->parent != root && !dock->icon) {
                dock->icon = r->window;
                dock->parent = r->parent;
                watch(r->window);
                watch(r->parent);
                checkViewable(dock);
            }
        } else if (type == XCB_MAP_NOTIFY && dock->icon) {
            checkViewable(dock);
        }
        free(event);
    }
}

static pid_t spawn(char **argv) {
    pid_t child;
    int error = posix_spawnp(&child, argv[0], NULL, NULL, argv, environ);
    if (error) {
        fprintf(stderr, "injector: cannot start %s: %s\n", argv[0], strerror(error));
        exit(1);
    }
    return child;
}

/* Grab requests of every client, seen through the RECORD extension on a connection of its own:
   the injector learns of a grab without trying one, which could refuse the contender's own. The
   startup waits for the contender's GrabKey of Ctrl+F12 (no key is pressed before the grab is in
   place, since a press in the middle of a client's grabs can leave some clients' keyboards
   frozen); the menu cycles wait for the menu's GrabKeyboard to succeed. */
typedef struct {
    xcb_connection_t *data;
    xcb_record_context_t context;
    unsigned sequence;
    xcb_window_t asked; /* the window of the last GrabKeyboard, whose reply comes next */
} GrabWatch;

static bool watchRequests(GrabWatch *watch, uint8_t request, bool replies) {
    watch->data = xcb_connect(NULL, NULL);
    watch->asked = XCB_NONE;
    if (xcb_connection_has_error(watch->data)) return false;
    watch->context = xcb_generate_id(connection);
    xcb_record_client_spec_t clients = XCB_RECORD_CS_FUTURE_CLIENTS | XCB_RECORD_CS_CURRENT_CLIENTS;
    xcb_record_range_t range = {.core_requests = {request, request}};
    if (replies) range.core_replies = (xcb_record_range_8_t){request, request};
    xcb_generic_error_t *error = xcb_request_check(
        connection, xcb_record_create_context_checked(connection, watch->context, 0, 1, 1, &clients, &range));
    free(error);
    if (error) return false;
    watch->sequence = xcb_record_enable_context(watch->data, watch->context).sequence;
    xcb_flush(watch->data);
    return true;
}

static bool watchGrabs(GrabWatch *watch) { return watchRequests(watch, XCB_GRAB_KEY, false); }

/* True once a GrabKey of F12 with Control (whatever the lock modifiers) has gone through. */
static bool sawGrab(GrabWatch *watch) {
    bool seen = false;
    void *reply;
    xcb_generic_error_t *error = NULL;
    while (xcb_poll_for_reply(watch->data, watch->sequence, &reply, &error) && reply) {
        xcb_record_enable_context_reply_t *r = reply;
        const uint8_t *request = xcb_record_enable_context_data(r);
        int left = r->category == kRecordFromClient ? xcb_record_enable_context_data_length(r) : 0;
        /* One reply may carry several requests back to back, each as long as its length field says. */
        for (int size; left >= 16; request += size, left -= size) {
            size = (request[2] | request[3] << 8) * 4;
            if (size < 4) break;
            uint16_t modifiers = (uint16_t)(request[8] | request[9] << 8);
            if (request[0] == XCB_GRAB_KEY && request[10] == keyF12 &&
                (modifiers & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)) == XCB_MOD_MASK_CONTROL)
                seen = true;
        }
        free(reply);
    }
    free(error);
    return seen;
}

static void unwatchGrabs(GrabWatch *watch) {
    xcb_record_disable_context(connection, watch->context);
    xcb_record_free_context(connection, watch->context);
    xcb_flush(connection);
    xcb_disconnect(watch->data);
}

static uint32_t longWord(const uint8_t *p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

/* True once a GrabKeyboard on POPUP has succeeded: its request, then its reply with status 0. */
static bool sawKeyboardGrab(GrabWatch *watch, xcb_window_t popup) {
    bool seen = false;
    void *reply;
    xcb_generic_error_t *error = NULL;
    while (!seen && xcb_poll_for_reply(watch->data, watch->sequence, &reply, &error) && reply) {
        xcb_record_enable_context_reply_t *r = reply;
        const uint8_t *element = xcb_record_enable_context_data(r);
        int left = xcb_record_enable_context_data_length(r);
        for (int size; left >= 4; element += size, left -= size) {
            if (r->category == kRecordFromClient) {
                size = (element[2] | element[3] << 8) * 4;
                if (size < 4) break;
                if (element[0] == XCB_GRAB_KEYBOARD && left >= 8) watch->asked = longWord(element + 4);
            } else {
                if (left < 32) break;
                size = 32 + (element[0] == 1 ? (int)longWord(element + 4) * 4 : 0);
                if (element[0] == 1 && element[1] == XCB_GRAB_STATUS_SUCCESS && watch->asked == popup) seen = true;
            }
        }
        free(reply);
    }
    free(error);
    return seen;
}

/* Waits for the grab (and the icon), lets the other lock variants' grabs go through, then presses
   until one press is answered (at most three tries). */
static pid_t startContender(char **argv, bool icon) {
    Dock dock = {.docked = -1};
    if (icon) {
        uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        free(xcb_request_check(connection,
                               xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask)));
    }
    GrabWatch watch;
    if (!watchGrabs(&watch)) {
        fprintf(stderr, "injector: the server has no RECORD extension\n");
        exit(1);
    }
    int64_t start = now();
    pid_t child = spawn(argv);
    int64_t grabbed = -1;
    while (now() - start < kStartupLimit && (grabbed < 0 || (icon && dock.docked < 0))) {
        struct pollfd p[2] = {{.fd = xcb_get_file_descriptor(watch.data), .events = POLLIN},
                              {.fd = xcb_get_file_descriptor(connection), .events = POLLIN}};
        poll(p, 2, 1);
        if (grabbed < 0 && sawGrab(&watch)) grabbed = now() - start;
        /* The server sends what it recorded only when it flushes output to some client, and a
           client that only grabs gets none: a round trip of ours makes it flush, once a millisecond. */
        if (grabbed < 0) free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), NULL));
        if (icon) handleXEvents(&dock);
    }
    unwatchGrabs(&watch);
    int answered = 0;
    for (int tries = 1; grabbed >= 0 && !answered && tries <= 3; ++tries) {
        nextRecord(now() + kQuietAfterStart / 3); /* the rest of the grabs, before the first press */
        int64_t sent = pressControlF12();
        for (int64_t record; !answered && (record = nextRecord(sent + kAnswerLimit)) >= 0;)
            if (record >= sent) answered = tries;
    }
    while (nextRecord(now() + kQuietAfterStart) >= 0) {
    } /* anything still in flight */
    if (dock.docked >= 0) trayIcon = dock.icon;
    printf("started %d %lld %lld %d\n", (int)child, (long long)grabbed,
           (long long)(dock.docked < 0 ? -1 : dock.docked - start), answered);
    fflush(stdout);
    return child;
}

static void run(int presses, int gapMin, int gapMax) {
    for (int i = 0; i < presses; ++i) {
        int64_t sent = pressControlF12();
        int64_t latency = -1;
        int extra = 0;
        int64_t answered = sent + kAnswerLimit;
        for (int64_t record; latency < 0 && (record = nextRecord(answered)) >= 0;)
            if (record >= sent) latency = record - sent; /* older lines answer a press already missed */
        int64_t gap = (gapMin + (gapMax > gapMin ? rand() % (gapMax - gapMin + 1) : 0)) * kMillisecond;
        int64_t next = (latency < 0 ? now() : sent + latency) + gap;
        for (int64_t record; (record = nextRecord(next)) >= 0;)
            if (record >= sent) ++extra;
        printf("press %lld %d\n", (long long)latency, extra);
    }
    printf("end\n");
    fflush(stdout);
}

/* Waits for a map (SHOWN true) or an unmap or destruction of an override-redirect child of the
   root: how a popup menu comes and goes without a window manager. */
static bool waitForPopup(bool shown, xcb_window_t *popup) {
    int64_t deadline = now() + kMenuLimit;
    for (;;) {
        xcb_generic_event_t *event;
        while ((event = xcb_poll_for_event(connection))) {
            uint8_t type = event->response_type & 0x7f;
            bool match = false;
            if (shown && type == XCB_MAP_NOTIFY) {
                xcb_map_notify_event_t *m = (xcb_map_notify_event_t *)event;
                if (m->event == root && m->override_redirect) *popup = m->window, match = true;
            } else if (!shown && type == XCB_UNMAP_NOTIFY) {
                match = ((xcb_unmap_notify_event_t *)event)->window == *popup;
            } else if (!shown && type == XCB_DESTROY_NOTIFY) {
                match = ((xcb_destroy_notify_event_t *)event)->window == *popup;
            }
            free(event);
            if (match) return true;
        }
        int64_t left = deadline - now();
        if (left <= 0 || xcb_connection_has_error(connection)) return false;
        struct pollfd p = {.fd = xcb_get_file_descriptor(connection), .events = POLLIN};
        struct timespec wait = {.tv_sec = left / 1000000000, .tv_nsec = left % 1000000000};
        ppoll(&p, 1, &wait, NULL);
    }
}

/* Two presses at one place within the double-click time are a double click, on which the tray
   menu does not open (as on Windows): clicks alternate between two points further apart than the
   double-click area. */
static void clickIcon(uint8_t button) {
    static int clicks;
    const int16_t shift = (clicks++ % 2) ? 3 : -3;
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, trayIcon), NULL);
    xcb_translate_coordinates_reply_t *t = g ? xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, trayIcon, root, (int16_t)(g->width / 2 + shift),
                                              (int16_t)(g->height / 2)), NULL) : NULL;
    if (t) {
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, t->dst_x, t->dst_y, 0);
        xcb_test_fake_input(connection, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection);
    }
    free(t);
    free(g);
}

static void typeKey(xcb_keysym_t keysym) {
    xcb_keycode_t key = keycodeOf(keysym);
    xcb_test_fake_input(connection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection);
}

/* A menu takes keys once it holds the keyboard, a moment after it shows, as a person's keys would
   come: its successful GrabKeyboard is waited for through the menu watch. */
static GrabWatch menuWatch;
static bool menuWatched;

/* Made on the first menu use and kept: it records nothing but GrabKeyboard, which presses never make. */
static bool watchMenus(void) {
    if (!menuWatched) menuWatched = watchRequests(&menuWatch, XCB_GRAB_KEYBOARD, true);
    return menuWatched;
}

static bool waitForMenuGrab(xcb_window_t popup) {
    int64_t deadline = now() + kMenuLimit;
    for (;;) {
        if (sawKeyboardGrab(&menuWatch, popup)) return true;
        int64_t left = deadline - now();
        if (left <= 0 || xcb_connection_has_error(menuWatch.data)) return false;
        /* The server hands recorded data out when it flushes to some client: a round trip makes it. */
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), NULL));
        struct pollfd p = {.fd = xcb_get_file_descriptor(menuWatch.data), .events = POLLIN};
        poll(&p, 1, 10);
    }
}

/* Opens the icon's menu with a right click and leaves it with KEYSYM; NULL when both happened. */
static const char *useMenu(xcb_keysym_t keysym) {
    xcb_window_t popup = XCB_NONE;
    for (xcb_generic_event_t *stale; (stale = xcb_poll_for_event(connection));) free(stale);
    clickIcon(3);
    if (!waitForPopup(true, &popup)) return "the menu did not open";
    if (!waitForMenuGrab(popup)) return "the menu did not take the keyboard";
    typeKey(keysym);
    if (!waitForPopup(false, &popup)) return "the menu did not close";
    return NULL;
}

static void menuCycles(int cycles) {
    if (!trayIcon || !watchMenus()) {
        printf("menu failed at 0: %s\n", trayIcon ? "the server has no RECORD extension" : "no docked icon");
        fflush(stdout);
        return;
    }
    const xcb_keysym_t steps[] = {'d', 'e', kKeysymEscape}; /* &Disable, &Enable, dismiss */
    for (int i = 0; i < cycles; ++i) {
        for (unsigned s = 0; s < sizeof steps / sizeof steps[0]; ++s) {
            const char *failure = useMenu(steps[s]);
            if (failure) {
                printf("menu failed at %d: %s\n", i, failure);
                fflush(stdout);
                return;
            }
        }
    }
    printf("menu ok\n");
    fflush(stdout);
}

static void closeFromMenu(pid_t child) {
    const char *failure = !trayIcon ? "no docked icon" : !watchMenus() ? "the server has no RECORD extension" : useMenu('c'); /* &Close */
    int status = 0;
    pid_t done = 0;
    for (int i = 0; !failure && done == 0 && i < 3000; ++i) {
        done = waitpid(child, &status, WNOHANG);
        struct timespec tick = {0, 10 * kMillisecond};
        if (done == 0) nanosleep(&tick, NULL);
    }
    if (failure) printf("closed failed: %s\n", failure);
    else if (done != child) printf("closed failed: still running\n");
    else if (WIFEXITED(status)) printf("closed exit %d\n", WEXITSTATUS(status));
    else printf("closed signal %d\n", WTERMSIG(status));
    fflush(stdout);
}

/* A tray announces itself with a MANAGER message on the root once it owns the selection. */
static int waitForTray(void) {
    xcb_intern_atom_reply_t *selection = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, strlen("_NET_SYSTEM_TRAY_S0"), "_NET_SYSTEM_TRAY_S0"), NULL);
    xcb_intern_atom_reply_t *manager =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen("MANAGER"), "MANAGER"), NULL);
    if (!selection || !manager) return 1;
    uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    free(xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask)));
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection->atom), NULL);
    bool owned = owner && owner->owner != XCB_NONE;
    free(owner);
    int64_t deadline = now() + kStartupLimit;
    while (!owned && now() < deadline) {
        xcb_generic_event_t *event;
        while (!owned && (event = xcb_poll_for_event(connection))) {
            xcb_client_message_event_t *m = (xcb_client_message_event_t *)event;
            owned = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && m->type == manager->atom &&
                    m->data.data32[1] == selection->atom;
            free(event);
        }
        struct pollfd p = {.fd = xcb_get_file_descriptor(connection), .events = POLLIN};
        if (!owned) poll(&p, 1, 100);
    }
    free(selection);
    free(manager);
    return owned ? 0 : 1;
}

static void stopContender(pid_t child) {
    kill(child, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(child, NULL, WNOHANG) == child) return;
        struct timespec tick = {0, 10 * kMillisecond};
        nanosleep(&tick, NULL);
    }
    kill(child, SIGKILL);
    waitpid(child, NULL, 0);
}

static int openDisplay(void) {
    connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "injector: cannot open the display\n");
        return 0;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    return 1;
}

static int usage(void) {
    fprintf(stderr, "usage: injector wait-tray\n"
                    "       injector drive FIFO [--icon] -- PROGRAM [ARGUMENT...]\n");
    return 2;
}

int main(int argc, char **argv) {
    if (argc == 2 && !strcmp(argv[1], "wait-tray")) return openDisplay() ? waitForTray() : 1;
    if (argc < 3 || strcmp(argv[1], "drive")) return usage();
    bool icon = false;
    int i = 3;
    for (; i < argc && strcmp(argv[i], "--"); ++i) {
        if (!strcmp(argv[i], "--icon")) icon = true;
        else return usage();
    }
    if (i + 1 >= argc) return usage();
    /* Reading end plus a writer of our own, so that the FIFO never reports end-of-file. */
    fifo = open(argv[2], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int keepOpen = open(argv[2], O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifo < 0 || keepOpen < 0) {
        fprintf(stderr, "injector: cannot open %s\n", argv[2]);
        return 1;
    }
    if (!openDisplay()) return 1;
    keyF12 = keycodeOf(kKeysymF12);
    keyControl = keycodeOf(kKeysymControlL);
    xcb_test_get_version_reply_t *xtest =
        xcb_test_get_version_reply(connection, xcb_test_get_version(connection, 2, 2), NULL);
    if (!xtest || !keyF12 || !keyControl) {
        fprintf(stderr, "injector: the server lacks XTEST or a key for Ctrl or F12\n");
        return 1;
    }
    free(xtest);

    pid_t child = startContender(argv + i + 1, icon);
    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        int count, gapMin, gapMax;
        if (sscanf(line, "run %d %d %d", &count, &gapMin, &gapMax) == 3) run(count, gapMin, gapMax);
        else if (sscanf(line, "menu %d", &count) == 1) menuCycles(count);
        else if (!strncmp(line, "close", 5)) {
            closeFromMenu(child);
            return 0;
        } else if (!strncmp(line, "quit", 4)) break;
    }
    stopContender(child);
    return 0;
}
