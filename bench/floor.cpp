/* The floor of the benchmark: the least a program can do to start another on Ctrl+F12.
   One connection, one asynchronous passive grab per lock-modifier variant, and posix_spawn of the
   target straight from the key event, with no round trip to the server and no shell in between.
   Usage: floor PROGRAM [ARGUMENT...] */
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

extern char **environ;

enum { kKeysymF12 = 0xffc9 };

/* The first keycode that carries F12: one round trip, at start-up only. */
static xcb_keycode_t keycodeOfF12(xcb_connection_t *connection) {
    const xcb_setup_t *setup = xcb_get_setup(connection);
    uint8_t count = (uint8_t)(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t *map =
        xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), NULL);
    xcb_keycode_t found = 0;
    if (!map) return found;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
    for (int i = 0; !found && i < xcb_get_keyboard_mapping_keysyms_length(map); ++i)
        if (syms[i] == kKeysymF12) found = (xcb_keycode_t)(setup->min_keycode + i / map->keysyms_per_keycode);
    free(map);
    return found;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: floor PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "floor: cannot open the display\n");
        return 1;
    }
    signal(SIGCHLD, SIG_IGN); /* children are reaped by the kernel: no zombies, no wait calls */
    xcb_keycode_t f12 = keycodeOfF12(connection);
    if (!f12) {
        fprintf(stderr, "floor: no key carries F12\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    /* Caps Lock (Lock) and Num Lock (Mod2 on these keymaps) change the state a press carries. */
    const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    for (unsigned i = 0; i < sizeof locks / sizeof locks[0]; ++i)
        xcb_grab_key(connection, 1, root, XCB_MOD_MASK_CONTROL | locks[i], f12, XCB_GRAB_MODE_ASYNC,
                     XCB_GRAB_MODE_ASYNC);
    xcb_flush(connection);

    xcb_generic_event_t *event;
    while ((event = xcb_wait_for_event(connection))) {
        do {
            uint8_t type = event->response_type & 0x7f;
            if (type == 0) fprintf(stderr, "floor: X error %u\n", ((xcb_generic_error_t *)event)->error_code);
            if (type == XCB_KEY_PRESS && ((xcb_key_press_event_t *)event)->detail == f12) {
                pid_t child;
                if (posix_spawn(&child, argv[1], NULL, NULL, argv + 1, environ) != 0) perror("floor: posix_spawn");
            }
            free(event);
        } while ((event = xcb_poll_for_queued_event(connection))); /* drain before blocking again */
    }
    xcb_disconnect(connection);
    return 0;
}
